// make_clip: encodes the generator's picture and tone with the container's codecs and muxes them in
// presentation order. Each stream is timed in its own units (frames, samples) so that durations are exact.
#include "engine/ffmpeg_ptr.h"
#include "tools/mediagen/asf_rewrite.h"
#include "tools/mediagen/avi_rewrite.h"
#include "tools/mediagen/colour_chart.h"
#include "tools/mediagen/containers.h"
#include "tools/mediagen/cover_picture.h"
#include "tools/mediagen/matroska_rewrite.h"
#include "tools/mediagen/mediagen.h"
#include "tools/mediagen/picture.h"
#include "tools/mediagen/picture_noise.h"
#include "tools/mediagen/program_stream_rewrite.h"

extern "C" {
#include <libavutil/display.h>
#include <libavutil/dovi_meta.h>
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <span>
#include <vector>

namespace mediagen {
namespace {

// Peak of the sine tone: half of full scale in the float samples handed to the resampler.
constexpr double tone_amplitude = 0.5;
// The encoders' own warnings and statistics (clipped coefficients at sharp edges, rate-control summaries) say
// nothing to a test about its media; moving them two levels down keeps test logs readable while errors still
// show, and every failure is reported through make_clip's result anyway.
constexpr int encoder_log_offset = AV_LOG_VERBOSE - AV_LOG_WARNING;
// Codecs whose frame size the caller chooses get this many samples a frame.
constexpr int default_audio_frame = 1024;

// Formats a libav error code with av_strerror into a fixed-size buffer, for the failure messages.
std::string av_error_text(int err) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(err, text, sizeof text);
    return text;
}

// Where the stored pixel (p, q) of a `stored_width` x `stored_height` picture is shown when the picture is
// turned clockwise by `degrees` and then, when `mirrored`, mirrored left to right.
void shown_position(int p, int q, int stored_width, int stored_height, int degrees, bool mirrored, int* x,
                    int* y) {
    // shown_width becomes the stored height for a quarter turn, because mirroring flips across the
    // width as shown. Take 90 degrees on a 4x2 store: stored (0, 0) is shown at (1, 0), and
    // mirrored at (0, 0).
    int shown_width = stored_width;
    switch (degrees) {
    case 90:
        *x = stored_height - 1 - q, *y = p, shown_width = stored_height;
        break;
    case 180:
        *x = stored_width - 1 - p, *y = stored_height - 1 - q;
        break;
    case 270:
        *x = q, *y = stored_width - 1 - p, shown_width = stored_height;
        break;
    default:
        *x = p, *y = q;
    }
    if (mirrored) *x = shown_width - 1 - *x;
}

// `shown` (yuv420p) stored turned back, into `stored` (yuv420p of the turned size).
void store_turned(const AVFrame* shown, AVFrame* stored, int degrees, bool mirrored) {
    // For every stored pixel it asks where that pixel is shown and copies the pixel from there, so
    // each stored pixel is written once. Chroma planes have half the width and height (shift 1);
    // the even sizes that check_spec requires keep the halves exact.
    for (int plane = 0; plane < 3; ++plane) {
        const int shift = plane ? 1 : 0;
        const int width = stored->width >> shift, height = stored->height >> shift;
        for (int q = 0; q < height; ++q) {
            uint8_t* row = stored->data[plane] + static_cast<ptrdiff_t>(q) * stored->linesize[plane];
            for (int p = 0; p < width; ++p) {
                int x = 0, y = 0;
                shown_position(p, q, width, height, degrees, mirrored, &x, &y);
                row[p] = shown->data[plane][static_cast<ptrdiff_t>(y) * shown->linesize[plane] + x];
            }
        }
    }
}

// Allocates a yuv420p frame with its buffers and returns an empty pointer on any failure; callers
// report that as out of memory.
FramePtr yuv420p_frame(int width, int height) {
    FramePtr frame(av_frame_alloc());
    if (!frame) return {};
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return {};
    return frame;
}

// Video encoder state. next_frame and frame_count are frame numbers in frame_duration units, and
// next_frame starts negative when there is a hidden lead-in. packets_written counts the video
// packets handed to the muxer, for one-tick decoding times.
struct VideoOut {
    CodecContextPtr enc;
    AVStream* stream = nullptr;
    SwsPtr sws;                  // from the yuv420p drawing to the encoder's pixel format, when they differ
    AVRational frame_duration{}; // 1/fps
    int64_t next_frame = 0, frame_count = 0;
    int64_t packets_written = 0;
    BsfPtr aspect_rewrite; // restates the pixel aspect in the sequence header, when asked
};

// Audio encoder state, counted in samples. next_sample is the first sample of the next frame and
// sample_count the sample to stop before. frame_size is the number of samples sent per frame.
// short_last_frame says the final frame may be shorter; otherwise that frame is sent full and
// padded with silence.
struct AudioOut {
    CodecContextPtr enc;
    AVStream* stream = nullptr;
    SwrPtr swr; // from interleaved float to the encoder's sample format
    int frame_size = 0;
    bool short_last_frame = false;
    int64_t next_sample = 0, sample_count = 0;
    int stream_index = -1; // kept: the stream itself goes with the muxer before the file is rewritten
};

// Writes one clip. write checks the spec and the container plan, opens the muxer and encoders,
// writes the header, sends interleaved frames, and writes the trailer. It then runs the rewrites
// on the closed file. Every failure goes through fail, which keeps the first reason and makes the
// destructor delete a file this writer created.
class ClipWriter {
  public:
    ClipWriter(const std::string& path, const ClipSpec& spec) : path_(path), spec_(spec) {}

    bool write() {
        if (!check_spec()) return false;
        const ContainerPlan* plan = find_container(spec_.container);
        if (!plan)
            return fail("unknown container '" + spec_.container + "' (known: " + container_names() + ")");
        // Set before check_plan, which reads plan_ both directly and through video_encoder_name
        // and is_avi.
        plan_ = plan;
        if (!check_plan()) return false;

        AVFormatContext* raw = nullptr;
        int err = avformat_alloc_output_context2(&raw, nullptr, plan_->muxer, path_.c_str());
        if (err < 0 || !raw)
            return fail(std::string("no '") + plan_->muxer + "' muxer: " + av_error_text(err));
        out_.reset(raw);

        // Video is opened before audio because open_audio derives its sample count and first
        // sample from video_.frame_count and video_.next_frame. The order also fixes the stream
        // indexes: video and its empty renditions, then audio, then the still picture.
        if (spec_.video && !open_video()) return false;
        if (spec_.audio && !open_audio()) return false;
        if ((spec_.cover_art || spec_.image_attachment) && !add_still_picture()) return false;

        // Muxers with AVFMT_NOFILE open no file through pb. created_ is set only once this writer
        // has created the file, and only then does a failure remove it.
        if (!(out_->oformat->flags & AVFMT_NOFILE)) {
            err = avio_open(&out_->pb, path_.c_str(), AVIO_FLAG_WRITE);
            if (err < 0) return fail("cannot create " + path_ + ": " + av_error_text(err));
            created_ = true;
        }
        AVDictionary* options = nullptr;
        // Program-stream muxers delay every timestamp by half a second of decoder buffering by default;
        // the clip must start exactly where the caller asked. Without that lead the muxer logs buffer
        // underflows for the first packets, which matter only to a hardware player's buffer model.
        if (is_program_stream()) av_dict_set(&options, "preload", "0", 0);
        // Passed through to the muxer; check_plan allows a movie time scale only for containers
        // with edit lists.
        if (spec_.movie_timescale > 0)
            av_dict_set(&options, "movie_timescale", std::to_string(spec_.movie_timescale).c_str(), 0);
        // QuickTime keeps a picture time base such as 1/600 only when told: it would otherwise refine it.
        if (plan_->edit_lists && spec_.video && spec_.video_time_base.num == 1)
            av_dict_set(&options, "video_track_timescale", std::to_string(spec_.video_time_base.den).c_str(), 0);
        // avformat_write_header removes the options it used from the dictionary, so whatever
        // remains was not recognised by this muxer.
        err = avformat_write_header(out_.get(), &options);
        // Takes ownership of the remaining entries so they are freed on every return path.
        DictPtr left_over(options);
        if (err < 0) return fail("cannot write the " + spec_.container + " header: " + av_error_text(err));
        // An empty key with AV_DICT_IGNORE_SUFFIX matches the first entry, if there is any.
        if (const AVDictionaryEntry* unknown =
                av_dict_get(left_over.get(), "", nullptr, AV_DICT_IGNORE_SUFFIX))
            return fail(std::string("the ") + plan_->muxer + " muxer has no option '" + unknown->key + "'");

        // The cover packet is written at time 0, before any encoded frame.
        if (cover_ && !write_cover()) return false;
        if (!encode_all()) return false;
        err = av_write_trailer(out_.get());
        if (err < 0) return fail("cannot finish " + path_ + ": " + av_error_text(err));
        // av_write_trailer can succeed even though an earlier buffered write failed; the I/O
        // context's error field catches that.
        err = out_->pb ? out_->pb->error : 0;
        if (err < 0) return fail("cannot write " + path_ + ": " + av_error_text(err));
        // Each rewrite reopens path_ by name and replaces the whole file, so the muxer's handle
        // must be closed first.
        out_.reset(); // closes the file, so that it can be rewritten
        return rewrite();
    }

    // Removes a half-written file: a clip is either complete or absent.
    ~ClipWriter() {
        // Only a failed writer that created the file removes it. out_ is reset first so the
        // muxer's handle is closed before the file is deleted.
        if (!failed_ || !created_) return;
        out_.reset();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    const std::string& error() const { return error_; }

  private:
    // Keeps only the first reason; later calls just set failed_. It always returns false, so
    // callers can write return fail(...).
    bool fail(std::string reason) {
        failed_ = true;
        if (error_.empty()) error_ = std::move(reason);
        return false;
    }

    // The header fields and index other producers write differently, changed in the finished file.
    bool rewrite() {
        std::string reason;
        // The sound's length is its sample count over the encoder's rate: 441000 samples at 44100
        // Hz give 10 seconds. The rewrites run in this order, and each one reads the file the
        // previous one wrote.
        if (spec_.byte_based_audio && audio_.enc &&
            !avi_count_audio_in_bytes(path_, double(audio_.sample_count) / audio_.enc->sample_rate, &reason))
            return fail(reason);
        if (spec_.no_index && !avi_remove_index(path_, &reason)) return fail(reason);
        if (spec_.audio_tick_divisor > 0 && !avi_divide_audio_ticks(path_, spec_.audio_tick_divisor, &reason))
            return fail(reason);
        // Passes audio_.stream_index + 1 as the track, and as the new time the clip's start plus
        // the audio's own start plus the stray offset, all in seconds.
        if (spec_.stray_audio_count > 0 &&
            !matroska_move_block_times(
                path_, audio_.stream_index + 1, spec_.stray_audio_packet, spec_.stray_audio_count,
                spec_.start_time_seconds + spec_.audio_start_seconds + spec_.stray_audio_seconds, &reason))
            return fail(reason);
        if (spec_.announced_seconds > 0 && !avi_announce_length(path_, spec_.announced_seconds, &reason))
            return fail(reason);
        if (spec_.multi_bitrate_video) {
            // libavformat's ASF muxer stores no stream's bit rate, while multi-bit-rate files state them all.
            std::vector<int64_t> bit_rates;
            // The three video rates follow the order in which open_video added the streams: the
            // empty double-rate rendition, the encoded stream, then the empty half-rate one. The
            // audio's rate comes last. A 1000 kb/s video gives 2000000, 1000000 and 500000.
            for (int64_t rate : {2 * video_.enc->bit_rate, video_.enc->bit_rate, video_.enc->bit_rate / 2})
                bit_rates.push_back(rate);
            if (audio_.enc) bit_rates.push_back(audio_.enc->bit_rate);
            if (!asf_declare_bit_rates(path_, bit_rates, &reason)) return fail(reason);
        }
        if (spec_.stray_pts_seconds != 0 || spec_.stray_dts_seconds != 0) {
            // Program stream time stamps count 90 kHz ticks: 0.5 seconds is 45000.
            const auto ticks = [](double seconds) { return std::llround(seconds * 90000); };
            // Without a chosen picture, the middle one is moved: 50 pictures give picture 25.
            const int picture =
                spec_.stray_picture >= 0 ? spec_.stray_picture : static_cast<int>(video_.frame_count / 2);
            // The first time passed is the sum of both stray offsets, the second the decoding
            // offset alone. With 0.1 s and 0.2 s they are 27000 and 18000 ticks.
            if (!program_stream_move_picture_times(path_, picture,
                                                   ticks(spec_.stray_pts_seconds + spec_.stray_dts_seconds),
                                                   ticks(spec_.stray_dts_seconds), &reason))
                return fail(reason);
        }
        return true;
    }

    bool is_avi() const { return std::string_view(plan_->muxer) == "avi"; }

    // The muxer names that write MPEG program streams, including the VCD, DVD and SVCD variants.
    bool is_program_stream() const {
        const std::string_view muxer = plan_->muxer;
        return muxer == "mpeg" || muxer == "vcd" || muxer == "vob" || muxer == "dvd" || muxer == "svcd";
    }

    // A start time or time base the container cannot represent is refused: callers rely on both being exact.
    bool check_plan() {
        if (plan_->starts_at_zero && spec_.start_time_seconds != 0)
            return fail("the " + spec_.container +
                        " container cannot store a start time; every stream starts at 0");
        // A container that starts every stream at 0 cannot delay one stream either.
        if (plan_->starts_at_zero && (spec_.video_start_seconds != 0 || spec_.audio_start_seconds != 0))
            return fail("the " + spec_.container + " container cannot start one stream later than another");
        if (spec_.byte_based_audio && (!spec_.audio || !is_avi()))
            return fail("only an AVI file's audio can be declared in bytes");
        if (spec_.no_index && !is_avi()) return fail("only an AVI file is written without its index");
        if ((spec_.stray_pts_seconds != 0 || spec_.stray_dts_seconds != 0) &&
            (!spec_.video || !is_program_stream()))
            return fail("only a program stream's pictures are given stray time stamps");
        if (spec_.stray_pts_seconds != 0 && spec_.composition_offset_seconds == 0)
            return fail("a stray presentation time needs a composition offset, so that the decoding time "
                        "is stored apart");
        // B-frames, a hidden lead-in and a movie time scale all need a container with edit lists.
        if ((spec_.b_frames || spec_.hidden_lead_in_seconds != 0 || spec_.movie_timescale != 0) &&
            !plan_->edit_lists)
            return fail("the " + spec_.container +
                        " container has no edit list to hide a lead-in or the delay of B-frames");
        // The edit list cuts what lies before time 0; a later start would leave part of the lead-in shown.
        if (spec_.hidden_lead_in_seconds != 0 &&
            (spec_.start_time_seconds != 0 || spec_.video_start_seconds != 0 ||
             spec_.audio_start_seconds != 0))
            return fail("a hidden lead-in needs the clip to start at 0");
        if (spec_.multi_bitrate_video && (!spec_.video || std::string_view(plan_->muxer) != "asf"))
            return fail("only an ASF file can hold its video at several bit rates");
        if (spec_.cover_art && std::string_view(plan_->muxer) != "mp4")
            return fail("only an mp4 file is given cover art here");
        if (spec_.stray_picture >= 0 && spec_.stray_pts_seconds == 0 && spec_.stray_dts_seconds == 0)
            return fail("a stray picture needs stray time stamps");
        // The picture count is duration x frame rate, rounded: 2 seconds at 25 fps give 50
        // pictures, numbered 0 to 49, so 50 is refused.
        if (spec_.stray_picture >= 0 &&
            spec_.stray_picture >= std::llround(spec_.duration_seconds * av_q2d(spec_.frame_rate)))
            return fail("the stray picture lies past the clip's end");
        for (const int missing : spec_.missing_pictures)
            if (!spec_.video || missing < 0 ||
                missing >= std::llround(spec_.duration_seconds * av_q2d(spec_.frame_rate)))
                return fail("a missing picture must be one of the clip's pictures");
        if (spec_.stray_audio_count > 0 && (!spec_.audio || std::string_view(plan_->muxer) != "matroska"))
            return fail("only an mkv file's sound is given stray time stamps here");
        if (spec_.audio_tick_divisor > 0 && (!spec_.audio || !is_avi()))
            return fail("only an AVI file's sound header states a wrong rate here");
        if (spec_.audio_tick_divisor > 0 && spec_.byte_based_audio)
            return fail("sound is counted either in bytes or in packets");
        if (spec_.tick_decoding_times && (!spec_.video || !plan_->edit_lists || spec_.b_frames))
            return fail("only mov, mp4 and 3gp pictures without B-frames get one-tick decoding times");
        // check_spec has already ensured that both aspect numbers are set or neither is. Only
        // libx264 output in an mpegts file is accepted, because the h264_metadata filter does the
        // rewrite.
        if ((spec_.pixel_aspect.num != 0 || spec_.pixel_aspect.den != 0) &&
            (!spec_.video || std::string_view(video_encoder_name()) != "libx264" ||
             std::string_view(plan_->muxer) != "mpegts"))
            return fail("only H.264 pictures in a transport stream state another pixel aspect here");
        if (spec_.image_attachment && std::string_view(plan_->muxer) != "matroska")
            return fail("only an mkv file carries attachments");
        // The announced length must be shorter than the clip, for example 3 seconds of a 5-second
        // clip.
        if (spec_.announced_seconds > 0 && (!is_avi() || spec_.announced_seconds >= spec_.duration_seconds))
            return fail("only an AVI file's header announces less than the clip holds");
        if (spec_.audio_packet_spacing_seconds > 0 && (!spec_.audio || !plan_->edit_lists))
            return fail("only the sound of an mp4, mov or 3gp file is written with spaced packets");
        if (spec_.audio_packet_spacing_seconds > 0 && spec_.hidden_lead_in_seconds != 0)
            return fail("spaced sound packets and a hidden lead-in do not go together");
        if (spec_.composition_offset_seconds != 0 && (!spec_.video || !plan_->composition_times))
            return fail("the " + spec_.container +
                        " container keeps no presentation time apart from the decoding time");
        if ((spec_.rotation_degrees != 0 || spec_.mirrored) && (!spec_.video || !plan_->edit_lists))
            return fail("only mov, mp4 and 3gp keep a display matrix");
        // Only 0, 90, 180 and 270 pass: 45 fails the modulo, and -90 and 360 fail the range.
        if (spec_.rotation_degrees % 90 != 0 || spec_.rotation_degrees < 0 || spec_.rotation_degrees > 270)
            return fail("the rotation must be 0, 90, 180 or 270 degrees");
        if (!spec_.video_codec.empty() && spec_.video_codec != "mjpeg" && spec_.video_codec != "dvvideo")
            return fail("the video codec can only be changed to mjpeg or dvvideo");
        if (!spec_.video_codec.empty() && spec_.container != "avi" && spec_.container != "mov")
            return fail("only avi and mov take another video codec");
        if (spec_.interlaced && std::string_view(video_encoder_name()) != "mpeg2video")
            return fail("only MPEG-2 video (vob, ts) is written interlaced");
        if (spec_.dolby_vision_profile >= 0 && std::string_view(plan_->muxer) != "matroska")
            return fail("only an mkv file is given a Dolby Vision record here");
        if (spec_.dolby_vision_profile > 10 || spec_.dolby_vision_base < 0 || spec_.dolby_vision_base > 15)
            return fail("a Dolby Vision profile is at most 10, its base compatibility 0 to 15");
        if (spec_.brightness_in_pictures && spec_.colour_chart != "pq")
            return fail("only the PQ chart states its brightness in its pictures");
        // The chart is drawn straight into the encoder's format by send_chart_frame, so the
        // options that act on the yuv420p drawing (pixel format, turn, mirror, interlacing, noise)
        // cannot apply to it.
        if (!spec_.colour_chart.empty()) {
            if (!spec_.video || (std::string_view(plan_->video_encoder) != "libx264"))
                return fail("only H.264 pictures are drawn as the colour chart");
            if (!spec_.pixel_format.empty() || spec_.rotation_degrees != 0 || spec_.mirrored ||
                spec_.interlaced || spec_.high_motion)
                return fail("the colour chart is drawn upright and progressive in its own pixel format");
        }
        // A container flagged frame_rate_timing times video by its frame rate, so an explicit time
        // base must equal 1/fps: at 25 fps, 1/25 is kept and 1/600 refused.
        const AVRational tb = spec_.video_time_base;
        if (spec_.video && plan_->frame_rate_timing && tb.num > 0 &&
            av_cmp_q(tb, av_inv_q(spec_.frame_rate)) != 0)
            return fail("the " + spec_.container +
                        " container times video by its frame rate and cannot keep a time base of " +
                        std::to_string(tb.num) + "/" + std::to_string(tb.den) + " for " +
                        std::to_string(spec_.frame_rate.num) + "/" + std::to_string(spec_.frame_rate.den) +
                        " frames a second");
        return true;
    }

    // Range checks on the request alone, run before the container is looked up. Most are written
    // as !(x >= 0) so that a NaN fails as well.
    bool check_spec() {
        if (!spec_.video && !spec_.audio) return fail("a clip needs a video or an audio stream");
        if (!(spec_.duration_seconds > 0) || spec_.duration_seconds > 3600)
            return fail("the duration must be more than 0 and at most 3600 seconds");
        if (!(spec_.start_time_seconds >= 0) || spec_.start_time_seconds > 100000)
            return fail("the start time must be between 0 and 100000 seconds");
        for (const double start : {spec_.video_start_seconds, spec_.audio_start_seconds})
            if (!(start >= 0) || start > 4000000)
                return fail("a stream's own start must be between 0 and 4000000 seconds");
        if (std::abs(spec_.stray_pts_seconds) > 36000 || std::abs(spec_.stray_dts_seconds) > 36000 ||
            std::isnan(spec_.stray_pts_seconds) || std::isnan(spec_.stray_dts_seconds))
            return fail("a stray time stamp must lie within 36000 seconds of its place");
        if (spec_.movie_timescale < 0) return fail("the movie time scale must be positive");
        if (!(spec_.hidden_lead_in_seconds >= 0) || spec_.hidden_lead_in_seconds > 60)
            return fail("the hidden lead-in must be between 0 and 60 seconds");
        if (!(spec_.composition_offset_seconds >= 0) || spec_.composition_offset_seconds > 60)
            return fail("the composition offset must be between 0 and 60 seconds");
        if (!(spec_.key_frame_seconds >= 0) || spec_.key_frame_seconds > 60)
            return fail("the key frame distance must be between 0 and 60 seconds");
        if (!(spec_.audio_packet_spacing_seconds >= 0) || spec_.audio_packet_spacing_seconds > 10)
            return fail("the sound packet spacing must be between 0 and 10 seconds");
        if (!(spec_.announced_seconds >= 0)) return fail("the announced length must not be negative");
        if (!(spec_.audio_hole_at_seconds >= 0) || !(spec_.audio_hole_seconds >= 0) ||
            spec_.audio_hole_at_seconds + spec_.audio_hole_seconds > 3600)
            return fail("the sound's hole must lie within the clip");
        if (!(spec_.audio_seconds >= 0) || spec_.audio_seconds > 3600)
            return fail("the sound's length must be between 0 and 3600 seconds");
        if (spec_.stray_audio_count < 0 || spec_.stray_audio_packet < 0 ||
            !std::isfinite(spec_.stray_audio_seconds) || std::abs(spec_.stray_audio_seconds) > 36000)
            return fail("stray sound packets need a count, a first packet and a time within 36000 seconds");
        if (spec_.audio_tick_divisor < 0 || spec_.audio_tick_divisor > 100000)
            return fail("the sound's tick divisor must be between 0 and 100000");
        // Also sets chart_light_ from the chart's name; describe_chart_colours, open_video and
        // send_chart_frame read it later.
        if (!spec_.colour_chart.empty() && !chart_light_of_name(spec_.colour_chart, &chart_light_))
            return fail("the colour chart is sdr, pq or hlg");
        // Both aspect numbers are 0 (not set), or both are between 1 and 65535.
        if (spec_.pixel_aspect.num < 0 || spec_.pixel_aspect.den < 0 || spec_.pixel_aspect.num > 65535 ||
            spec_.pixel_aspect.den > 65535 || (spec_.pixel_aspect.num == 0) != (spec_.pixel_aspect.den == 0))
            return fail("the pixel aspect must be two numbers from 1 to 65535");
        if (spec_.video) {
            if (spec_.width < 16 || spec_.height < 16 || spec_.width > 4096 || spec_.height > 4096)
                return fail("the picture size must be between 16x16 and 4096x4096");
            // yuv420p halves both dimensions for chroma, so odd sizes are refused.
            if (spec_.width % 2 || spec_.height % 2) return fail("the picture width and height must be even");
            if (spec_.frame_rate.num <= 0 || spec_.frame_rate.den <= 0 || av_q2d(spec_.frame_rate) > 1000)
                return fail("the frame rate must be positive and at most 1000");
            const AVRational tb = spec_.video_time_base;
            // A time base of 0/0 means none was asked for; any other must have both parts
            // positive.
            if ((tb.num != 0 || tb.den != 0) && (tb.num <= 0 || tb.den <= 0))
                return fail("the video time base must be positive");
            if (spec_.video_bitrate_kbps <= 0) return fail("the video bit rate must be positive");
        }
        if (spec_.audio) {
            if (spec_.sample_rate < 1000 || spec_.sample_rate > 192000)
                return fail("the sample rate must be between 1000 and 192000 Hz");
            if (spec_.channels < 1 || spec_.channels > 8) return fail("the channel count must be 1 to 8");
        }
        return true;
    }

    // libx265 when brightness goes into the pictures, else the requested codec, else the
    // container's encoder. The returned text points into spec_ or plan_, so it stays valid as long
    // as the writer.
    const char* video_encoder_name() const {
        // H.265, whose decoder hands the pictures' brightness on (H.264's here does not read it).
        if (spec_.brightness_in_pictures) return "libx265";
        return spec_.video_codec.empty() ? plan_->video_encoder : spec_.video_codec.c_str();
    }

    bool turned_sideways() const { return spec_.rotation_degrees == 90 || spec_.rotation_degrees == 270; }

    // A null result has already recorded the failure, so callers just return false.
    const AVCodec* find_encoder(const char* name) {
        const AVCodec* codec = avcodec_find_encoder_by_name(name);
        if (!codec) fail(std::string("this FFmpeg has no '") + name + "' encoder");
        return codec;
    }

    // Copies the opened encoder's parameters to a new muxer stream and offers the encoder's time
    // base. avformat_write_header may replace stream->time_base, which is why send rescales to the
    // stream's value at write time.
    AVStream* add_stream(AVCodecContext* enc) {
        AVStream* stream = avformat_new_stream(out_.get(), nullptr);
        if (!stream) {
            fail("out of memory");
            return nullptr;
        }
        const int err = avcodec_parameters_from_context(stream->codecpar, enc);
        if (err < 0) {
            fail("cannot describe the " + std::string(enc->codec->name) + " stream: " + av_error_text(err));
            return nullptr;
        }
        stream->time_base = enc->time_base;
        return stream;
    }

    // A stream that gets no packets, sharing the encoder's parameters but stating a different bit
    // rate.
    bool add_empty_video(AVCodecContext* enc, int64_t bit_rate) {
        AVStream* stream = add_stream(enc);
        if (!stream) return false;
        stream->codecpar->bit_rate = bit_rate;
        stream->avg_frame_rate = stream->r_frame_rate = spec_.frame_rate;
        return true;
    }

    bool open_video() {
        const AVCodec* codec = find_encoder(video_encoder_name());
        if (!codec) return false;
        video_.enc.reset(avcodec_alloc_context3(codec));
        if (!video_.enc) return fail("out of memory");
        AVCodecContext* enc = video_.enc.get();

        const AVRational fps = spec_.frame_rate;
        // Without a time base in the request, one tick per frame: 25 fps gives 1/25.
        const AVRational tb = spec_.video_time_base.num > 0 ? spec_.video_time_base : av_inv_q(fps);
        // A quarter turn stores the picture with its sides swapped: a 640x360 shown picture is
        // encoded as 360x640.
        enc->width = turned_sideways() ? spec_.height : spec_.width;
        enc->height = turned_sideways() ? spec_.width : spec_.height;
        const AVPixelFormat wanted =
            spec_.pixel_format.empty() ? AV_PIX_FMT_YUV420P : av_get_pix_fmt(spec_.pixel_format.c_str());
        if (wanted == AV_PIX_FMT_NONE) return fail("unknown pixel format '" + spec_.pixel_format + "'");
        enc->pix_fmt = wanted;
        // When the encoder lists its formats, a format asked for by name that it lacks is an
        // error. The yuv420p default instead falls back to the encoder's first format.
        if (codec->pix_fmts) {
            bool takes_wanted = false;
            for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
                takes_wanted = takes_wanted || *f == wanted;
            if (!takes_wanted && !spec_.pixel_format.empty())
                return fail(std::string("the ") + codec->name + " encoder does not take " +
                            spec_.pixel_format);
            if (!takes_wanted) enc->pix_fmt = codec->pix_fmts[0];
        }
        // The chart overrides the pixel format and colour tags chosen above.
        if (!spec_.colour_chart.empty()) describe_chart_colours(enc);
        // The same figures as the container's below, in the encoder's units (chromaticities in 1/50000,
        // luminance in 1/10000 nits).
        if (spec_.brightness_in_pictures)
            av_opt_set(enc->priv_data, "x265-params",
                       "master-display=G(8500,39850)B(6550,2300)R(35400,14600)WP(15635,16450)"
                       "L(10000000,50):max-cll=1000,400:log-level=error",
                       0);
        // yuvj formats are full range, so the encoder's range is tagged to match.
        if (std::string_view(av_get_pix_fmt_name(enc->pix_fmt)).starts_with("yuvj"))
            enc->color_range = AVCOL_RANGE_JPEG;
        if (spec_.interlaced) {
            enc->flags |= AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME;
            enc->field_order = AV_FIELD_TT;
        }
        enc->time_base = tb;
        enc->framerate = fps;
        enc->sample_aspect_ratio = AVRational{1, 1};
        enc->bit_rate = static_cast<int64_t>(spec_.video_bitrate_kbps) * 1000;
        // A hidden lead-in lies in one group of pictures with the start, as in files cut without re-encoding:
        // a demuxer can then drop none of it and must hand it all out marked discarded.
        const int lead_frames = static_cast<int>(std::llround(spec_.hidden_lead_in_seconds * av_q2d(fps)));
        // The lead-in lengthens the group of pictures so that it shares one group with the start:
        // a 1-second lead-in at 25 fps gives 12 + 25 = 37.
        enc->gop_size = 12 + lead_frames;
        const int key_frame_distance = static_cast<int>(std::llround(spec_.key_frame_seconds * av_q2d(fps)));
        if (key_frame_distance > 0) {
            // A requested key frame distance replaces that: 2 seconds at 25 fps give 50.
            enc->gop_size = key_frame_distance;
            // The picture changes completely every frame: a scene-change test would put a key frame anywhere.
            av_opt_set_int(enc->priv_data, "sc_threshold", 1000000000, 0);
        }
        enc->max_b_frames = spec_.b_frames ? 2 : 0;
        enc->thread_count = 1;
        enc->log_level_offset = encoder_log_offset;
        // Containers that keep codec headers out of band need the encoder to put them in
        // extradata.
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (std::string_view(codec->name) == "libx264") {
            // B-frames need a profile above baseline, so high is chosen when they are asked for.
            av_opt_set(enc->priv_data, "preset", "veryfast", 0);
            if (spec_.b_frames) av_opt_set(enc->priv_data, "profile", "high", 0);
            // Key frames only where the group of pictures says, so that the lead-in stays in one group.
            if (lead_frames || key_frame_distance > 0) av_opt_set(enc->priv_data, "x264-params", "scenecut=0", 0);
        }

        const int err = avcodec_open2(enc, codec, nullptr);
        if (err < 0)
            return fail(std::string("cannot open the ") + codec->name + " encoder for " +
                        std::to_string(enc->width) + "x" + std::to_string(enc->height) + " at " +
                        std::to_string(fps.num) + "/" + std::to_string(fps.den) +
                        " frames a second: " + av_error_text(err));
        // The unused renditions of a multi-bit-rate file share the codec and size, only their rate differs.
        if (spec_.multi_bitrate_video && !add_empty_video(enc, 2 * enc->bit_rate)) return false;
        // With several renditions, the encoded stream's index thus lies between the two empty
        // ones, 0 and 2.
        video_.stream = add_stream(enc);
        if (!video_.stream) return false;
        if (spec_.multi_bitrate_video && !add_empty_video(enc, enc->bit_rate / 2)) return false;
        video_.stream->avg_frame_rate = fps;
        video_.stream->r_frame_rate = fps;
        if (spec_.rotation_degrees != 0 || spec_.mirrored) {
            auto* matrix = reinterpret_cast<int32_t*>(
                av_stream_new_side_data(video_.stream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)));
            if (!matrix) return fail("out of memory");
            // A matrix set with angle R maps stored (p, q) to screen (-q, p) for R = 90: with the screen's y
            // pointing down that is the clockwise turn phones record as "rotate 90".
            av_display_rotation_set(matrix, spec_.rotation_degrees);
            av_display_matrix_flip(matrix, spec_.mirrored, 0);
        }
        // HDR side data is put on the stream only for the PQ chart, and only when libx265 is not
        // already carrying the brightness in the pictures.
        if (chart_light_ == ChartLight::pq && !spec_.colour_chart.empty() && !spec_.brightness_in_pictures &&
            !add_hdr_brightness())
            return false;
        if (spec_.dolby_vision_profile >= 0 && !add_dolby_vision_record()) return false;
        // A container plan may force a codec tag, built from its four characters.
        if (plan_->video_tag) {
            const char* t = plan_->video_tag;
            video_.stream->codecpar->codec_tag = MKTAG(t[0], t[1], t[2], t[3]);
        }
        // The yuv420p drawing needs converting only when the encoder's format differs; the chart
        // is drawn in the encoder's format and needs no conversion.
        if (enc->pix_fmt != AV_PIX_FMT_YUV420P && spec_.colour_chart.empty()) {
            video_.sws.reset(sws_getContext(enc->width, enc->height, AV_PIX_FMT_YUV420P, enc->width,
                                            enc->height, enc->pix_fmt, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr));
            if (!video_.sws)
                return fail("cannot convert pictures for the " + std::string(codec->name) + " encoder");
        }
        // The encoder keeps a pixel aspect within its own bounds; the sequence header is rewritten instead,
        // as a damaged or careless writer left it.
        if (spec_.pixel_aspect.num > 0 && !open_aspect_rewrite()) return false;
        video_.frame_duration = av_inv_q(fps);
        // At least one frame: 0.01 seconds at 25 fps rounds to 0 and becomes 1.
        video_.frame_count = std::max<int64_t>(1, std::llround(spec_.duration_seconds * av_q2d(fps)));
        // Negative frame numbers are the lead-in, sent before frame 0: a 1-second lead-in at 25
        // fps starts at -25.
        video_.next_frame = -lead_frames;
        return true;
    }

    // The chart's pixel format and colour tags, as a phone or a standard camera writes them.
    void describe_chart_colours(AVCodecContext* enc) const {
        // SDR gets 8-bit BT.709. PQ and HLG both get 10-bit BT.2020 and differ only in the
        // transfer characteristic.
        const bool standard = chart_light_ == ChartLight::standard;
        enc->pix_fmt = standard ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_YUV420P10LE;
        enc->color_range = AVCOL_RANGE_MPEG;
        enc->color_primaries = standard ? AVCOL_PRI_BT709 : AVCOL_PRI_BT2020;
        enc->colorspace = standard ? AVCOL_SPC_BT709 : AVCOL_SPC_BT2020_NCL;
        enc->color_trc = standard                         ? AVCOL_TRC_BT709
                         : chart_light_ == ChartLight::pq ? AVCOL_TRC_SMPTE2084
                                                          : AVCOL_TRC_ARIB_STD_B67;
    }

    // Fills the decoder configuration record from the requested profile and base compatibility id,
    // with version 1 and level 4. av_stream_add_side_data takes ownership only on success, so the
    // record is freed here when it fails.
    bool add_dolby_vision_record() {
        size_t size = 0;
        AVDOVIDecoderConfigurationRecord* record = av_dovi_alloc(&size);
        if (!record) return fail("out of memory");
        record->dv_version_major = 1;
        record->dv_profile = uint8_t(spec_.dolby_vision_profile);
        record->dv_level = 4;
        record->rpu_present_flag = 1;
        record->bl_present_flag = 1;
        record->dv_bl_signal_compatibility_id = uint8_t(spec_.dolby_vision_base);
        if (av_stream_add_side_data(video_.stream, AV_PKT_DATA_DOVI_CONF, reinterpret_cast<uint8_t*>(record),
                                    size) < 0) {
            av_free(record);
            return fail("out of memory");
        }
        return true;
    }

    // The PQ chart's mastering display (BT.2020 primaries, D65, 0.005 to 1000 nits) and content light.
    bool add_hdr_brightness() {
        auto* mastering = reinterpret_cast<AVMasteringDisplayMetadata*>(av_stream_new_side_data(
            video_.stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, sizeof(AVMasteringDisplayMetadata)));
        auto* light = reinterpret_cast<AVContentLightMetadata*>(av_stream_new_side_data(
            video_.stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, sizeof(AVContentLightMetadata)));
        if (!mastering || !light) return fail("out of memory");
        // Each value is stored as a fraction of 1000, so 708 becomes 708/1000. Rows are in
        // FFmpeg's red, green, blue order.
        const auto chromaticity = [](int thousandths) { return AVRational{thousandths, 1000}; };
        const int primaries[3][2] = {{708, 292}, {170, 797}, {131, 46}};
        for (int c = 0; c < 3; ++c)
            for (int axis = 0; axis < 2; ++axis)
                mastering->display_primaries[c][axis] = chromaticity(primaries[c][axis]);
        // The white point is given in ten-thousandths, and the minimum luminance of 0.005 nits as
        // 5/1000.
        mastering->white_point[0] = AVRational{3127, 10000};
        mastering->white_point[1] = AVRational{3290, 10000};
        mastering->min_luminance = AVRational{5, 1000};
        mastering->max_luminance = AVRational{1000, 1};
        mastering->has_primaries = mastering->has_luminance = 1;
        // The same content light levels as the x265 max-cll parameters set in open_video.
        light->MaxCLL = 1000;
        light->MaxFALL = 400;
        return true;
    }

    // Sets up the h264_metadata filter with the requested sample aspect ratio. It runs after the
    // video stream exists because the filter's input parameters are copied from that stream, and
    // send passes every video packet through it.
    bool open_aspect_rewrite() {
        const AVBitStreamFilter* filter = av_bsf_get_by_name("h264_metadata");
        AVBSFContext* raw = nullptr;
        if (!filter || av_bsf_alloc(filter, &raw) < 0)
            return fail("this FFmpeg cannot rewrite an H.264 header");
        video_.aspect_rewrite.reset(raw);
        const std::string aspect =
            std::to_string(spec_.pixel_aspect.num) + "/" + std::to_string(spec_.pixel_aspect.den);
        if (avcodec_parameters_copy(raw->par_in, video_.stream->codecpar) < 0 ||
            av_opt_set(raw->priv_data, "sample_aspect_ratio", aspect.c_str(), 0) < 0 || av_bsf_init(raw) < 0)
            return fail("cannot set up the H.264 header rewrite");
        raw->time_base_in = video_.enc->time_base;
        return true;
    }

    // The supported rate nearest to the requested one.
    int choose_sample_rate(const AVCodec* codec) const {
        // Candidate rates come from the container plan, else from the encoder's zero-terminated
        // list; with neither, the requested rate is used. On a tie the earlier candidate wins:
        // asking 46050 of {44100, 48000} gives 44100.
        std::vector<int> rates(plan_->audio_rates.begin(), plan_->audio_rates.end());
        if (rates.empty() && codec->supported_samplerates)
            for (const int* r = codec->supported_samplerates; *r; ++r)
                rates.push_back(*r);
        if (rates.empty()) return spec_.sample_rate;
        return *std::min_element(rates.begin(), rates.end(), [&](int a, int b) {
            return std::abs(a - spec_.sample_rate) < std::abs(b - spec_.sample_rate);
        });
    }

    // The encoder's layout with the requested channel count (the usual one for that count when it has it),
    // else its largest layout below that count, else its first.
    bool choose_layout(const AVCodec* codec, AVChannelLayout* layout) const {
        AVChannelLayout wanted{};
        // Without a layout list, the requested count is capped by the container's maximum. With a
        // list, the cap is not applied.
        av_channel_layout_default(&wanted, codec->ch_layouts
                                               ? spec_.channels
                                               : std::min(spec_.channels, plan_->max_audio_channels));
        if (!codec->ch_layouts) return av_channel_layout_copy(layout, &wanted) >= 0;
        const AVChannelLayout* best = nullptr;
        // The list ends at a layout with no channels. An exact match wins at once. Otherwise a
        // layout within the requested count beats one above it, and among those the larger count
        // wins: asking 6 of {mono, stereo, 7.1} gives stereo. If none fits, the first stays.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
            if (!av_channel_layout_compare(l, &wanted)) {
                best = l;
                break;
            }
            if (!best) {
                best = l;
                continue;
            }
            const bool fits = l->nb_channels <= spec_.channels;
            const bool best_fits = best->nb_channels <= spec_.channels;
            if ((fits && !best_fits) || (fits && best_fits && l->nb_channels > best->nb_channels)) best = l;
        }
        return av_channel_layout_copy(layout, best) >= 0;
    }

    bool open_audio() {
        const AVCodec* codec = find_encoder(plan_->audio_encoder);
        if (!codec) return false;
        audio_.enc.reset(avcodec_alloc_context3(codec));
        if (!audio_.enc) return fail("out of memory");
        AVCodecContext* enc = audio_.enc.get();

        // The encoder's first sample format, else planar float.
        enc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
        enc->sample_rate = choose_sample_rate(codec);
        if (!choose_layout(codec, &enc->ch_layout)) return fail("out of memory");
        // One tick per sample, so frame and packet times count samples.
        enc->time_base = AVRational{1, enc->sample_rate};
        if (spec_.byte_based_audio) {
            // Variable bit rate, so that packet sizes and with them the byte-counted time stamps vary.
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            // Quality 4, converted to lambda units by FF_QP2LAMBDA.
            enc->global_quality = 4 * FF_QP2LAMBDA;
        } else if (std::string_view(codec->name) != "real_144") {
            // 64 kb/s per channel, at most 384 kb/s: stereo gets 128000, and 8 channels get 384000
            // instead of 512000. real_144 gets no bit rate here.
            enc->bit_rate = std::min(64000 * enc->ch_layout.nb_channels, 384000);
        }
        enc->thread_count = 1;
        enc->log_level_offset = encoder_log_offset;
        if (out_->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        int err = avcodec_open2(enc, codec, nullptr);
        if (err < 0)
            return fail(std::string("cannot open the ") + codec->name + " encoder at " +
                        std::to_string(enc->sample_rate) + " Hz, " +
                        std::to_string(enc->ch_layout.nb_channels) + " channels: " + av_error_text(err));
        audio_.stream = add_stream(enc);
        if (!audio_.stream) return false;
        audio_.stream_index = audio_.stream->index;
        // Spaced packets leave out the encoder's priming packet, so there is no priming for a muxer to hide.
        if (spec_.audio_packet_spacing_seconds > 0) audio_.stream->codecpar->initial_padding = 0;

        const bool variable = codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE;
        // Encoders with a fixed frame size get exactly that. Variable-size encoders and those
        // reporting none get 1024 samples a frame.
        audio_.frame_size = enc->frame_size > 0 && !variable ? enc->frame_size : default_audio_frame;
        audio_.short_last_frame = variable || (codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME);
        // The tone lasts exactly as long as the pictures: a whole number of frames.
        audio_.sample_count =
            video_.enc ? av_rescale_q(video_.frame_count, video_.frame_duration, enc->time_base)
                       : std::max<int64_t>(1, std::llround(spec_.duration_seconds * enc->sample_rate));
        // A requested sound length replaces that: 2.5 seconds at 48000 Hz give 120000 samples.
        if (spec_.audio_seconds > 0)
            audio_.sample_count = std::max<int64_t>(1, std::llround(spec_.audio_seconds * enc->sample_rate));
        // For example, 10 seconds of sound with 0.5-second spacing give 20 packets of 1024
        // samples, 20480 samples in all. send then restamps each packet at its number times the
        // spacing.
        if (spec_.audio_packet_spacing_seconds > 0) {
            // One frame of tone per spacing: the packets' stamps span the clip, their sound does not.
            const double seconds = double(audio_.sample_count) / enc->sample_rate;
            const int64_t packets = std::max<int64_t>(1, std::llround(seconds / spec_.audio_packet_spacing_seconds));
            audio_.sample_count = packets * audio_.frame_size;
        }
        // Audio starts where video does, lead-in included: 25 lead frames at 25 fps and 48000 Hz
        // start at sample -48000. Without video, the lead-in is converted from seconds.
        audio_.next_sample = video_.enc
                                 ? av_rescale_q(video_.next_frame, video_.frame_duration, enc->time_base)
                                 : -std::llround(spec_.hidden_lead_in_seconds * enc->sample_rate);

        SwrContext* swr = nullptr;
        // The resampler only converts interleaved float to the encoder's sample format; the rate
        // and layout stay the same.
        err = swr_alloc_set_opts2(&swr, &enc->ch_layout, enc->sample_fmt, enc->sample_rate, &enc->ch_layout,
                                  AV_SAMPLE_FMT_FLT, enc->sample_rate, 0, nullptr);
        audio_.swr.reset(swr);
        if (err >= 0) err = swr_init(swr);
        if (err < 0) return fail("cannot set up the audio conversion: " + av_error_text(err));
        return true;
    }

    // Cover art (an attached picture stream) or an image attachment, both the generator's first picture.
    bool add_still_picture() {
        std::vector<uint8_t> png;
        std::string reason;
        if (!encode_cover_picture(spec_.width, spec_.height, &png, &reason)) return fail(reason);
        AVStream* stream = avformat_new_stream(out_.get(), nullptr);
        if (!stream) return fail("out of memory");
        AVCodecParameters* par = stream->codecpar;
        par->codec_id = AV_CODEC_ID_PNG;
        // An attachment carries the whole PNG in the stream's extradata, with FFmpeg's input
        // padding zeroed after it, and has no packet.
        if (spec_.image_attachment) {
            par->codec_type = AVMEDIA_TYPE_ATTACHMENT;
            par->extradata = static_cast<uint8_t*>(av_mallocz(png.size() + AV_INPUT_BUFFER_PADDING_SIZE));
            if (!par->extradata) return fail("out of memory");
            std::copy(png.begin(), png.end(), par->extradata);
            par->extradata_size = static_cast<int>(png.size());
            av_dict_set(&stream->metadata, "filename", "cover.png", 0);
            av_dict_set(&stream->metadata, "mimetype", "image/png", 0);
            return true;
        }
        // Cover art is a video stream with one PNG packet, kept in cover_ and written by
        // write_cover once the header exists.
        par->codec_type = AVMEDIA_TYPE_VIDEO;
        par->width = spec_.width;
        par->height = spec_.height;
        stream->disposition = AV_DISPOSITION_ATTACHED_PIC;
        stream->time_base = AVRational{1, 90000};
        cover_.reset(av_packet_alloc());
        if (!cover_ || av_new_packet(cover_.get(), static_cast<int>(png.size())) < 0) return fail("out of memory");
        std::copy(png.begin(), png.end(), cover_->data);
        cover_->stream_index = stream->index;
        cover_->flags |= AV_PKT_FLAG_KEY;
        return true;
    }

    bool write_cover() {
        // Written directly with av_write_frame rather than through the interleaving queue.
        cover_->pts = cover_->dts = 0;
        const int err = av_write_frame(out_.get(), cover_.get());
        if (err < 0) return fail("cannot write the cover art: " + av_error_text(err));
        return true;
    }

    // Sends every frame of both streams, earliest first, then drains the encoders.
    bool encode_all() {
        // Takes whichever stream's next frame starts earlier, video on a tie. At 25 fps and 48000
        // Hz, video frame 1 starts at 1920 samples, so audio frames 0 and 1024 are sent before it
        // and 2048 after.
        while (true) {
            const bool video_left = video_.enc && video_.next_frame < video_.frame_count;
            const bool audio_left = audio_.enc && audio_.next_sample < audio_.sample_count;
            if (!video_left && !audio_left) break;
            bool take_video = video_left;
            if (video_left && audio_left)
                take_video = av_compare_ts(video_.next_frame, video_.frame_duration, audio_.next_sample,
                                           audio_.enc->time_base) <= 0;
            if (!(take_video ? send_video_frame() : send_audio_frame())) return false;
        }
        // A null frame flushes each encoder, so its delayed packets are written too.
        if (video_.enc && !send(video_.enc.get(), video_.stream, nullptr)) return false;
        if (audio_.enc && !send(audio_.enc.get(), audio_.stream, nullptr)) return false;
        return true;
    }

    bool send_video_frame() {
        AVCodecContext* enc = video_.enc.get();
        // A missing picture is skipped without encoding. Its number is still used up, so the
        // pictures after it keep their times.
        if (std::find(spec_.missing_pictures.begin(), spec_.missing_pictures.end(), video_.next_frame) !=
            spec_.missing_pictures.end()) {
            ++video_.next_frame;
            return true;
        }
        if (!spec_.colour_chart.empty()) return send_chart_frame();
        FramePtr picture = yuv420p_frame(spec_.width, spec_.height);
        if (!picture) return fail("out of memory");
        // A hidden lead-in counts down from the end of the code, so the first presented picture is 0.
        constexpr int64_t codes = max_frame_index + 1;
        // Wraps into 0 to max_frame_index, negative lead-in numbers included, so -1 draws
        // max_frame_index.
        const int index = static_cast<int>((video_.next_frame % codes + codes) % codes);
        draw_picture(picture.get(), index);
        if (spec_.high_motion) add_picture_noise(picture.get(), index);
        // Odd luma rows come from the scene half a frame later; chroma stays from the top field's
        // drawing.
        if (spec_.interlaced) {
            // The bottom field shows the scene half a frame after the top one.
            FramePtr later = yuv420p_frame(spec_.width, spec_.height);
            if (!later) return fail("out of memory");
            draw_picture(later.get(), index, index + 0.5);
            for (int y = 1; y < spec_.height; y += 2)
                std::copy_n(later->data[0] + static_cast<ptrdiff_t>(y) * later->linesize[0], spec_.width,
                            picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0]);
        }
        // The picture is drawn as shown, then stored turned back, so a player applying the display
        // matrix shows it upright.
        if (spec_.rotation_degrees != 0 || spec_.mirrored) {
            FramePtr stored = yuv420p_frame(enc->width, enc->height);
            if (!stored) return fail("out of memory");
            store_turned(picture.get(), stored.get(), spec_.rotation_degrees, spec_.mirrored);
            picture = std::move(stored);
        }

        FramePtr frame;
        if (video_.sws) {
            frame.reset(av_frame_alloc());
            if (!frame) return fail("out of memory");
            frame->format = enc->pix_fmt;
            frame->width = enc->width;
            frame->height = enc->height;
            if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("out of memory");
            sws_scale(video_.sws.get(), picture->data, picture->linesize, 0, enc->height, frame->data,
                      frame->linesize);
        } else {
            frame = std::move(picture);
        }
        // Frame number to encoder ticks: frame 3 at 25 fps with a time base of 1/600 is 72.
        frame->pts = av_rescale_q(video_.next_frame, video_.frame_duration, enc->time_base);
        // Leaves the picture type to the encoder, whose group-of-pictures settings place the key
        // frames.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->color_range = enc->color_range;
        if (spec_.interlaced) {
            frame->interlaced_frame = 1;
            frame->top_field_first = 1;
        }
        ++video_.next_frame;
        return send(enc, video_.stream, frame.get());
    }

    bool send_chart_frame() {
        AVCodecContext* enc = video_.enc.get();
        FramePtr frame(av_frame_alloc());
        if (!frame) return fail("out of memory");
        frame->format = enc->pix_fmt;
        frame->width = enc->width;
        frame->height = enc->height;
        if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("out of memory");
        // Every frame shows the same chart; only its time stamp advances.
        draw_colour_chart(frame.get(), chart_light_);
        frame->pts = av_rescale_q(video_.next_frame, video_.frame_duration, enc->time_base);
        frame->pict_type = AV_PICTURE_TYPE_NONE;
        frame->color_range = enc->color_range;
        ++video_.next_frame;
        return send(enc, video_.stream, frame.get());
    }

    bool send_audio_frame() {
        AVCodecContext* enc = audio_.enc.get();
        // The last frame takes what is left: 2500 samples in frames of 1024 end with one of 452.
        const int64_t left = audio_.sample_count - audio_.next_sample;
        const int samples = static_cast<int>(std::min<int64_t>(left, audio_.frame_size));
        const int channels = enc->ch_layout.nb_channels;

        FramePtr frame(av_frame_alloc());
        if (!frame) return fail("out of memory");
        frame->format = enc->sample_fmt;
        frame->sample_rate = enc->sample_rate;
        // An encoder that cannot take a short frame gets a full one, whose tail stays zero.
        frame->nb_samples = audio_.short_last_frame ? samples : audio_.frame_size;
        if (av_channel_layout_copy(&frame->ch_layout, &enc->ch_layout) < 0) return fail("out of memory");
        if (av_frame_get_buffer(frame.get(), 0) < 0) return fail("out of memory");

        // The tone, the same on every channel; a padded last frame is filled with silence.
        std::vector<float> tone(static_cast<size_t>(frame->nb_samples) * channels, 0.0f);
        const double step = 2 * std::numbers::pi * tone_hz / enc->sample_rate;
        for (int i = 0; i < samples; ++i) {
            // The phase follows the absolute sample number, so the tone runs on without a break
            // from one frame to the next.
            const auto value = static_cast<float>(tone_amplitude * std::sin(step * (audio_.next_sample + i)));
            std::fill_n(tone.begin() + static_cast<ptrdiff_t>(i) * channels, channels, value);
        }
        const uint8_t* in[] = {reinterpret_cast<const uint8_t*>(tone.data())};
        const int converted =
            swr_convert(audio_.swr.get(), frame->data, frame->nb_samples, in, frame->nb_samples);
        if (converted != frame->nb_samples) return fail("cannot convert the tone to the encoder's format");

        // The time stamp counts samples, and next_sample advances by the real samples only, not by
        // the padding.
        frame->pts = audio_.next_sample;
        audio_.next_sample += samples;
        return send(enc, audio_.stream, frame.get());
    }

    // Sends one frame (null: end of stream) and writes every packet the encoder has ready.
    bool send(AVCodecContext* enc, AVStream* stream, AVFrame* frame) {
        int err = avcodec_send_frame(enc, frame);
        if (err < 0)
            return fail(std::string("the ") + enc->codec->name + " encoder failed: " + av_error_text(err));
        // One packet is reused for every receive in this call.
        PacketPtr packet(av_packet_alloc());
        if (!packet) return fail("out of memory");
        while (true) {
            err = avcodec_receive_packet(enc, packet.get());
            // EAGAIN means the encoder needs more input; EOF means it has been flushed dry.
            // Neither is a failure.
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF) return true;
            if (err < 0)
                return fail(std::string("the ") + enc->codec->name +
                            " encoder failed: " + av_error_text(err));
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && video_.aspect_rewrite) {
                // One packet in, the same packet with its headers restated out.
                if (av_bsf_send_packet(video_.aspect_rewrite.get(), packet.get()) < 0 ||
                    av_bsf_receive_packet(video_.aspect_rewrite.get(), packet.get()) < 0)
                    return fail("cannot restate the pixel aspect");
            }
            if (enc->codec_type == AVMEDIA_TYPE_VIDEO && enc->max_b_frames == 0 &&
                packet->pts != AV_NOPTS_VALUE) {
                // Without B-frames nothing is reordered, so each picture decodes when it is shown. MPEG-1
                // video still stamps decoding one frame early, which would push the whole clip one frame
                // later in containers that cannot store a negative time.
                packet->dts = packet->pts;
            }
            if (enc->codec_type == AVMEDIA_TYPE_AUDIO && spec_.audio_packet_spacing_seconds > 0) {
                // The encoder's priming packet goes: every packet written holds a frame of the tone.
                if (packet->pts < 0) continue;
                // The packet number comes from the sample position: pts 2048 with 1024-sample
                // frames is packet 2. With 0.5-second spacing at 48000 Hz it is stamped at 48000
                // and lasts 24000.
                const int64_t number = packet->pts / audio_.frame_size;
                const int64_t spacing = std::llround(spec_.audio_packet_spacing_seconds * enc->sample_rate);
                packet->pts = packet->dts = number * spacing;
                packet->duration = spacing;
            }
            if (enc->codec_type == AVMEDIA_TYPE_AUDIO && spec_.audio_hole_seconds > 0 &&
                packet->pts != AV_NOPTS_VALUE) {
                // The hole: packets that start in it are never written; the rest keep their own times.
                const double at = double(packet->pts) / enc->sample_rate;
                // With a hole at 3.0 seconds lasting 0.5 seconds, a packet starting at 3.0 is
                // dropped and one at 3.5 is kept.
                if (at >= spec_.audio_hole_at_seconds &&
                    at < spec_.audio_hole_at_seconds + spec_.audio_hole_seconds)
                    continue;
            }
            if (enc->codec_type == AVMEDIA_TYPE_AUDIO && !plan_->edit_lists) {
                // The encoder's priming samples come before the first tone sample; in a container with no
                // edit list they are part of the stream, which must still start at the requested time.
                if (packet->pts != AV_NOPTS_VALUE) packet->pts += enc->initial_padding;
                if (packet->dts != AV_NOPTS_VALUE) packet->dts += enc->initial_padding;
            }
            // From encoder ticks to the stream's ticks, which the muxer may have chosen in
            // avformat_write_header.
            av_packet_rescale_ts(packet.get(), enc->time_base, stream->time_base);
            // The start time is added in the stream's own units, usually much finer than a frame, so that a
            // start between two frames stays where it was asked.
            const bool is_video = enc->codec_type == AVMEDIA_TYPE_VIDEO;
            const double start_seconds =
                spec_.start_time_seconds + (is_video ? spec_.video_start_seconds : spec_.audio_start_seconds);
            // The start in stream ticks: 1.5 seconds in 1/90000 is 135000.
            const int64_t start = std::llround(start_seconds / av_q2d(stream->time_base));
            if (packet->pts != AV_NOPTS_VALUE) packet->pts += start;
            if (packet->dts != AV_NOPTS_VALUE) packet->dts += start;
            // Some encoders present every picture a fixed time after decoding it even when nothing is
            // reordered; the decoding times stay where they were.
            if (is_video && packet->pts != AV_NOPTS_VALUE)
                packet->pts += std::llround(spec_.composition_offset_seconds / av_q2d(stream->time_base));
            if (is_video && spec_.tick_decoding_times) {
                // Decoding one tick after the last, each picture lasting one tick; shown where it belongs.
                packet->dts = video_.packets_written + start;
                packet->duration = 1;
            }
            // Counted for every video packet, whether or not tick decoding times are on.
            if (is_video) ++video_.packets_written;
            packet->stream_index = stream->index;
            // The interleaving call queues packets across streams and takes over the packet's
            // data, leaving the packet ready for the next receive.
            err = av_interleaved_write_frame(out_.get(), packet.get());
            if (err < 0) return fail("cannot write a packet to " + path_ + ": " + av_error_text(err));
        }
    }

    std::string path_;
    ClipSpec spec_;
    // Set by write before check_plan; every later step reads it.
    const ContainerPlan* plan_ = nullptr;
    OutputContextPtr out_;
    VideoOut video_;
    ChartLight chart_light_ = ChartLight::standard; // of spec_.colour_chart, when one is drawn
    AudioOut audio_;
    PacketPtr cover_; // the attached picture's one packet, written after the header
    std::string error_;
    // failed_ is set by fail, and created_ once avio_open has created the file; the destructor
    // removes the file only when both are set.
    bool failed_ = false, created_ = false;
};

} // namespace

// Runs one writer. On failure the reason is copied to error when it is not null; on success error
// is left untouched.
bool make_clip(const std::string& path, const ClipSpec& spec, std::string* error) {
    ClipWriter writer(path, spec);
    const bool ok = writer.write();
    if (!ok && error) *error = writer.error();
    return ok;
}

} // namespace mediagen
