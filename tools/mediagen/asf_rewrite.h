// Changes to a finished ASF file that libavformat's muxer does not offer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

// Declares `bit_rates[i]` (bits a second) for the i-th stream in the file's header, in a stream bit rate
// properties object and in each stream's extended stream properties, as multi-bit-rate files do so that a
// player can choose among renditions. Returns
// false with a reason in *error when the file is not ASF or cannot be rewritten.
bool asf_declare_bit_rates(const std::string& path, const std::vector<int64_t>& bit_rates,
                           std::string* error);

} // namespace mediagen
