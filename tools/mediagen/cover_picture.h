// A still picture for the generator's cover art and image attachments: the generator's own picture (frame
// index 0) as a PNG file's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mediagen {

// Fills *png with a width x height PNG image of frame 0. Returns false with a reason in *error on failure.
bool encode_cover_picture(int width, int height, std::vector<uint8_t>* png, std::string* error);

} // namespace mediagen
