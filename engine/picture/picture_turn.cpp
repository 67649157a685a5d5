#include "engine/picture/picture_turn.h"

#include <cstdlib>
#include <utility>

PictureTurn picture_turn_of_matrix(const int32_t* matrix) {
    if (!matrix) return {};
    // The matrix maps a stored pixel (p, q) to (a p + c q, b p + d q) on the screen, with a, b, c, d its
    // first two entries of the first two rows. A quarter turn leaves either a and d or b and c at zero; only
    // the signs of the others matter.
    const int64_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
    const int64_t straight = std::llabs(a) + std::llabs(d), crossed = std::llabs(b) + std::llabs(c);
    PictureTurn turn;
    if (straight == 0 && crossed == 0) return turn;
    const int64_t tolerance = (straight + crossed) / 64; // a few per cent of rounding in the writer's numbers
    if (crossed <= tolerance) {
        if (a == 0 || d == 0) return {};
        turn.hflip = a < 0;
        turn.vflip = d < 0;
    } else if (straight <= tolerance) {
        if (b == 0 || c == 0) return {};
        // Screen x comes from the stored row (c q), screen y from the stored column (b p): a transpose,
        // mirrored where the sign says so.
        turn.transpose = true;
        turn.hflip = c < 0;
        turn.vflip = b < 0;
    }
    return turn;
}

PictureTurn picture_turn_of_stream(const AVStream* stream) {
    if (!stream) return {};
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(int32_t)) return {};
    return picture_turn_of_matrix(reinterpret_cast<const int32_t*>(data));
}

void turned_size(const PictureTurn& turn, int width, int height, int* shown_width, int* shown_height) {
    if (turn.transpose) std::swap(width, height);
    *shown_width = width;
    *shown_height = height;
}
