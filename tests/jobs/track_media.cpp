/*
 * Test helpers that read written media back through libavformat and libavcodec: decoded luma
 * planes for comparing the lower third of pictures, subtitle sample times, chapters, the number of
 * audio streams and the tone of one chosen audio stream. FilmSpec describes a matching generated
 * source, three sound tracks at distinct frequencies plus three chapters, so a test can tell which
 * sound survived by its tone. Each reader opens the file on its own and returns an empty or zero
 * result when opening, finding a stream or setting up a decoder fails.
 */
#include "track_media.h"

#include "engine/ffmpeg_ptr.h"
#include "tools/decoded_clip.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Returns null when the file cannot be opened or probed; the raw context is wrapped before
// probing, so a failed probe still frees it.
InputContextPtr Open(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return {};
    InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return {};
    return input;
}

// Sets up the decoder from the stream's parameters and copies the packet time base so frame
// timestamps stay in stream units; any failed step returns null.
CodecContextPtr OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) return {};
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0) return {};
    return decoder;
}

} // namespace

// Tones are 440, 660 and 880 Hz for eng, ger and fre, with eng as the default; the last chapter
// runs from 3 to `seconds`, so it only has a length when `seconds` is above 3.
mediagen::TrackClipSpec FilmSpec(double seconds, std::vector<mediagen::SubtitleTrack> subtitles) {
    mediagen::TrackClipSpec spec;
    spec.duration_seconds = seconds;
    spec.sounds = {{"eng", 440, true}, {"ger", 660, false}, {"fre", 880, false}};
    spec.subtitles = std::move(subtitles);
    spec.chapters = {{0, 1.5, "One"}, {1.5, 3, "Two"}, {3, seconds, "Three"}};
    return spec;
}

// Decodes every picture of the best video stream and copies plane 0 row by row, because linesize
// can be larger than the width; times come from best_effort_timestamp converted to seconds.
std::vector<LumaPicture> ReadLuma(const std::string& path) {
    std::vector<LumaPicture> pictures;
    InputContextPtr input = Open(path);
    if (!input) return pictures;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return pictures;
    const AVStream* stream = input->streams[index];
    CodecContextPtr decoder = OpenDecoder(stream);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!decoder || !packet || !frame) return pictures;
    // Drains every frame the decoder has ready; it is called after each packet and once more after
    // the flush.
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            LumaPicture picture;
            picture.time_seconds = double(frame->best_effort_timestamp) * av_q2d(stream->time_base);
            picture.width = frame->width;
            picture.height = frame->height;
            picture.luma.resize(size_t(frame->width) * size_t(frame->height));
            for (int y = 0; y < frame->height; ++y)
                std::copy_n(frame->data[0] + ptrdiff_t(y) * frame->linesize[0], frame->width,
                            picture.luma.begin() + ptrdiff_t(y) * frame->width);
            pictures.push_back(std::move(picture));
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) receive();
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder, so pictures it was still holding are returned too.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return pictures;
}

// Mean absolute luma difference over the bottom third of rows; for height 240 that is rows 160 to
// 239. Returns -1 when the sizes differ or the pictures are empty.
double LowerThirdDifference(const LumaPicture& a, const LumaPicture& b) {
    if (a.width != b.width || a.height != b.height || a.luma.empty()) return -1;
    double sum = 0;
    size_t count = 0;
    for (int y = a.height * 2 / 3; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x, ++count)
            sum += std::abs(int(a.luma[size_t(y) * size_t(a.width) + size_t(x)]) -
                            int(b.luma[size_t(y) * size_t(b.width) + size_t(x)]));
    return count ? sum / double(count) : -1;
}

// Returns the picture on screen at `seconds`: the latest one whose time is not after it, within
// 1e-6, whatever the vector order; null before the first picture.
const LumaPicture* PictureAt(const std::vector<LumaPicture>& pictures, double seconds) {
    const LumaPicture* shown = nullptr;
    for (const LumaPicture& picture : pictures)
        if (picture.time_seconds <= seconds + 1e-6 && (!shown || picture.time_seconds > shown->time_seconds))
            shown = &picture;
    return shown;
}

// Collects the codec name, the language tag and the start and end time of each non-empty sample of
// the best subtitle stream.
SubtitleReading ReadSubtitles(const std::string& path) {
    SubtitleReading reading;
    InputContextPtr input = Open(path);
    if (!input) return reading;
    const int index = av_find_best_stream(input.get(), AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (index < 0) return reading;
    const AVStream* stream = input->streams[index];
    reading.codec = avcodec_get_name(stream->codecpar->codec_id);
    if (const AVDictionaryEntry* language = av_dict_get(stream->metadata, "language", nullptr, 0))
        reading.language = language->value;
    PacketPtr packet(av_packet_alloc());
    while (packet && av_read_frame(input.get(), packet.get()) >= 0) {
        // MP4 text tracks fill the gaps with empty samples (two bytes of length).
        if (packet->stream_index == index && packet->size > 2) {
            const double start = double(packet->pts) * av_q2d(stream->time_base);
            reading.samples.push_back({start, start + double(packet->duration) * av_q2d(stream->time_base)});
        }
        av_packet_unref(packet.get());
    }
    return reading;
}

// Each chapter's start and end are converted with that chapter's own time base; a missing title
// becomes empty.
std::vector<ChapterReading> ReadChapters(const std::string& path) {
    std::vector<ChapterReading> chapters;
    InputContextPtr input = Open(path);
    if (!input) return chapters;
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* chapter = input->chapters[i];
        const AVDictionaryEntry* title = av_dict_get(chapter->metadata, "title", nullptr, 0);
        chapters.push_back({double(chapter->start) * av_q2d(chapter->time_base),
                            double(chapter->end) * av_q2d(chapter->time_base), title ? title->value : ""});
    }
    return chapters;
}

// Counts audio streams; a file that cannot be opened gives 0.
int SoundCount(const std::string& path) {
    InputContextPtr input = Open(path);
    int count = 0;
    for (unsigned i = 0; input && i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++count;
    return count;
}

// `which` counts audio streams only, from 0, so 1 means the second audio stream whatever its
// absolute index; 0 is returned when that stream is missing or cannot be decoded.
double ToneOfSound(const std::string& path, int which) {
    InputContextPtr input = Open(path);
    if (!input) return 0;
    int index = -1;
    for (unsigned i = 0, seen = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && int(seen++) == which) index = int(i);
    if (index < 0) return 0;
    CodecContextPtr decoder = OpenDecoder(input->streams[index]);
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!decoder || !packet || !frame) return 0;
    std::vector<float> samples;
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            for (int i = 0; i < frame->nb_samples; ++i) {
                // Only the first channel is taken: planar formats read plane 0 directly,
                // interleaved S16 steps by the channel count, and 16-bit values are scaled by
                // 1/32768 into about -1..1. Other sample formats add nothing.
                if (frame->format == AV_SAMPLE_FMT_FLTP)
                    samples.push_back(reinterpret_cast<const float*>(frame->data[0])[i]);
                else if (frame->format == AV_SAMPLE_FMT_S16)
                    samples.push_back(float(reinterpret_cast<const int16_t*>(frame->data[0])[i * frame->ch_layout.nb_channels]) / 32768.0f);
                else if (frame->format == AV_SAMPLE_FMT_S16P)
                    samples.push_back(float(reinterpret_cast<const int16_t*>(frame->data[0])[i]) / 32768.0f);
            }
        }
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0) receive();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    // The tone is estimated over windows of a tenth of a second of samples, e.g. 4800 samples at
    // 48 kHz.
    return tone_frequency(samples, decoder->sample_rate, size_t(decoder->sample_rate / 10));
}
