#include "damaged_sound.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <fstream>
#include <iterator>

bool ZeroSoundPackets(const std::string& source, const std::string& damaged, int kept_bytes) {
    std::ifstream in(source, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, source.c_str(), nullptr, nullptr) < 0) return false;
    AVPacket* packet = av_packet_alloc();
    int zeroed = 0;
    // A packet's payload is found by its first bytes: the containers split and wrap payloads their own way,
    // and a packet's position names where its container packet starts, not where its sound does.
    constexpr int marker_bytes = 16;
    while (packet && av_read_frame(raw, packet) >= 0) {
        if (raw->streams[packet->stream_index]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            packet->size >= marker_bytes) {
            const size_t at =
                bytes.find(std::string(reinterpret_cast<const char*>(packet->data), marker_bytes));
            if (at != std::string::npos) {
                const size_t end = std::min(bytes.size(), at + size_t(packet->size));
                std::fill(bytes.begin() + std::ptrdiff_t(std::min(end, at + size_t(kept_bytes))),
                          bytes.begin() + std::ptrdiff_t(end), '\0');
                ++zeroed;
            }
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avformat_close_input(&raw);
    std::ofstream(damaged, std::ios::binary) << bytes;
    return zeroed > 0;
}
