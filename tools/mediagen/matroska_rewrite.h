// Changes to a finished Matroska file that libavformat's muxer refuses to make: a damaged recording's stray
// time stamps, which run backwards after them.
#pragma once

#include <string>

namespace mediagen {

// Stamps `count` blocks of track `track_number` (Matroska's numbering, from 1), from its `first`-th block on
// (counting from 0), at `seconds` instead of their own times. Each block's time is kept relative to its
// cluster in a signed 16-bit millisecond field, so the new time must lie within 32.7 s of the cluster's.
// Returns false with a reason in *error when the file has no such blocks, or cannot be read or rewritten.
bool matroska_move_block_times(const std::string& path, int track_number, int first, int count,
                               double seconds, std::string* error);

} // namespace mediagen
