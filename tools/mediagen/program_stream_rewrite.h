// Changes to a finished MPEG program stream (MPEG-1 system or MPEG-2 program stream) that no muxer makes on
// purpose: the damaged time stamps of other producers' recordings.
#pragma once

#include <cstdint>
#include <string>

namespace mediagen {

// Moves the time stamps of the `picture`-th video picture (counting from 0 in stored order) in the 90 kHz
// clock, wrapping at 33 bits like the clock itself: its presentation time by `pts_ticks` and its decoding
// time by `dts_ticks`. A picture stored with one time stamp only has its presentation time moved by
// `dts_ticks`, since a demuxer takes that as both, and cannot have them moved apart. Returns false with a
// reason in *error when the file has no such picture, or cannot be read or rewritten.
bool program_stream_move_picture_times(const std::string& path, int picture, int64_t pts_ticks,
                                       int64_t dts_ticks, std::string* error);

} // namespace mediagen
