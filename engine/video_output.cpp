// Video output: deinterlacing, frame-rate sync by dropping or duplicating pictures, the picture geometry
// (crop, scale, pad) and encoding. Order of operations: decode, deinterlace, crop, scale, pad, encode.
#include "engine/transcode_state.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Formats whose every component is one byte, so that a vertical blend or a band fill works bytewise.
bool bytewise_format(const AVPixFmtDescriptor* desc) {
    if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL)))
        return false;
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].depth != 8) return false;
    return true;
}

int plane_height(const AVPixFmtDescriptor* desc, int plane, int height) {
    const bool chroma = (plane == 1 || plane == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    return chroma ? AV_CEIL_RSHIFT(height, desc->log2_chroma_h) : height;
}

// Byte offset of pixel (x, y) of the full picture inside `plane`.
ptrdiff_t plane_offset(const AVPixFmtDescriptor* desc, int plane, int x, int y, int linesize) {
    const bool chroma = (plane == 1 || plane == 2) && !(desc->flags & AV_PIX_FMT_FLAG_RGB);
    int step = 1;
    for (int c = 0; c < desc->nb_components; ++c)
        if (desc->comp[c].plane == plane) {
            step = desc->comp[c].step;
            break;
        }
    const int px = chroma ? x >> desc->log2_chroma_w : x;
    const int py = chroma ? y >> desc->log2_chroma_h : y;
    return ptrdiff_t(py) * linesize + ptrdiff_t(px) * step;
}

// Fills the pad bands of `picture` with the pad colour (planar YUV), or black for any other layout.
void fill_pad_bands(AVFrame* picture, const OutputStreamState& ost) {
    const auto format = AVPixelFormat(picture->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    const int planes = av_pix_fmt_count_planes(format);
    const bool yuv_planar = bytewise_format(desc) && (desc->flags & AV_PIX_FMT_FLAG_PLANAR) &&
                            !(desc->flags & AV_PIX_FMT_FLAG_RGB) && planes >= 3;
    if (!yuv_planar) {
        ptrdiff_t linesizes[4];
        for (int p = 0; p < 4; ++p)
            linesizes[p] = picture->linesize[p];
        av_image_fill_black(picture->data, linesizes, format, AVCOL_RANGE_MPEG, picture->width,
                            picture->height);
        return;
    }
    const std::array<int, 3>& colour = engine.settings.padcolor;
    for (int p = 0; p < 3; ++p) {
        const int shift_w = p ? desc->log2_chroma_w : 0, shift_h = p ? desc->log2_chroma_h : 0;
        const int width = AV_CEIL_RSHIFT(picture->width, shift_w);
        const int height = AV_CEIL_RSHIFT(picture->height, shift_h);
        const int top = ost.pad_top >> shift_h, bottom = ost.pad_bottom >> shift_h;
        const int left = ost.pad_left >> shift_w, right = ost.pad_right >> shift_w;
        const auto value = uint8_t(colour[p]);
        for (int y = 0; y < height; ++y) {
            uint8_t* row = picture->data[p] + ptrdiff_t(y) * picture->linesize[p];
            if (y < top || y >= height - bottom) {
                std::memset(row, value, size_t(width));
            } else {
                std::memset(row, value, size_t(left));
                std::memset(row + width - right, value, size_t(right));
            }
        }
    }
}

// A scaler is made (or remade) whenever the picture coming in is not what the stream was set up for: a
// decoder may deliver another size or format than the container announced, and a picture of the wrong size
// must never reach the encoder or the scaler.
bool ensure_scaler(OutputStreamState& ost, const AVFrame* formatted) {
    const AVCodecContext* enc = ost.encoder;
    const int target_width = enc->width - ost.pad_left - ost.pad_right;
    const int target_height = enc->height - ost.pad_top - ost.pad_bottom;
    if (!ost.scale_needed && formatted->width == target_width && formatted->height == target_height &&
        formatted->format == enc->pix_fmt)
        return true;
    if (ost.scaler && formatted->width == ost.scale_source_width &&
        formatted->height == ost.scale_source_height && formatted->format == ost.scale_source_format)
        return true;
    int64_t flags = engine.sws_flags;
    if (engine.scaler_option_defaults)
        av_opt_get_int(engine.scaler_option_defaults.get(), "sws_flags", 0, &flags);
    SwsContext* scaler = sws_getCachedContext(ost.scaler.release(), formatted->width, formatted->height,
                                              AVPixelFormat(formatted->format), target_width, target_height,
                                              enc->pix_fmt, int(flags), nullptr, nullptr, nullptr);
    ost.scaler.reset(scaler);
    if (!scaler) return false;
    ost.scale_needed = 1;
    ost.scale_source_width = formatted->width;
    ost.scale_source_height = formatted->height;
    ost.scale_source_format = formatted->format;
    if (!ost.work_picture) {
        ost.work_picture.reset(av_frame_alloc());
        if (!ost.work_picture) return false;
        ost.work_picture->format = enc->pix_fmt;
        ost.work_picture->width = enc->width;
        ost.work_picture->height = enc->height;
        if (av_frame_get_buffer(ost.work_picture.get(), 0) < 0) return false;
    }
    return true;
}

// Works out the final picture once for all copies. Returns null when the picture is skipped.
FramePtr make_final_picture(OutputStreamState& ost, const AVFrame* picture) {
    FramePtr formatted(av_frame_alloc());
    if (!formatted || av_frame_ref(formatted.get(), picture) < 0) return {};
    if (ost.crop_needed || ost.crop_right || ost.crop_bottom) {
        formatted->crop_top = size_t(ost.crop_top);
        formatted->crop_left = size_t(ost.crop_left);
        formatted->crop_right = size_t(ost.crop_right);
        formatted->crop_bottom = size_t(ost.crop_bottom);
        if (av_frame_apply_cropping(formatted.get(), AV_FRAME_CROP_UNALIGNED) < 0) {
            engine_log(nullptr, 0, "error cropping picture\n");
            return {};
        }
    }
    if (!ensure_scaler(ost, formatted.get())) {
        std::fprintf(stderr, "Cannot get resampling context\n");
        return {};
    }
    if (!ost.pad_needed && !ost.scale_needed) return formatted;

    // The work picture may still be referenced by an encoder that holds frames back; then it gets a new
    // buffer instead of being overwritten.
    AVFrame* work = ost.work_picture.get();
    if (av_frame_make_writable(work) < 0) return {};
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(work->format));
    if (!desc) return {};
    uint8_t* target[4] = {};
    int target_linesize[4] = {};
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(work->format));
    for (int p = 0; p < planes && p < 4; ++p) {
        target[p] = work->data[p] + plane_offset(desc, p, ost.pad_left, ost.pad_top, work->linesize[p]);
        target_linesize[p] = work->linesize[p];
    }
    if (ost.pad_needed) fill_pad_bands(work, ost);
    if (ost.scale_needed) {
        sws_scale(ost.scaler.get(), formatted->data, formatted->linesize, 0, formatted->height, target,
                  target_linesize);
    } else {
        // Pad only: the picture goes into the inner area as it is.
        for (int p = 0; p < planes && p < 4; ++p) {
            const int bytes = av_image_get_linesize(AVPixelFormat(work->format), formatted->width, p);
            const int rows = plane_height(desc, p, formatted->height);
            av_image_copy_plane(target[p], target_linesize[p], formatted->data[p], formatted->linesize[p],
                                bytes, rows);
        }
    }
    FramePtr final_picture(av_frame_alloc());
    if (!final_picture || av_frame_ref(final_picture.get(), work) < 0) return {};
    return final_picture;
}

// How many copies of the sync input's current picture may go out from output frame `position`: up to the
// end the inputs announce, and past it the picture's own length in output frames (a real picture shown
// for as long as it lasts is no invention).
int64_t invented_room(const TranscodeRun& run, const OutputStreamState& ost, int64_t position) {
    if (run.invented_limit_us == INT64_MAX) return INT64_MAX;
    const int64_t limit =
        av_rescale_q_rnd(run.invented_limit_us, AV_TIME_BASE_Q, ost.encoder->time_base, AV_ROUND_UP);
    const InputStreamState& sync = run.inputs[ost.sync_input];
    int64_t own = 1;
    if (sync.expected_pts != AV_NOPTS_VALUE && sync.expected_pts > sync.current_pts)
        own = std::max<int64_t>(1, av_rescale_q_rnd(sync.expected_pts - sync.current_pts, AV_TIME_BASE_Q,
                                                     ost.encoder->time_base, AV_ROUND_UP));
    return std::max(limit - position, own);
}

// Number of copies of this picture the frame-rate sync asks for.
int frame_copies(TranscodeRun& run, OutputStreamState& ost) {
    const EngineSettings& s = engine.settings;
    const double frames = sync_input_time(run, ost) / av_q2d(ost.encoder->time_base);
    int n = 1;
    if (s.vsync) {
        const double vdelta = frames - double(ost.sync_position);
        if (vdelta < -1.1)
            n = 0;
        else if (vdelta > 1.1)
            n = int(std::min<double>(std::round(float(vdelta)), INT_MAX)); // the limits below cut it
        if (n == 0) {
            ++engine.dropped_frames;
            if (s.v > 2) std::fprintf(stderr, "*** drop!\n");
        } else if (n > 1) {
            engine.duplicated_frames += n - 1;
            if (s.v > 2) std::fprintf(stderr, "*** %d dup!\n", n - 1);
        }
    } else {
        // The output frame takes the input's position; two pictures on one position would give the encoder
        // the same timestamp twice, so the later one moves to the next position.
        int64_t position = int64_t(std::round(float(frames)));
        if (position <= ost.video_pts_floor) position = ost.video_pts_floor + 1;
        ost.sync_position = position;
    }
    n = int(std::min<int64_t>(n, int64_t(s.vframes) - ost.frame_count));
    if (run.recording_limit_us != INT64_MAX) {
        // The recording limit ends the stream exactly there: no frame starts at or after it, and no gap,
        // however large its timestamps say it is, is filled beyond it.
        const int64_t limit =
            av_rescale_q_rnd(run.recording_limit_us, AV_TIME_BASE_Q, ost.encoder->time_base, AV_ROUND_UP);
        if (ost.sync_position + n >= limit) {
            n = int(std::max<int64_t>(limit - ost.sync_position, 0));
            ost.reached_limit = 1;
        }
    }
    // Repeats that fill a gap are made up: however large a gap the timestamps claim, they never reach past
    // the end the inputs announce. The picture itself is real and always goes out for its own length.
    if (n > 1) n = int(std::min<int64_t>(n, invented_room(run, ost, ost.sync_position)));
    return n;
}

} // namespace

double sync_input_time(const TranscodeRun& run, const OutputStreamState& ost) {
    return double(run.inputs[ost.sync_input].current_pts - engine.settings.ss) * 0.000001;
}

FramePtr prepare_video_frame(const AVFrame* picture) {
    if (!engine.settings.deinterlace) return {};
    const auto format = AVPixelFormat(picture->format);
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
    if (!bytewise_format(desc)) return {};
    FramePtr out(av_frame_alloc());
    if (!out) return {};
    out->format = picture->format;
    out->width = picture->width;
    out->height = picture->height;
    if (av_frame_get_buffer(out.get(), 0) < 0) return {};
    av_frame_copy_props(out.get(), picture);
    // Each line becomes a [1 2 1] blend of itself and its neighbours: the two fields merge into one picture
    // without the comb of moving edges.
    for (int p = 0, planes = av_pix_fmt_count_planes(format); p < planes; ++p) {
        const int bytes = av_image_get_linesize(format, picture->width, p);
        const int rows = plane_height(desc, p, picture->height);
        for (int y = 0; y < rows; ++y) {
            const uint8_t* above = picture->data[p] + ptrdiff_t(std::max(y - 1, 0)) * picture->linesize[p];
            const uint8_t* line = picture->data[p] + ptrdiff_t(y) * picture->linesize[p];
            const uint8_t* below =
                picture->data[p] + ptrdiff_t(std::min(y + 1, rows - 1)) * picture->linesize[p];
            uint8_t* dst = out->data[p] + ptrdiff_t(y) * out->linesize[p];
            for (int x = 0; x < bytes; ++x)
                dst[x] = uint8_t((above[x] + 2 * line[x] + below[x] + 2) >> 2);
        }
    }
    out->interlaced_frame = 0;
    return out;
}

int output_video(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const AVFrame* picture) {
    const EngineSettings& s = engine.settings;
    if (ost.reached_limit) return 0;
    const int n = frame_copies(run, ost);
    if (n <= 0) return 0;
    const FramePtr final_picture = make_final_picture(ost, picture);
    if (!final_picture) return 0;

    AVCodecContext* enc = ost.encoder;
    const AVCodecContext* video_defaults = engine.codec_option_defaults[AVMEDIA_TYPE_VIDEO].get();
    const bool interlaced_coding =
        video_defaults &&
        (video_defaults->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME));
    int last_size = 0;
    for (int i = 0; i < n; ++i) {
        FramePtr copy(av_frame_alloc());
        if (!copy || av_frame_ref(copy.get(), final_picture.get()) < 0) return last_size;
        copy->interlaced_frame = picture->interlaced_frame;
        if (interlaced_coding) copy->top_field_first = s.top == -1 ? picture->top_field_first : s.top;
        copy->quality = s.sameq ? int(ist.quality) : enc->global_quality;
        if (!s.me_threshold) copy->pict_type = AV_PICTURE_TYPE_NONE;
        copy->sample_aspect_ratio = enc->sample_aspect_ratio;
        copy->pts = ost.sync_position;
        if (avcodec_send_frame(enc, copy.get()) < 0) {
            std::fprintf(stderr, "Video encoding failed\n");
            return last_size;
        }
        const int size = drain_encoder(run, ost);
        if (size < 0) {
            std::fprintf(stderr, "Video encoding failed\n");
            return last_size;
        }
        if (size > 0) last_size = size;
        ost.video_pts_floor = ost.sync_position;
        ost.sync_position += 1;
        ost.frame_count += 1;
    }
    if (!ost.last_picture) ost.last_picture.reset(av_frame_alloc());
    if (ost.last_picture) {
        av_frame_unref(ost.last_picture.get());
        if (av_frame_ref(ost.last_picture.get(), final_picture.get()) < 0) ost.last_picture.reset();
    }
    return last_size;
}

void flush_video_encoder(TranscodeRun& run, OutputStreamState& ost) {
    // The last picture is shown for its whole duration: with frame-rate sync the output would otherwise
    // end where that picture starts, short of the sound by up to a source frame.
    const EngineSettings& s = engine.settings;
    const InputStreamState& sync = run.inputs[ost.sync_input];
    if (s.vsync && ost.last_picture && !ost.reached_limit && sync.expected_pts != AV_NOPTS_VALUE) {
        const double end_frames =
            double(sync.expected_pts - s.ss) * 0.000001 / av_q2d(ost.encoder->time_base);
        int64_t n = int64_t(std::round(end_frames)) - ost.sync_position;
        n = std::min<int64_t>(n, int64_t(s.vframes) - ost.frame_count);
        n = std::min<int64_t>(n, invented_room(run, ost, ost.sync_position));
        for (int64_t i = 0; i < n; ++i) {
            FramePtr copy(av_frame_alloc());
            if (!copy || av_frame_ref(copy.get(), ost.last_picture.get()) < 0) break;
            copy->pts = ost.sync_position;
            copy->pict_type = AV_PICTURE_TYPE_NONE;
            if (avcodec_send_frame(ost.encoder, copy.get()) < 0 || drain_encoder(run, ost) < 0) break;
            ++engine.duplicated_frames;
            ost.sync_position += 1;
            ost.frame_count += 1;
        }
    }
    ost.last_picture.reset();
    if (avcodec_send_frame(ost.encoder, nullptr) < 0) return;
    // An encoder that held pictures back (look-ahead, frame threads) can take a while to give them up:
    // the host's window keeps answering between them.
    drain_encoder(run, ost, true);
}
