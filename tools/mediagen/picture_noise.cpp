#include "tools/mediagen/picture_noise.h"

#include <algorithm>
#include <cstdint>

namespace mediagen {

void add_picture_noise(AVFrame* frame, int index) {
    // A small linear congruential generator seeded by the index: the same clip is written byte for byte.
    uint32_t state = 2166136261u ^ uint32_t(index) * 16777619u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return int(state >> 24); // 0..255
    };
    for (int plane = 0; plane < 3; ++plane) {
        const int width = plane == 0 ? frame->width : (frame->width + 1) / 2;
        const int height = plane == 0 ? frame->height : (frame->height + 1) / 2;
        for (int y = height / 2; y < height; ++y) {
            uint8_t* row = frame->data[plane] + static_cast<long long>(y) * frame->linesize[plane];
            for (int x = 0; x < width; ++x)
                row[x] = uint8_t(std::clamp(int(row[x]) + (next() - 128) / 2, 16, 235));
        }
    }
}

} // namespace mediagen
