/*
 * Opens the file, checks that the chosen stream is a subtitle stream, opens a decoder for it and
 * reads packets in file order with every other stream discarded. Each packet of that stream with a
 * timestamp is decoded, and its event times are the packet's time plus the event's display
 * offsets, in microseconds. Each event is handed to `take` with the decoder until `take` returns
 * false or reading ends. The decoded subtitle is freed once `take` returns, so `take` must copy
 * whatever it keeps.
 */
#include "engine/picture/subtitle_stream.h"

#include "engine/ffmpeg_ptr.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <climits>

namespace {

// Frees the decoded subtitle at the end of each loop pass, also when `take` stops the loop.
struct SubtitleFree {
    AVSubtitle* sub;
    ~SubtitleFree() { avsubtitle_free(sub); }
};

} // namespace

bool read_subtitle_stream(const std::string& path, int stream_index,
                          const std::function<bool(const SubtitleEvent&, const AVCodecContext&)>& take,
                          std::string* error) {
    const auto fail = [error](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0)
        return fail("the subtitle file cannot be read");
    InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0 || stream_index < 0 ||
        stream_index >= int(input->nb_streams) ||
        input->streams[stream_index]->codecpar->codec_type != AVMEDIA_TYPE_SUBTITLE)
        return fail("the file holds no such subtitle track");
    AVStream* stream = input->streams[stream_index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecContextPtr decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0)
        return fail("the subtitles' format cannot be decoded");
    // Set before avcodec_open2 so that the opened decoder has the stream's time base.
    decoder->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return fail("the subtitles' format cannot be decoded");
    // The demuxer then skips packets of the other streams.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (int(i) != stream_index) input->streams[i]->discard = AVDISCARD_ALL;

    PacketPtr packet(av_packet_alloc());
    if (!packet) return fail("out of memory");
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index != stream_index || packet->pts == AV_NOPTS_VALUE) {
            av_packet_unref(packet.get());
            continue;
        }
        AVSubtitle sub{};
        int got = 0;
        const int decoded = avcodec_decode_subtitle2(decoder.get(), &sub, &got, packet.get());
        // Read before the unref below, which resets the packet's fields.
        const int64_t packet_us = av_rescale_q(packet->pts, stream->time_base, AV_TIME_BASE_Q);
        const int64_t packet_length_us =
            packet->duration > 0 ? av_rescale_q(packet->duration, stream->time_base, AV_TIME_BASE_Q) : 0;
        av_packet_unref(packet.get());
        if (decoded < 0 || !got) continue; // a damaged packet shows nothing; the next may
        SubtitleFree owner{&sub};
        SubtitleEvent event{sub};
        // Example: pts 90000 at 1/90000 is 1,000,000 µs; a start offset of 500 ms gives 1,500,000
        // µs, and an end offset of 3000 ms gives 4,000,000 µs.
        event.start_us = packet_us + int64_t(sub.start_display_time) * 1000;
        // An end of UINT32_MAX, or one not after the start, falls back to the packet's duration.
        if (sub.end_display_time > sub.start_display_time && sub.end_display_time != UINT32_MAX)
            event.end_us = packet_us + int64_t(sub.end_display_time) * 1000;
        else if (packet_length_us > 0)
            event.end_us = packet_us + packet_length_us;
        else
            event.end_us = INT64_MAX; // until the next event
        if (!take(event, *decoder)) break;
    }
    // True even when reading stops early or `take` ends it.
    return true;
}
