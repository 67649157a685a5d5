// Test helper: opens a clip with libavformat and decodes all of it, keeping what the generator tests check.
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
#include <libavutil/avutil.h>
#include <libavutil/rational.h>
}

#include <optional>
#include <string>
#include <vector>

struct DecodedVideo {
    AVCodecID codec = AV_CODEC_ID_NONE;
    uint32_t codec_tag = 0;
    int width = 0, height = 0;
    AVRational time_base{0, 1};
    AVRational avg_frame_rate{0, 1};
    std::vector<double> times_seconds; // each decoded picture's time stamp, in decoding output order
    std::vector<int> indexes;          // the frame index read from each picture
};

struct DecodedAudio {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int sample_rate = 0, channels = 0;
    std::optional<double> start_seconds;    // the stream's start as the container states it
    std::optional<double> duration_seconds; // the stream's duration as the container states it
    double first_time_seconds = 0;          // the time stamp of the first decoded samples
    std::vector<float> first_channel;       // every decoded sample of the first channel
};

struct DecodedClip {
    std::string format_name;
    unsigned stream_count = 0;
    std::optional<double> start_seconds, duration_seconds; // as the container states them, when it does
    std::optional<DecodedVideo> video;
    std::optional<DecodedAudio> audio;
};

// Decodes the clip at `path`; with a non-zero `scale_width`, pictures are scaled to that size before the
// index is read. Returns an empty optional and fills *error when the clip cannot be opened or decoded.
std::optional<DecodedClip> decode_clip(const std::string& path, std::string* error, int scale_width = 0,
                                       int scale_height = 0);

// The frequency of a tone from its zero crossings, skipping `skip` samples at each end.
double tone_frequency(const std::vector<float>& samples, int sample_rate, size_t skip);

// One packet as the demuxer hands it out, times in its stream's time base.
struct DemuxedPacket {
    int64_t pts = 0, dts = 0; // AV_NOPTS_VALUE when the container gives none
    int size = 0;
    int flags = 0;              // AV_PKT_FLAG_*
    bool skips_samples = false; // carries AV_PKT_DATA_SKIP_SAMPLES
};

struct DemuxedStream {
    AVMediaType type = AVMEDIA_TYPE_UNKNOWN;
    AVCodecID codec = AV_CODEC_ID_NONE;
    AVRational time_base{0, 1};
    int64_t start_time = 0; // AV_NOPTS_VALUE when unknown
    int64_t bit_rate = 0;   // as the container declares it
    int index_entries = 0;  // the seek index the container's own index gave, before any packet was read
    std::vector<DemuxedPacket> packets;
};

// Every stream of the clip at `path` with every packet the demuxer reads from it. Empty with *error set when
// the clip cannot be opened.
std::optional<std::vector<DemuxedStream>> demux_clip(const std::string& path, std::string* error);
