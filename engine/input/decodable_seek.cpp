#include "engine/input/decodable_seek.h"
#include "engine/input/source_span.h"

#include <algorithm>
#include <array>

namespace {

// Earlier and earlier starts, after the caller's lead: a key frame can lie seconds before its pictures in
// a broadcast stream, and a coarse index lands anywhere before the point asked.
constexpr std::array<int64_t, 6> extra_margins_us{0, 1000000, 3000000, 10000000, 30000000, 120000000};
// How far past the target the check reads before it takes a stream without a packet there as having none.
constexpr int64_t settle_window_us = 5000000;
constexpr int max_checked_packets = 200000;

int64_t to_us(int64_t ts, AVRational tb) {
    return av_rescale_q(ts, tb, AV_TIME_BASE_Q);
}

int64_t packet_time_us(const AVFormatContext* input, const AVPacket* packet) {
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    return ts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : to_us(ts, input->streams[packet->stream_index]->time_base);
}

struct Check {
    bool decodable = false;
    size_t key_frame_entry = 0; // in the read-ahead: the last key frame at or before the target
};

// Reads from where the seek landed until it is known whether the picture at the target decodes from there
// and whether the other streams start before it. Every packet of a wanted stream goes into `read_ahead`.
Check read_and_check(AVFormatContext* input, const DecodableSeek& seek, std::vector<PacketPtr>& read_ahead) {
    Check check;
    const bool has_video = seek.video_stream >= 0;
    bool key_frame_seen = false, video_past_target = !has_video;
    std::vector<int> undecided = seek.others;
    bool others_before = true;
    PacketPtr packet(av_packet_alloc());
    if (!packet) return check;
    for (int read = 0; read < max_checked_packets; ++read) {
        if (av_read_frame(input, packet.get()) < 0) break;
        const int index = packet->stream_index;
        const bool wanted = index == seek.video_stream ||
                            std::find(seek.others.begin(), seek.others.end(), index) != seek.others.end();
        const int64_t at = packet_time_us(input, packet.get());
        if (!wanted) {
            av_packet_unref(packet.get());
            continue;
        }
        if (index == seek.video_stream) {
            const bool key = packet->flags & AV_PKT_FLAG_KEY;
            if (key && at != AV_NOPTS_VALUE && !video_past_target) {
                if (!key_frame_seen && at > seek.target_us) return check; // the first key frame is too late
                if (at <= seek.target_us) {
                    key_frame_seen = true;
                    check.key_frame_entry = read_ahead.size();
                }
            }
            // A picture decoded at or after the target can only follow a key frame at or before it once
            // the decoding times have passed the target.
            const int64_t dts = packet->dts != AV_NOPTS_VALUE
                                    ? to_us(packet->dts, input->streams[index]->time_base)
                                    : at;
            if (dts != AV_NOPTS_VALUE && dts > seek.target_us) video_past_target = true;
        } else if (at != AV_NOPTS_VALUE) {
            const auto found = std::find(undecided.begin(), undecided.end(), index);
            if (found != undecided.end()) {
                others_before = others_before && at <= seek.target_us;
                undecided.erase(found);
            }
        }
        read_ahead.emplace_back(av_packet_alloc());
        if (!read_ahead.back()) return check;
        av_packet_move_ref(read_ahead.back().get(), packet.get());
        if (!others_before) return check;
        // A stream with nothing near the target (sound that ended earlier) has nothing to start with.
        const bool settled = at != AV_NOPTS_VALUE && at > seek.target_us + settle_window_us;
        if (video_past_target && (undecided.empty() || settled)) break;
        if (settled && !key_frame_seen) return check;
    }
    check.decodable = others_before && (!has_video || key_frame_seen);
    return check;
}

// Drops the picture packets before the chosen key frame: what decodes from them lies before the target.
void drop_undecodable_lead(std::vector<PacketPtr>& read_ahead, int video_stream, size_t key_frame_entry) {
    std::vector<PacketPtr> kept;
    kept.reserve(read_ahead.size());
    for (size_t i = 0; i < read_ahead.size(); ++i)
        if (read_ahead[i]->stream_index != video_stream || i >= key_frame_entry)
            kept.push_back(std::move(read_ahead[i]));
    read_ahead.swap(kept);
}

bool seek_to(AVFormatContext* input, int64_t at_us) {
    if (av_seek_frame(input, -1, at_us, AVSEEK_FLAG_BACKWARD) >= 0) return true;
    // A container without a usable time index is positioned by its bytes, in proportion to its length.
    if (input->iformat->flags & AVFMT_NO_BYTE_SEEK || !input->pb) return false;
    const int64_t size = avio_size(input->pb);
    const int64_t start = content_start_us(input), end = content_end_us(input);
    if (size <= 0 || start == AV_NOPTS_VALUE || end == AV_NOPTS_VALUE || end <= start) return false;
    const int64_t position = av_rescale(std::max<int64_t>(at_us - start, 0), size, end - start);
    return av_seek_frame(input, -1, position, AVSEEK_FLAG_BYTE) >= 0;
}

// Whether reading from here starts at the head: the first timestamped packet of the picture (else of a wanted
// stream) is that stream's first. The packets read go to `read_ahead`.
bool landed_at_head(AVFormatContext* input, const DecodableSeek& seek, std::vector<PacketPtr>& read_ahead) {
    const int64_t start = content_start_us(input);
    PacketPtr packet(av_packet_alloc());
    if (!packet) return false;
    for (int read = 0; read < max_checked_packets; ++read) {
        if (av_read_frame(input, packet.get()) < 0) return true; // nothing later to miss
        const int index = packet->stream_index;
        const bool video = index == seek.video_stream;
        const bool wanted = video || std::find(seek.others.begin(), seek.others.end(), index) != seek.others.end();
        const int64_t at = packet_time_us(input, packet.get());
        if (!wanted) {
            av_packet_unref(packet.get());
            continue;
        }
        read_ahead.emplace_back(av_packet_alloc());
        if (!read_ahead.back()) return false;
        av_packet_move_ref(read_ahead.back().get(), packet.get());
        if (at != AV_NOPTS_VALUE && (video || seek.video_stream < 0)) {
            // The stream's own first packet, within the rounding of the container's clock.
            const AVStream* stream = input->streams[index];
            const int64_t first =
                stream->start_time != AV_NOPTS_VALUE ? to_us(stream->start_time, stream->time_base) : start;
            return first == AV_NOPTS_VALUE || at <= first + 1000;
        }
    }
    return false;
}

SeekLanding seek_head(AVFormatContext* input, const DecodableSeek& seek, std::vector<PacketPtr>& read_ahead) {
    // The first byte is the head in every container that can be positioned by bytes; some demuxers' time
    // seeks never land before their second key frame.
    read_ahead.clear();
    if (!(input->iformat->flags & AVFMT_NO_BYTE_SEEK) && av_seek_frame(input, -1, 0, AVSEEK_FLAG_BYTE) >= 0 &&
        landed_at_head(input, seek, read_ahead))
        return SeekLanding::at_head;
    read_ahead.clear();
    const int64_t head = input->start_time != AV_NOPTS_VALUE ? input->start_time : 0;
    if (av_seek_frame(input, -1, head, AVSEEK_FLAG_BACKWARD) >= 0) return SeekLanding::at_head;
    return SeekLanding::failed;
}

} // namespace

SeekLanding seek_decodable(AVFormatContext* input, const DecodableSeek& seek, std::vector<PacketPtr>& read_ahead) {
    const int64_t start = content_start_us(input);
    const int64_t head = start != AV_NOPTS_VALUE ? start : 0;
    for (const int64_t extra : extra_margins_us) {
        const int64_t at = seek.target_us - seek.lead_us - extra;
        if (at <= head) break;
        read_ahead.clear();
        if (!seek_to(input, at)) continue;
        const Check check = read_and_check(input, seek, read_ahead);
        if (!check.decodable) continue;
        if (seek.video_stream >= 0) drop_undecodable_lead(read_ahead, seek.video_stream, check.key_frame_entry);
        return SeekLanding::before_target;
    }
    return seek_head(input, seek, read_ahead);
}
