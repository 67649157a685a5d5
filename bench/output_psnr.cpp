/*
 * Measures how closely an encoded output matches a generated source clip over a time range, as
 * PSNR figures and frame offsets. The output is opened first, because its picture size (or an
 * inner area of it) and its 4:2:0 layout fix what is compared. The source pictures from a second
 * before the range to a second after it are decoded and scaled to that size. Each keeps the
 * generator's frame index read from its luma, and they are sorted by time. Each output picture is
 * then scored against the source picture on show at its moment, and against the source picture
 * whose index it carries. Comparing the two indices gives the early or late offsets collected in
 * `PsnrReport`.
 */
#include "bench/output_psnr.h"

#include "engine/ffmpeg_ptr.h"
#include "tools/mediagen/mediagen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <utility>
#include <vector>

namespace {

// The video stream of a file, opened for decoding; `error` says why not when it is not empty.
struct VideoReader {
    // `stream` points into `format`, so it stays valid only while `format` lives. A non-empty
    // `error` means `codec` must not be used.
    InputContextPtr format;
    CodecContextPtr codec;
    AVStream* stream = nullptr;
    std::string error;
};

VideoReader OpenVideo(const std::string& path) {
    VideoReader reader;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
        reader.error = "cannot open " + path;
        return reader;
    }
    reader.format.reset(raw);
    // A failed stream probe is reported the same way as a file with no video stream.
    const int index = avformat_find_stream_info(raw, nullptr) < 0
                          ? -1
                          : av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) {
        reader.error = "no video stream in " + path;
        return reader;
    }
    reader.stream = raw->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(reader.stream->codecpar->codec_id);
    if (decoder) reader.codec.reset(avcodec_alloc_context3(decoder));
    if (!reader.codec || avcodec_parameters_to_context(reader.codec.get(), reader.stream->codecpar) < 0 ||
        avcodec_open2(reader.codec.get(), decoder, nullptr) < 0)
        reader.error = "cannot open the video decoder of " + path;
    return reader;
}

// Hands every picture of the reader's stream to `take` with its presentation time in seconds, the decoder's
// delayed pictures included. false when a picture cannot be decoded, has no time, or `take` refuses it.
bool DecodeAll(VideoReader& reader, const std::function<bool(const AVFrame&, double)>& take) {
    // Each failure returns false at once, so a partial decode never reports success.
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!packet || !frame) return false;
    // Converts stream ticks to seconds; for example, stamp 180000 at 1/90000 is 2.0 s.
    const double tick = av_q2d(reader.stream->time_base);
    // A decoder asking for more input or reaching its end is a normal stop. A picture without a
    // timestamp fails like a refusal from `take`.
    const auto drain = [&]() {
        while (true) {
            const int result = avcodec_receive_frame(reader.codec.get(), frame.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) return false;
            const int64_t stamp = frame->best_effort_timestamp;
            const bool taken = stamp != AV_NOPTS_VALUE && take(*frame, double(stamp) * tick);
            // The frame is unreferenced before a possible early return, so it never keeps a
            // picture.
            av_frame_unref(frame.get());
            if (!taken) return false;
        }
    };
    while (av_read_frame(reader.format.get(), packet.get()) >= 0) {
        // Packets of other streams count as sent and are only unreferenced.
        const bool ours = packet->stream_index == reader.stream->index;
        const bool sent = !ours || avcodec_send_packet(reader.codec.get(), packet.get()) >= 0;
        av_packet_unref(packet.get());
        if (!sent || !drain()) return false;
    }
    // A null packet puts the decoder into draining, and the final drain ends when it reports EOF.
    avcodec_send_packet(reader.codec.get(), nullptr);
    return drain();
}

// Returns an empty pointer when the frame or its buffers cannot be allocated.
FramePtr NewPicture(int width, int height) {
    FramePtr picture(av_frame_alloc());
    if (!picture) return picture;
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0) picture.reset();
    return picture;
}

struct SourcePicture {
    double seconds = 0; // from the source's start
    int index = -1;     // the generator's frame index; -1 unreadable
    FramePtr picture;   // at the output's size
};

// Uses strides, so padded rows and offset views into larger pictures both work. Each term is at
// most 255² = 65025, so it fits in an int.
uint64_t SquaredError(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride, int width, int height) {
    uint64_t sum = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int difference = int(a[y * a_stride + x]) - int(b[y * b_stride + x]);
            sum += uint64_t(difference * difference);
        }
    return sum;
}

// Zero error (identical pictures) gives infinity; so does a NaN, because the test is written as a
// negation. For example, 76800 luma samples with an error sum of 76800 (a mean of 1) give
// 10·log10(65025) ≈ 48.13 dB.
double Psnr(double squared_error, double samples) {
    if (!(squared_error > 0)) return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 * samples / squared_error);
}

// Squared errors of 4:2:0 pictures summed over a run of them.
struct ErrorSum {
    double luma = 0, all = 0, luma_samples = 0, all_samples = 0;

    void Add(const AVFrame& a, const AVFrame& b) {
        for (int plane = 0; plane < 3; ++plane) {
            // Chroma planes are half size, rounded up, so a width of 321 gives 161.
            const int w = plane ? AV_CEIL_RSHIFT(a.width, 1) : a.width;
            const int h = plane ? AV_CEIL_RSHIFT(a.height, 1) : a.height;
            const double error = double(
                SquaredError(a.data[plane], a.linesize[plane], b.data[plane], b.linesize[plane], w, h));
            all += error;
            all_samples += double(w) * h;
            if (plane == 0) {
                luma += error;
                luma_samples += double(w) * h;
            }
        }
    }
    double PsnrY() const { return Psnr(luma, luma_samples); }
    double PsnrYuv() const { return Psnr(all, all_samples); }
};

PsnrReport Failure(std::string error) {
    PsnrReport report;
    report.error = std::move(error);
    return report;
}

} // namespace

PsnrReport MeasurePsnr(const std::string& source_path, double begin_seconds, double end_seconds,
                       const std::string& output_path, const PictureArea* inner) {
    VideoReader output = OpenVideo(output_path);
    if (!output.error.empty()) return Failure(output.error);
    const int frame_width = output.codec->width, frame_height = output.codec->height;
    const int width = inner ? inner->width : frame_width, height = inner ? inner->height : frame_height;
    // The compared area has to lie wholly inside the output's pictures and be non-empty.
    if (inner && (inner->left < 0 || inner->top < 0 || inner->left + width > frame_width ||
                  inner->top + height > frame_height || width <= 0 || height <= 0))
        return Failure("the compared area lies outside the pictures of " + output_path);
    if (output.codec->pix_fmt != AV_PIX_FMT_YUV420P && output.codec->pix_fmt != AV_PIX_FMT_YUVJ420P)
        return Failure("the pictures of " + output_path + " are not 4:2:0");

    VideoReader source = OpenVideo(source_path);
    if (!source.error.empty()) return Failure(source.error);
    // `start_time` is in AV_TIME_BASE units, so times are shifted to count from the source's first
    // moment.
    const int64_t start = source.format->start_time;
    const double source_start = start == AV_NOPTS_VALUE ? 0 : double(start) / AV_TIME_BASE;

    // A second either side of the range keeps the picture on show at the range's first moment and the
    // pictures an output may show early or late.
    constexpr double margin_seconds = 1.0;
    std::vector<SourcePicture> pictures;
    SwsPtr scaler;
    const bool decoded = DecodeAll(source, [&](const AVFrame& frame, double seconds) {
        seconds -= source_start;
        // Returning true skips a picture outside the window without ending the decode.
        if (seconds < begin_seconds - margin_seconds || seconds > end_seconds + margin_seconds) return true;
        // The scaler is built from the first kept picture's size and format.
        if (!scaler)
            scaler.reset(sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), width, height,
                                        AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr));
        FramePtr picture = NewPicture(width, height);
        if (!scaler || !picture) return false;
        sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, picture->data,
                  picture->linesize);
        const int index = mediagen::read_frame_index(picture->data[0], picture->linesize[0], width, height);
        pictures.push_back({seconds, index, std::move(picture)});
        return true;
    });
    if (!decoded || pictures.empty()) return Failure("cannot decode the pictures of " + source_path);
    // `upper_bound` below needs the pictures in time order.
    std::sort(pictures.begin(), pictures.end(),
              [](const SourcePicture& a, const SourcePicture& b) { return a.seconds < b.seconds; });
    // `emplace` keeps the first, and so the earliest, picture for each index.
    std::map<int, const AVFrame*> by_index;
    for (const SourcePicture& p : pictures)
        if (p.index >= 0) by_index.emplace(p.index, p.picture.get());

    PsnrReport report;
    ErrorSum on_show, same_picture;
    int offset_frames = 0;
    long long offset_sum = 0;
    const bool compared = DecodeAll(output, [&](const AVFrame& whole, double seconds) {
        // A change of picture size partway through the output ends the comparison as a failure.
        if (whole.width != frame_width || whole.height != frame_height) return false;
        // A view of the compared area: the planes shifted, nothing copied.
        AVFrame frame = whole;
        if (inner) {
            for (int plane = 0; plane < 3; ++plane) {
                // Chroma offsets are halved. A left of 11 and a top of 6 move the chroma planes by
                // 5 columns and 3 rows.
                const int shift = plane ? 1 : 0;
                frame.data[plane] +=
                    ptrdiff_t(inner->top >> shift) * frame.linesize[plane] + (inner->left >> shift);
            }
            frame.width = width;
            frame.height = height;
        }
        ++report.frames;
        // A millisecond of slack for times that went through coarser time bases.
        const double shown_at = begin_seconds + seconds + 0.001;
        // The picture on show is the last one at or before `shown_at`. With source pictures at
        // 1.00, 1.04 and 1.08 and `shown_at` at 1.041, it is the one at 1.04. An output picture
        // earlier than all of them is compared with the first.
        auto after = std::upper_bound(pictures.begin(), pictures.end(), shown_at,
                                      [](double at, const SourcePicture& p) { return at < p.seconds; });
        const SourcePicture& shown = *(after == pictures.begin() ? after : after - 1);
        on_show.Add(frame, *shown.picture);

        const int index = mediagen::read_frame_index(frame.data[0], frame.linesize[0], width, height);
        const auto made_from = by_index.find(index);
        // A picture with no readable or matching index counts only toward the on-show scores.
        if (index < 0 || made_from == by_index.end()) return true;
        same_picture.Add(frame, *made_from->second);
        ++report.same_picture_frames;
        if (shown.index < 0) return true;
        // A positive offset means the output shows a later picture than the source at that moment.
        // Output index 12 while the source shows 10 gives +2.
        const int offset = index - shown.index;
        report.on_time_frames += offset == 0;
        // The first offset sets both the minimum and the maximum.
        report.offset_min = offset_frames ? std::min(report.offset_min, offset) : offset;
        report.offset_max = offset_frames ? std::max(report.offset_max, offset) : offset;
        offset_sum += offset;
        ++offset_frames;
        return true;
    });
    if (!compared || report.frames == 0) return Failure("cannot decode the pictures of " + output_path);
    report.psnr_y = on_show.PsnrY();
    report.psnr_yuv = on_show.PsnrYuv();
    report.same_picture_psnr_y = same_picture.PsnrY();
    report.same_picture_psnr_yuv = same_picture.PsnrYuv();
    // The mean is 0 when no picture gave an offset.
    report.offset_mean = offset_frames ? double(offset_sum) / offset_frames : 0;
    report.ok = true;
    return report;
}
