/*
 * Decodes a whole media file with the FFmpeg libraries and sums up each stream in a StreamReport;
 * the same file also holds small helpers for running the engine and for temporary folders. inspect
 * opens the input and records each stream's parameters. It opens one decoder for each video or
 * audio stream, then reads every packet, feeding it to its decoder, and receive passes each
 * decoded frame to take_frame. While inspect runs, counting_log counts error-level log messages,
 * and these are added to decode_errors. After the decoders are flushed, audio start and end are
 * reset from packet stamps, and the comb score becomes a per-picture mean.
 */
#include "tests/engine/transcode_support.h"

#include "engine/engine.h"
#include "tests/engine/engine_test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

namespace transcode_test {

namespace {

// Where black bands end (rows and columns whose mean luma stays near black) and the halves' brightness.
void describe_first_picture(const AVFrame* frame, StreamReport& report) {
    // Reads only plane 0 with one byte per sample. The upper half is rows below h/2 and the lower
    // half is the rest: with h=5, rows 0–1 are upper (divided by w*2) and rows 2–4 are lower
    // (divided by w*3).
    const int w = frame->width, h = frame->height;
    const auto luma = [frame](int x, int y) { return frame->data[0][ptrdiff_t(y) * frame->linesize[0] + x]; };
    std::vector<double> rows(h, 0), columns(w, 0);
    double upper = 0, lower = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            rows[y] += luma(x, y) / double(w);
            columns[x] += luma(x, y) / double(h);
            (y < h / 2 ? upper : lower) += luma(x, y);
        }
    report.upper_luma = upper / (double(w) * (h / 2));
    report.lower_luma = lower / (double(w) * (h - h / 2));
    constexpr double band_level = 24;
    // Each loop stops one short, so the picture range is never empty: on an all-black 120-row
    // frame, top stops at 119 and bottom at 120.
    int top = 0, bottom = h, left = 0, right = w;
    while (top < h - 1 && rows[top] < band_level)
        ++top;
    while (bottom > top + 1 && rows[bottom - 1] < band_level)
        --bottom;
    while (left < w - 1 && columns[left] < band_level)
        ++left;
    while (right > left + 1 && columns[right - 1] < band_level)
        --right;
    report.picture_top = top;
    report.picture_bottom = bottom;
    report.picture_left = left;
    report.picture_right = right;
}

// How far each luma row lies from the mean of the rows above and below it, averaged: a picture whose two
// fields show different moments combs at every moving edge and scores high.
double comb_of(const AVFrame* frame) {
    // Without three rows, no row has neighbours on both sides, and the divisor height-2 would be
    // zero or negative.
    if (frame->height < 3) return 0;
    double sum = 0;
    for (int y = 1; y + 1 < frame->height; ++y) {
        const uint8_t* above = frame->data[0] + ptrdiff_t(y - 1) * frame->linesize[0];
        const uint8_t* row = frame->data[0] + ptrdiff_t(y) * frame->linesize[0];
        const uint8_t* below = frame->data[0] + ptrdiff_t(y + 1) * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x)
            sum += std::abs(2 * row[x] - above[x] - below[x]) / 2.0;
    }
    return sum / (double(frame->width) * (frame->height - 2));
}

// The callback can run on decoder threads, so the count is atomic.
std::atomic<int> logged_errors{0};

void counting_log(void* context, int level, const char* format, va_list arguments) {
    // AV_LOG_ERROR and the more severe levels have lower numbers, so <= counts all of them; every
    // message still reaches the default output.
    if (level <= AV_LOG_ERROR) ++logged_errors;
    av_log_default_callback(context, level, format, arguments);
}

struct Decoder {
    AVCodecContext* context = nullptr;
    // The context stays null for streams that are not decoded.
    ~Decoder() { avcodec_free_context(&context); }
};

void take_frame(StreamReport& report, const AVStream* stream, const AVFrame* frame) {
    const int64_t ts = frame->best_effort_timestamp;
    // A frame without a stamp takes report.end; for video, that is where the previous picture
    // ended.
    const double time = ts == AV_NOPTS_VALUE ? report.end : ts * av_q2d(stream->time_base);
    double duration = 0;
    if (report.type == AVMEDIA_TYPE_AUDIO) {
        // For example, 1024 samples at 44100 Hz last about 0.0232 s.
        duration = frame->sample_rate > 0 ? double(frame->nb_samples) / frame->sample_rate : 0;
        double sum = 0;
        int count = 0;
        if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
            const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
            // Only the first channel is measured: a planar plane 0 holds just that channel (step
            // 1), and interleaved data puts it every nb_channels samples.
            const int step = frame->format == AV_SAMPLE_FMT_FLT ? frame->ch_layout.nb_channels : 1;
            for (int i = 0; i < frame->nb_samples; ++i, ++count)
                sum += double(samples[i * step]) * samples[i * step];
        } else if (frame->format == AV_SAMPLE_FMT_S16P || frame->format == AV_SAMPLE_FMT_S16) {
            const auto* samples = reinterpret_cast<const int16_t*>(frame->data[0]);
            const int step = frame->format == AV_SAMPLE_FMT_S16 ? frame->ch_layout.nb_channels : 1;
            for (int i = 0; i < frame->nb_samples; ++i, ++count) {
                // Dividing by 32768 puts 16-bit samples on the same ±1 scale as float samples.
                // Other sample formats leave count at 0 and record an RMS of 0.
                const double v = samples[i * step] / 32768.0;
                sum += v * v;
            }
        }
        report.audio_rms.emplace_back(time, count ? std::sqrt(sum / count) : 0.0);
    } else {
        const AVRational rate = stream->avg_frame_rate.num ? stream->avg_frame_rate : stream->r_frame_rate;
        // Without a packet duration, one frame period at the stream's rate is used: 1/30 s at
        // 30/1.
        duration = frame->pkt_duration > 0 ? frame->pkt_duration * av_q2d(stream->time_base)
                                           : (rate.num ? 1.0 / av_q2d(rate) : 0);
        report.frame_indices.push_back(
            mediagen::read_frame_index(frame->data[0], frame->linesize[0], frame->width, frame->height));
        report.frame_times.push_back(time);
        // The corners and the first-picture description come once, from the first decoded picture
        // that has both chroma planes.
        if (report.first_picture_corners.empty() && frame->data[1] && frame->data[2]) {
            report.first_picture_corners = {frame->data[0][0], frame->data[1][0], frame->data[2][0]};
            describe_first_picture(frame, report);
        }
        // Summed here; inspect divides it by the picture count after decoding.
        report.comb += comb_of(frame);
    }
    if (report.frames == 0) report.start = time;
    if (report.type == AVMEDIA_TYPE_AUDIO) {
        // Sound ends where its packets end (audio decoders shift their frames' stamps by their delay); see
        // the packet loop below.
        report.samples += frame->nb_samples;
    } else {
        // Taking the max keeps a picture decoded out of order from pulling the end back.
        report.end = std::max(report.end, time + duration);
    }
    ++report.frames;
}

} // namespace

const StreamReport* FileReport::video() const {
    // Returns the first video stream only; the pointer stays valid only while streams is
    // unchanged.
    for (const StreamReport& s : streams)
        if (s.type == AVMEDIA_TYPE_VIDEO) return &s;
    return nullptr;
}

const StreamReport* FileReport::audio() const {
    for (const StreamReport& s : streams)
        if (s.type == AVMEDIA_TYPE_AUDIO) return &s;
    return nullptr;
}

FileReport inspect(const std::string& path) {
    FileReport report;
    AVFormatContext* raw = nullptr;
    // If the file cannot be opened, opened stays false and streams stays empty.
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return report;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> input(
        raw, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (avformat_find_stream_info(raw, nullptr) < 0) return report;
    report.opened = true;
    report.format = raw->iformat->name;
    report.file_size = raw->pb ? avio_size(raw->pb) : 0;

    // Indexed like raw->streams and report.streams; the context stays null when there is no
    // decoder, the type is not video or audio, or avcodec_open2 fails.
    std::vector<Decoder> decoders(raw->nb_streams);
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        const AVCodecParameters* par = raw->streams[i]->codecpar;
        StreamReport s;
        s.type = par->codec_type;
        s.codec = avcodec_get_name(par->codec_id);
        s.profile = par->profile;
        if (const char* name = av_get_pix_fmt_name(AVPixelFormat(par->format))) s.pixel_format = name;
        s.color_range = par->color_range;
        s.sample_aspect = raw->streams[i]->sample_aspect_ratio;
        s.width = par->width;
        s.height = par->height;
        s.frame_rate = raw->streams[i]->avg_frame_rate;
        s.sample_rate = par->sample_rate;
        s.channels = par->ch_layout.nb_channels;
        if (par->extradata) s.extradata.assign(par->extradata, par->extradata + par->extradata_size);
        report.streams.push_back(s);
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        if (!codec || (s.type != AVMEDIA_TYPE_VIDEO && s.type != AVMEDIA_TYPE_AUDIO)) continue;
        decoders[i].context = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoders[i].context, par);
        // The decoder needs the stream's time base to interpret packet stamps.
        decoders[i].context->pkt_timebase = raw->streams[i]->time_base;
        if (avcodec_open2(decoders[i].context, codec, nullptr) < 0)
            avcodec_free_context(&decoders[i].context);
    }

    logged_errors = 0;
    // The callback is process-wide, so any library logging until it is restored is counted.
    av_log_set_callback(counting_log);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto receive = [&](unsigned index) {
        AVCodecContext* dec = decoders[index].context;
        for (;;) {
            // Drains every frame now available; EAGAIN means more input is needed and EOF follows
            // the flush, while any other failure is counted and stops the drain.
            const int ret = avcodec_receive_frame(dec, frame);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return;
            if (ret < 0) {
                ++report.decode_errors;
                return;
            }
            take_frame(report.streams[index], raw->streams[index], frame);
            // Unreferenced so the next avcodec_receive_frame can reuse the frame.
            av_frame_unref(frame);
        }
    };
    // Per stream: the end of its packets, and whether their stamps always moved forward.
    // (Packets the demuxer marks for discarding, such as an encoder's priming in an edit list, are not
    // part of the stream's time.)
    constexpr double unset = -1e9;
    std::vector<double> first_packet(raw->nb_streams, unset), packet_end(raw->nb_streams, 0),
        last_pts(raw->nb_streams, unset);
    std::vector<bool> stamps_reliable(raw->nb_streams, true);
    while (av_read_frame(raw, packet) >= 0) {
        const auto index = unsigned(packet->stream_index);
        if (index < raw->nb_streams) {
            const AVRational tb = raw->streams[index]->time_base;
            if (packet->flags & AV_PKT_FLAG_DISCARD) {
                // not counted
            } else if (packet->pts == AV_NOPTS_VALUE) {
                stamps_reliable[index] = false;
            } else {
                const double pts = packet->pts * av_q2d(tb);
                // An equal stamp also counts: two packets both at 1.0 s mark the stream
                // unreliable.
                if (pts <= last_pts[index]) stamps_reliable[index] = false;
                last_pts[index] = std::max(last_pts[index], pts);
                if (first_packet[index] == unset) first_packet[index] = pts;
                // For example, pts 2.0 s with a duration of 1024 in a 1/44100 time base ends at
                // about 2.0232 s.
                packet_end[index] = std::max(packet_end[index], pts + packet->duration * av_q2d(tb));
            }
        }
        if (index < decoders.size() && decoders[index].context) {
            // Bytes are counted only for streams that have an open decoder.
            report.streams[index].bytes += packet->size;
            if (avcodec_send_packet(decoders[index].context, packet) < 0) ++report.decode_errors;
            receive(index);
        }
        av_packet_unref(packet);
    }
    for (unsigned i = 0; i < decoders.size(); ++i)
        if (decoders[i].context) {
            // A null packet starts the flush, and receive collects the frames the decoder still
            // holds.
            avcodec_send_packet(decoders[i].context, nullptr);
            receive(i);
        }
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        StreamReport& s = report.streams[i];
        if (s.type != AVMEDIA_TYPE_AUDIO || s.frames == 0) continue;
        if (stamps_reliable[i]) {
            // Stamped audio spans from its first counted packet to the furthest packet end.
            s.start = first_packet[i];
            s.end = packet_end[i];
        } else {
            // Whole blocks of packets stamped with one time (RealMedia): the sample count tells the length.
            s.start = std::max(first_packet[i], 0.0);
            // For example, first_packet -0.02 is clamped to 0, and 66150 samples at 44100 Hz give
            // an end of 1.5. With no stamped packet, first_packet stays unset and the start
            // becomes 0.
            s.end = s.start + (s.sample_rate > 0 ? double(s.samples) / s.sample_rate : 0);
        }
    }
    av_packet_free(&packet);
    av_frame_free(&frame);
    // Restored before the count is read, so later messages are not counted.
    av_log_set_callback(av_log_default_callback);
    report.decode_errors += logged_errors;
    for (StreamReport& stream : report.streams)
        if (stream.frames > 0 && stream.type == AVMEDIA_TYPE_VIDEO) stream.comb /= stream.frames;
    return report;
}

void expect_clean(const FileReport& report) {
    // A failing ASSERT returns only from this function, which is why callers wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(report.opened);
    EXPECT_EQ(report.decode_errors, 0);
}

void expect_clean_with_video_and_audio(const FileReport& report) {
    ASSERT_NO_FATAL_FAILURE(expect_clean(report));
    ASSERT_TRUE(report.video() && report.audio());
}

int run_engine(const std::vector<std::string>& arguments) {
    const std::vector<const char*> argv = engine_test::argv_of("quillon", arguments);
    // The count passed leaves out the last element of argv.
    return engine_main(int(argv.size() - 1), argv.data());
}

int run_engine(const std::vector<std::string>& arguments, std::string* printed) {
    ::testing::internal::CaptureStderr();
    const int result = run_engine(arguments);
    *printed = ::testing::internal::GetCapturedStderr();
    return result;
}

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const std::vector<std::string>& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

mediagen::ClipSpec small_clip(double seconds) {
    mediagen::ClipSpec spec;
    spec.duration_seconds = seconds;
    spec.width = 160;
    spec.height = 120;
    return spec;
}

TempFolder::TempFolder() {
    std::random_device random;
    // A random number in the name keeps parallel tests out of each other's folders;
    // create_directories throws if the folder cannot be made.
    m_root = std::filesystem::temp_directory_path() / ("quillon-transcode-" + std::to_string(random()));
    std::filesystem::create_directories(m_root);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(m_root, ignored);
}

std::string TempFolder::clip(const std::string& name, const mediagen::ClipSpec& spec) const {
    const std::string file = path(name);
    std::string error;
    // EXPECT is not fatal, so the path is returned even when generation failed.
    EXPECT_TRUE(mediagen::make_clip(file, spec, &error)) << name << ": " << error;
    return file;
}

} // namespace transcode_test
