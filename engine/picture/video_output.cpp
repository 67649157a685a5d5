// Video output: the picture path (deinterlacing, turning, crop, scale, pad, pixel format), frame-rate sync
// by dropping or duplicating pictures, and encoding. Order of operations: decode, deinterlace, turn, crop,
// scale, pad, encode.
#include "engine/input/input_file.h"
#include "engine/picture/picture_fit.h"
#include "engine/transcode/transcode_state.h"

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

bool field_coded(AVFieldOrder order) {
    return order == AV_FIELD_TT || order == AV_FIELD_BB || order == AV_FIELD_TB || order == AV_FIELD_BT;
}

// The path a stream's pictures take: what the input gives (`picture`, or the stream's parameters), turned
// by the source's display matrix, into the encoder's size and pixel format. With "-aspect keep" the
// picture keeps its own shape inside the encoder's frame, between black bands.
PicturePlan output_picture_plan(const OutputStreamState& ost, const InputStreamState& ist,
                                const AVFrame* picture) {
    const EngineSettings& s = engine.settings;
    const AVCodecContext* enc = ost.encoder;
    const AVCodecParameters* par = ist.stream->codecpar;
    PicturePlan plan;
    if (picture) {
        describe_source_picture(&plan, picture);
    } else {
        plan.width = par->width;
        plan.height = par->height;
        plan.format = AVPixelFormat(par->format);
        plan.sample_aspect = par->sample_aspect_ratio;
        FramePtr probe(av_frame_alloc());
        if (probe) {
            probe->width = par->width;
            probe->height = par->height;
            probe->format = par->format;
            probe->color_range = par->color_range;
            describe_source_picture(&plan, probe.get());
            plan.sample_aspect = par->sample_aspect_ratio;
        }
    }
    plan.sample_aspect = plausible_pixel_aspect(plan.sample_aspect);
    if (plan.sample_aspect.num <= 0 || plan.sample_aspect.den <= 0)
        plan.sample_aspect = plausible_pixel_aspect(ist.stream->sample_aspect_ratio);
    // Pictures are flagged one by one: a stream that says it is coded in fields, or whose picture says so,
    // gets the deinterlacer, which leaves every picture not flagged interlaced as it is.
    if (s.deinterlace)
        plan.deinterlace = Deinterlace::all;
    else if (field_coded(par->field_order) || (picture && picture->interlaced_frame))
        plan.deinterlace = Deinterlace::flagged;
    plan.turn = ost.turn;
    plan.crop_top = ost.crop_top;
    plan.crop_bottom = ost.crop_bottom;
    plan.crop_left = ost.crop_left;
    plan.crop_right = ost.crop_right;
    plan.pad_top = ost.pad_top;
    plan.pad_bottom = ost.pad_bottom;
    plan.pad_left = ost.pad_left;
    plan.pad_right = ost.pad_right;
    plan.scaled_width = enc->width - ost.pad_left - ost.pad_right;
    plan.scaled_height = enc->height - ost.pad_top - ost.pad_bottom;
    if (s.keep_shape) {
        int shown_width = 0, shown_height = 0;
        turned_size(plan.turn, plan.width, plan.height, &shown_width, &shown_height);
        AVRational pixel = plan.sample_aspect;
        if (plan.turn.transpose && pixel.num > 0 && pixel.den > 0) pixel = av_inv_q(pixel);
        const PictureFit fit = fit_keeping_shape(shown_width - ost.crop_left - ost.crop_right,
                                                 shown_height - ost.crop_top - ost.crop_bottom, pixel,
                                                 plan.scaled_width, plan.scaled_height);
        plan.scaled_width = fit.width;
        plan.scaled_height = fit.height;
        plan.pad_top += fit.top;
        plan.pad_bottom += fit.bottom;
        plan.pad_left += fit.left;
        plan.pad_right += fit.right;
    }
    plan.pad_yuv = s.padcolor;
    plan.out_format = enc->pix_fmt;
    plan.video_range = enc->color_range == AVCOL_RANGE_MPEG;
    int64_t flags = engine.sws_flags;
    if (engine.scaler_option_defaults)
        av_opt_get_int(engine.scaler_option_defaults.get(), "sws_flags", 0, &flags);
    plan.scaler_flags = flags;
    plan.threads = codec_thread_count();
    // Burned subtitles are read from their own file; the picture's place on the engine's clock, less the
    // file's offset, is its time on that file's clock.
    if (s.burn_file >= 0 && size_t(s.burn_file) < engine.input_files.size()) {
        const InputFile& file = engine.input_files[size_t(s.burn_file)];
        plan.subtitles.file = file.context && file.context->url ? file.context->url : "";
        plan.subtitles.stream_index = s.burn_stream;
        if (s.burn_stream < int(file.context->nb_streams)) {
            const AVCodecDescriptor* descriptor =
                avcodec_descriptor_get(file.context->streams[s.burn_stream]->codecpar->codec_id);
            plan.subtitles.pictures = descriptor && (descriptor->props & AV_CODEC_PROP_BITMAP_SUB);
        }
        plan.subtitles.clock_shift_us = -file.ts_offset;
    }
    // Colours: the encoder's tags (output_streams) say what goes out; HDR pictures are tone mapped for a
    // standard-light output. The brightness may be stated in the container rather than in the pictures.
    if (!picture) {
        plan.matrix = par->color_space;
        plan.primaries = par->color_primaries;
        plan.transfer = par->color_trc;
    }
    if (!plan.brightness.stated()) plan.brightness = stated_brightness_of_stream(ist.stream);
    plan.out_matrix = enc->colorspace;
    plan.standard_light = light_of_transfer(enc->color_trc) == PictureLight::standard;
    // Dolby Vision without a standard base layer decodes to pictures no standard reads right: they are
    // taken as the PQ pictures they come closest to, and the person is told.
    if (dolby_vision_of_stream(ist.stream).without_standard_base() && plan.standard_light) {
        if (light_of_transfer(plan.transfer) == PictureLight::standard) plan.transfer = AVCOL_TRC_SMPTE2084;
        if (engine.run_warning.empty())
            engine.run_warning =
                "the Dolby Vision picture has no standard base layer: its colours are approximated";
    }
    return plan;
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

// Number of output frames the frame-rate sync asks for up to and including this picture, which lasts
// `length_us` (0: unknown). The picture path may give a picture back later than it took it (a deinterlacer
// looks one picture ahead): `lag_us` is how far the sync input's clock has moved on since. *reaches_picture
// is false when a limit (the recording time, the frame count) ends the run before the picture's own place,
// so that none of it shows the picture.
int frame_copies(TranscodeRun& run, OutputStreamState& ost, int64_t lag_us, int64_t length_us,
                 bool* reaches_picture) {
    const EngineSettings& s = engine.settings;
    const double frame_seconds = av_q2d(ost.encoder->time_base);
    const double frames = (sync_input_time(run, ost) - double(lag_us) * 0.000001) / frame_seconds;
    int n = 1;
    if (s.vsync) {
        // Each output frame shows the picture on screen at its middle: a picture goes out at the first
        // free frame whose middle it reaches, about half a frame from its own time at most, and the frames
        // before it show the picture on screen until then (never the new one, which would show it early).
        // A picture that ends before the middle of the free frame is on screen in none: it is dropped.
        // The stream's first picture has nothing before it and goes out at the free frame. A tenth of a
        // frame of slack around the middle keeps pictures of the output's own rate that lie about half a
        // frame off it, their stamps rounded now up, now down, from being repeated and dropped by turns.
        constexpr double middle = 0.5, slack = 0.1;
        const double vdelta = frames - double(ost.sync_position);
        const double length = length_us > 0 ? double(length_us) * 0.000001 / frame_seconds : 1.0;
        if (ost.last_picture && vdelta + length <= middle - slack)
            n = 0;
        else
            n = int(std::min<double>(std::max(0.0, std::ceil(vdelta - middle - slack)) + 1, INT_MAX));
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
    *reaches_picture = true;
    if (int64_t(s.vframes) - ost.frame_count < n) {
        n = int(std::max<int64_t>(int64_t(s.vframes) - ost.frame_count, 0));
        *reaches_picture = false;
    }
    if (run.recording_limit_us != INT64_MAX) {
        // The recording limit ends the stream exactly there: no frame starts at or after it, and no gap,
        // however large its timestamps say it is, is filled beyond it.
        const int64_t limit =
            av_rescale_q_rnd(run.recording_limit_us, AV_TIME_BASE_Q, ost.encoder->time_base, AV_ROUND_UP);
        if (ost.sync_position + n >= limit) {
            if (ost.sync_position + n > limit) *reaches_picture = false;
            n = int(std::max<int64_t>(limit - ost.sync_position, 0));
            ost.reached_limit = 1;
        }
    }
    // Repeats that fill a gap are made up: however large a gap the timestamps claim, they never reach past
    // the end the inputs announce. The picture itself is real and always goes out for its own length.
    if (n > 1) n = int(std::min<int64_t>(n, invented_room(run, ost, ost.sync_position)));
    return n;
}

// `picture` stays on screen until the next: the next gap and the end are filled with it.
void keep_on_screen(OutputStreamState& ost, const AVFrame* picture) {
    if (!ost.last_picture) ost.last_picture.reset(av_frame_alloc());
    if (!ost.last_picture) return;
    av_frame_unref(ost.last_picture.get());
    if (av_frame_ref(ost.last_picture.get(), picture) < 0) ost.last_picture.reset();
}

// Encodes the output frames the frame-rate sync asks for up to `final_picture`: a gap before it is filled
// with the picture on screen until then, and `final_picture` goes out at its own place. Returns the size
// of the last packet written (0 when none).
int encode_picture(TranscodeRun& run, OutputStreamState& ost, const InputStreamState& ist,
                   const AVFrame* final_picture, int64_t lag_us) {
    const EngineSettings& s = engine.settings;
    if (ost.reached_limit) return 0;
    bool reaches_picture = true;
    const int64_t length_us = ist.expected_pts != AV_NOPTS_VALUE && ist.expected_pts > ist.current_pts
                                  ? ist.expected_pts - ist.current_pts
                                  : 0;
    const int n = frame_copies(run, ost, lag_us, length_us, &reaches_picture);
    if (n <= 0) {
        // A picture no frame shows is still the one on screen after it: a hole in the stamps after it,
        // and the end, show it.
        keep_on_screen(ost, final_picture);
        return 0;
    }
    // Repeating the new picture into the gap would show it before its time; the stream's first picture
    // has nothing before it and fills its own gap.
    const AVFrame* on_screen = ost.last_picture ? ost.last_picture.get() : final_picture;

    AVCodecContext* enc = ost.encoder;
    const AVCodecContext* video_defaults = engine.codec_option_defaults[AVMEDIA_TYPE_VIDEO].get();
    const bool interlaced_coding =
        video_defaults &&
        (video_defaults->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME));
    int last_size = 0;
    bool sent_picture = false;
    for (int i = 0; i < n; ++i) {
        const AVFrame* shown = reaches_picture && i == n - 1 ? final_picture : on_screen;
        FramePtr copy(av_frame_alloc());
        if (!copy || av_frame_ref(copy.get(), shown) < 0) break;
        if (interlaced_coding) copy->top_field_first = s.top == -1 ? shown->top_field_first : s.top;
        copy->quality = s.sameq ? int(ist.quality) : enc->global_quality;
        if (!s.me_threshold) copy->pict_type = AV_PICTURE_TYPE_NONE;
        copy->sample_aspect_ratio = enc->sample_aspect_ratio;
        copy->color_range = enc->color_range;
        copy->pts = ost.sync_position;
        if (avcodec_send_frame(enc, copy.get()) < 0) {
            std::fprintf(stderr, "Video encoding failed\n");
            break;
        }
        if (shown == final_picture) sent_picture = true;
        const int size = drain_encoder(run, ost);
        if (size < 0) {
            std::fprintf(stderr, "Video encoding failed\n");
            break;
        }
        if (size > 0) last_size = size;
        ost.video_pts_floor = ost.sync_position;
        ost.sync_position += 1;
        ost.frame_count += 1;
    }
    if (sent_picture) keep_on_screen(ost, final_picture);
    return last_size;
}

// Encodes every picture the path has ready. `clock_us` is the sync input's clock when they are taken.
int encode_ready_pictures(TranscodeRun& run, OutputStreamState& ost, const InputStreamState& ist,
                          int64_t clock_us) {
    FramePtr finished(av_frame_alloc());
    if (!finished) return 0;
    int last_size = 0;
    while (ost.picture_path.receive(finished.get()) >= 0) {
        const int64_t lag_us =
            finished->pts != AV_NOPTS_VALUE ? std::max<int64_t>(clock_us - finished->pts, 0) : 0;
        if (const int size = encode_picture(run, ost, ist, finished.get(), lag_us)) last_size = size;
    }
    return last_size;
}

} // namespace

double sync_input_time(const TranscodeRun& run, const OutputStreamState& ost) {
    return double(run.inputs[ost.sync_input].current_pts - engine.settings.ss) * 0.000001;
}

bool open_picture_path(OutputStreamState& ost, const InputStreamState& ist, const AVFrame* picture) {
    std::string reason;
    if (ost.picture_path.open(output_picture_plan(ost, ist, picture), &reason)) return true;
    if (ost.picture_path.subtitles_failed())
        note_failure("Cannot burn in the subtitles: %s", reason.c_str());
    else
        note_failure("Cannot get resampling context (%s)", reason.c_str());
    return false;
}

int output_video(TranscodeRun& run, OutputStreamState& ost, InputStreamState& ist, const AVFrame* picture) {
    if (ost.reached_limit) return 0;
    int last_size = 0;
    // A decoder may deliver another size or format than the container announced, or a first interlaced
    // picture in a stream that said nothing of fields: what is inside goes out, and the path is made anew.
    const bool newly_interlaced =
        picture->interlaced_frame && ost.picture_path.plan().deinterlace == Deinterlace::none;
    if (!ost.picture_path.takes(picture) || newly_interlaced) {
        if (ost.picture_path.is_open()) {
            ost.picture_path.send(nullptr);
            last_size = encode_ready_pictures(run, ost, ist, ist.current_pts);
        }
        if (!open_picture_path(ost, ist, picture)) return last_size;
    }
    // The picture carries its place on the engine's clock through the path.
    FramePtr placed(av_frame_alloc());
    if (!placed || av_frame_ref(placed.get(), picture) < 0) return last_size;
    placed->pts = ist.current_pts;
    if (ost.picture_path.send(placed.get()) < 0) return last_size;
    if (const int size = encode_ready_pictures(run, ost, ist, ist.current_pts)) last_size = size;
    return last_size;
}

void flush_video_encoder(TranscodeRun& run, OutputStreamState& ost) {
    // The pictures the path still holds (the deinterlacer's last) go out first, at their own places.
    const InputStreamState& source = run.inputs[ost.source_stream];
    if (ost.picture_path.is_open() && ost.picture_path.send(nullptr) >= 0)
        encode_ready_pictures(run, ost, source, source.current_pts);
    // The last picture is shown for its whole duration: with frame-rate sync the output would otherwise
    // end where that picture starts, short of the sound by up to a source frame.
    const EngineSettings& s = engine.settings;
    const InputStreamState& sync = run.inputs[ost.sync_input];
    if (s.vsync && ost.last_picture && !ost.reached_limit && sync.expected_pts != AV_NOPTS_VALUE) {
        // Whole frames up to the frame nearest the picture's end; a last frame that runs on further past it
        // than a person notices is cut short there (by its packet's duration: end_at_last_picture), so
        // that a 12.5 s source at one frame a second lasts 12.5 s, not 13.
        const int64_t end_us = std::min(sync.expected_pts - s.ss, run.recording_limit_us);
        const double end_frames = double(end_us) * 0.000001 / av_q2d(ost.encoder->time_base);
        ost.picture_end_us = end_us;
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
