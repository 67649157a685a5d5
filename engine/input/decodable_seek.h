// Seeking a source so that decoding from there gives the picture at a time exactly, whatever the container
// and however far apart its key frames lie: shared by the engine's trims and the preview.
#pragma once

#include "engine/ffmpeg_ptr.h"

#include <cstdint>
#include <vector>

struct DecodableSeek {
    int64_t target_us = 0;   // the container's clock: the first moment that must decode exactly
    int64_t lead_us = 0;     // the other streams are read from at least this much before the target
    int video_stream = -1;   // the picture stream whose key frame must come at or before the target
    std::vector<int> others; // streams (sound) whose packets must start at or before the target
};

enum class SeekLanding {
    before_target, // reading on from the packets handed back decodes the target exactly
    at_head,       // no seek reached a decodable point: reading starts at the beginning of the source
    failed,        // the source cannot be positioned at all; where reading goes on is the library's
};

// Positions `input` for `seek`. The packets read while checking the landing are handed back in `read_ahead`
// (file order), for the caller to take before reading on. Picture packets that lie before the last key frame
// at or before the target are left out: nothing at or after the target needs them, so they are never
// decoded. Packets of streams that are neither the picture nor `others` are left out too.
SeekLanding seek_decodable(AVFormatContext* input, const DecodableSeek& seek, std::vector<PacketPtr>& read_ahead);
