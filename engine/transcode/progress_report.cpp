// The progress report handed to the host (at most twice a second, and once at the end of a run), the size
// summary of the last report, and the video statistics file.
#include "engine/transcode/transcode_state.h"

extern "C" {
#include <libavutil/avutil.h>
}

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Process-wide: the time of the last produced report (-1 before the first) and the quantiser histogram.
int64_t last_report_time = -1;
// Indexed by the rounded quantiser, 0 to 51; only the first 32 buckets are printed, each as one
// hex digit, the rounded log2 of its count plus one, so 15 hits gives log2(16) = 4.
int64_t qp_histogram[52] = {};
// One record reused for every report; the host callback gets a pointer to it, and its contents are
// replaced by the next report.
ProgressRecord record;

constexpr double lambda_per_quantiser = 118.0; // FF_QP2LAMBDA

// The ratio is squared error over squared peak; 0.001 gives 30 dB, and no error at all gives
// infinity.
double psnr(double ratio) {
    return ratio == 0 ? INFINITY : -10.0 * std::log10(ratio);
}

// Appends formatted text to `line` within its room.
template <typename... Args> void append(char (&line)[1024], const char* format, Args... args) {
    // A full line takes nothing more; snprintf cuts the new text to fit the room left.
    const size_t used = std::strlen(line);
    if (used + 1 >= sizeof line) return;
    std::snprintf(line + used, sizeof line - used, format, args...);
}

double quantiser(const OutputStreamState& ost) {
    // The encoder's quality is a lambda, and dividing by 118 turns it into a quantiser; -1 means
    // no frame has been coded yet.
    return ost.has_coded_frame ? ost.coded_quality / lambda_per_quantiser : -1.0;
}

bool is_video(const OutputStreamState& ost) {
    const AVMediaType type = ost.encoder ? ost.encoder->codec_type : ost.stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO;
}

// On the last report the encoder's error summed over the whole run is scaled by the frame count;
// otherwise only the last coded frame's error is used. The total is the summed error over the
// summed scale, not a mean of the three values.
void append_psnr(char (&line)[1024], const OutputStreamState& ost, bool is_last_report) {
    const AVCodecContext* enc = ost.encoder;
    append(line, "PSNR=");
    double error_sum = 0, scale_sum = 0;
    for (int plane = 0; plane < 3; ++plane) {
        double error = 0;
        double scale = double(enc->width) * enc->height * 255.0 * 255.0;
        if (is_last_report) {
            error = double(enc->error[plane]);
            scale *= ost.frame_count;
        } else {
            error = double(ost.coded_error[plane]);
        }
        // U and V are counted at a quarter of the luma's pixel count.
        if (plane) scale /= 4;
        error_sum += error;
        scale_sum += scale;
        append(line, "%c:%2.2f ", "YUV"[plane], psnr(error / scale));
    }
    append(line, "*:%2.2f ", psnr(error_sum / scale_sum));
}

} // namespace

void report_progress(TranscodeRun& run, bool is_last_report) {
    const EngineSettings& s = engine.settings;
    const int64_t now = wall_time_us();
    // The first call only starts the clock, and later calls within 500 ms return; the last report
    // always goes through.
    if (!is_last_report) {
        if (last_report_time == -1) {
            last_report_time = now;
            return;
        }
        if (now - last_report_time < 500000) return;
        last_report_time = now;
    }

    AVIOContext* pb = run.output_files[0].context->pb;
    int64_t size = pb ? avio_size(pb) : 0;
    // When avio_size cannot give a size (a negative result), the current write position is used
    // instead.
    if (size < 0) size = avio_tell(pb);

    double time_seconds = unknown_output_seconds;
    // The reported time is the smallest positive mux position among the streams, kept at least
    // 0.01 s so the bitrate division below never divides by zero.
    for (const OutputStreamState& ost : run.outputs) {
        if (ost.mux_position == AV_NOPTS_VALUE) continue;
        const double position = double(ost.mux_position) * av_q2d(ost.stream->time_base);
        if (position < time_seconds && position > 0) time_seconds = position;
    }
    if (time_seconds < 0.01) time_seconds = 0.01;

    char line[1024] = {};
    bool first_video = true;
    for (const OutputStreamState& ost : run.outputs) {
        if (!is_video(ost)) continue;
        const double q = quantiser(ost);
        // Only the first video stream reports frames, fps and the histogram; later ones add just
        // their q.
        if (!first_video) {
            append(line, "q=%2.1f ", q);
            continue;
        }
        first_video = false;
        const float t = float(now - engine.run_start_time) / 1000000.0f;
        // fps stays 0 during the first second of the run, then rounds frames per elapsed second.
        const int fps = t > 1 ? int(float(ost.frame_count) / t + 0.5f) : 0;
        append(line, "frame=%5d fps=%3d q=%3.1f ", ost.frame_count, fps, q);
        if (is_last_report) append(line, "L");
        if (s.qphist && ost.has_coded_frame) {
            const long qp = std::lround(q);
            if (qp >= 0 && qp < 52) ++qp_histogram[qp];
            for (int j = 0; j < 32; ++j)
                append(line, "%X", int(std::lround(std::log2(double(qp_histogram[j] + 1)))));
        }
        if (ost.encoder && (ost.encoder->flags & AV_CODEC_FLAG_PSNR)) append_psnr(line, ost, is_last_report);
    }

    // At verbosity 0 only the last report reaches the host, but the throttle clock has already
    // moved on.
    if (s.v == 0 && !is_last_report) return;
    const double bitrate = double(size) * 8 / time_seconds / 1000.0;
    append(line, "size=%8.0fkB time=%0.1f bitrate=%6.1fkbits/s", double(size) / 1024, time_seconds, bitrate);
    if (s.v > 1) append(line, " dup=%d drop=%d", engine.duplicated_frames, engine.dropped_frames);

    if (s.v >= 0) {
        std::snprintf(record.report_line, sizeof record.report_line, "%s", line);
        record.time_seconds = time_seconds;
        record.size_kb = size / 1024;
        if (host_hooks.progress_callback) host_hooks.progress_callback(&record, host_hooks.progress_context);
    }
    std::fflush(stderr);

    if (is_last_report && s.v >= 0) {
        // Overhead is file size minus payload, as a share of payload: 1050 kB written for 1000 kB
        // of payload gives 5%.
        const double raw = double(engine.video_bytes + engine.audio_bytes + engine.header_bytes);
        std::fprintf(stderr, "\n");
        std::fprintf(stderr, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\n",
                     double(engine.video_bytes) / 1024, double(engine.audio_bytes) / 1024,
                     double(engine.header_bytes) / 1024, 100.0 * (double(size) - raw) / raw);
    }
}

void write_video_stats(OutputStreamState& ost, int frame_size) {
    if (!engine.settings.vstats_file) return;
    if (!engine.vstats_handle) {
        engine.vstats_handle.reset(std::fopen(engine.settings.vstats_file->c_str(), "w"));
        if (!engine.vstats_handle) {
            std::fprintf(stderr, "fopen: %s\n", std::strerror(errno));
            return;
        }
    }
    const AVCodecContext* enc = ost.encoder;
    if (!enc || enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
    FILE* file = engine.vstats_handle.get();
    std::fprintf(file, "frame= %5d q= %2.1f ", ost.frame_count, quantiser(ost));
    if (enc->flags & AV_CODEC_FLAG_PSNR)
        std::fprintf(file, "PSNR= %6.2f ",
                     psnr(double(ost.coded_error[0]) / (double(enc->width) * enc->height * 255.0 * 255.0)));
    std::fprintf(file, "f_size= %6d ", frame_size);
    double time = double(ost.sync_position) * av_q2d(enc->time_base);
    if (time < 0.01) time = 0.01;
    // One frame per time base tick: with a 1/25 time base, a 5000-byte frame gives 1000 kbit/s.
    const double bitrate = double(frame_size) * 8 / av_q2d(enc->time_base) / 1000.0;
    const double average = double(engine.video_bytes) * 8 / time / 1000.0;
    std::fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                 double(engine.video_bytes) / 1024, time, bitrate, average);
    std::fprintf(file, "type= %c\n", av_get_picture_type_char(AVPictureType(ost.coded_pict_type)));
}
