// The frame index is drawn as a strip of 16 large cells across the upper part of the picture: a white and a
// black guard cell, 12 index bits (most significant first), an even-parity cell and a closing black cell.
// Every position is a fraction of the picture size, so the strip can be read back after scaling, and the
// cells are wide and tall enough (11x40 pixels even at 176x144) that block coding at low rates keeps them.
#include "tools/mediagen/picture.h"

#include "tools/mediagen/mediagen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace mediagen {
namespace {

constexpr int cell_count = 16;
constexpr int data_bits = 12;
constexpr int parity_cell = 2 + data_bits;
constexpr uint8_t black = 16, white = 235, grey = 128;

// The strip, as fractions of the picture size.
constexpr double strip_left = 0.04, strip_right = 0.96;
constexpr double strip_top = 0.10, strip_bottom = 0.40;
// The quiet grey border around the strip keeps the moving background out of the outer cells.
constexpr double border_left = 0.01, border_right = 0.99, border_top = 0.05, border_bottom = 0.45;

std::array<bool, cell_count> cells_for(int index) {
    std::array<bool, cell_count> cells{};
    const int value = index & max_frame_index;
    cells[0] = true;
    cells[1] = false;
    int ones = 0;
    for (int bit = 0; bit < data_bits; ++bit) {
        const bool on = (value >> (data_bits - 1 - bit)) & 1;
        cells[2 + bit] = on;
        ones += on;
    }
    cells[parity_cell] = ones % 2 != 0;
    cells[cell_count - 1] = false;
    return cells;
}

int scaled(double fraction, int size) {
    return static_cast<int>(std::lround(fraction * size));
}

int cell_left(int cell, int width) {
    return scaled(strip_left + (strip_right - strip_left) * cell / cell_count, width);
}

} // namespace

void draw_picture(AVFrame* frame, int index) {
    draw_picture(frame, index, index);
}

void draw_picture(AVFrame* frame, int index, double motion) {
    const int w = frame->width, h = frame->height;
    uint8_t* luma = frame->data[0];
    const int ls = frame->linesize[0];

    // Background: diagonal stripes that drift every frame, and a bright bar sweeping across the lower half,
    // so that encoders see real motion.
    const int bar_width = std::max(2, w / 10);
    const int bar_x = static_cast<int>(std::llround(motion * std::max(1, w / 25)) % w);
    const long long stripe_shift = std::llround(motion * 3);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = luma + static_cast<long long>(y) * ls;
        for (int x = 0; x < w; ++x) {
            int value = 48 + static_cast<int>((x + y + stripe_shift) % 64) * 2;
            if (y >= h / 2) {
                const int dx = (x - bar_x + w) % w;
                if (dx < bar_width) value = 220;
            }
            row[x] = static_cast<uint8_t>(value);
        }
    }

    const int bx0 = scaled(border_left, w), bx1 = scaled(border_right, w);
    const int by0 = scaled(border_top, h), by1 = scaled(border_bottom, h);
    for (int y = by0; y < by1; ++y)
        std::fill(luma + static_cast<long long>(y) * ls + bx0, luma + static_cast<long long>(y) * ls + bx1,
                  grey);

    const auto cells = cells_for(index);
    const int sy0 = scaled(strip_top, h), sy1 = scaled(strip_bottom, h);
    for (int cell = 0; cell < cell_count; ++cell) {
        const int x0 = cell_left(cell, w), x1 = cell_left(cell + 1, w);
        const uint8_t value = cells[cell] ? white : black;
        for (int y = sy0; y < sy1; ++y)
            std::fill(luma + static_cast<long long>(y) * ls + x0, luma + static_cast<long long>(y) * ls + x1,
                      value);
    }

    // Colour: hues that change across the picture and slowly with time, neutral behind the strip so the
    // code reads the same in any colour conversion.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (int y = 0; y < ch; ++y) {
        uint8_t* u = frame->data[1] + static_cast<long long>(y) * frame->linesize[1];
        uint8_t* v = frame->data[2] + static_cast<long long>(y) * frame->linesize[2];
        const bool in_border = 2 * y >= by0 - 1 && 2 * y < by1 + 1;
        for (int x = 0; x < cw; ++x) {
            if (in_border && 2 * x >= bx0 - 1 && 2 * x < bx1 + 1) {
                u[x] = v[x] = grey;
                continue;
            }
            u[x] = static_cast<uint8_t>(64 + (x * 128 / cw + index) % 128);
            v[x] = static_cast<uint8_t>(64 + (y * 128 / ch + index * 2) % 128);
        }
    }
}

namespace {

// Reads the strip of a picture that fills the whole of width x height.
int read_code(const uint8_t* luma, int linesize, int width, int height) {
    if (width < 16 || height < 16) return -1;

    // Average the middle of each cell, away from its edges where coding and scaling smear neighbours.
    const double strip_height = strip_bottom - strip_top;
    const int y0 = scaled(strip_top + strip_height * 0.2, height);
    const int y1 = std::max(y0 + 1, scaled(strip_bottom - strip_height * 0.2, height));
    std::array<double, cell_count> mean{};
    for (int cell = 0; cell < cell_count; ++cell) {
        const int left = cell_left(cell, width), right = cell_left(cell + 1, width);
        const int margin = (right - left) / 4;
        const int x0 = left + margin, x1 = std::max(x0 + 1, right - margin);
        long long sum = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* row = luma + static_cast<long long>(y) * linesize;
            for (int x = x0; x < x1; ++x)
                sum += row[x];
        }
        mean[cell] = static_cast<double>(sum) / ((y1 - y0) * (x1 - x0));
    }

    // The guard cells give the black and white levels this picture was coded with.
    const double high = mean[0];
    const double low = std::max(mean[1], mean[cell_count - 1]);
    const double contrast = high - low;
    if (contrast < 80) return -1;
    const double threshold = (high + std::min(mean[1], mean[cell_count - 1])) / 2;
    const double doubt = contrast * 0.15;

    int value = 0, ones = 0;
    for (int cell = 2; cell <= parity_cell; ++cell) {
        if (std::abs(mean[cell] - threshold) < doubt) return -1;
        const bool on = mean[cell] > threshold;
        if (cell < parity_cell) {
            value = value * 2 + on;
            ones += on;
        } else if (on != (ones % 2 != 0)) {
            return -1;
        }
    }
    return value;
}

// The picture inside any black bars a converter added to keep the shape: rows and columns of padding are
// black (luma 16), while every row and column the generator draws has a much brighter average.
struct Area {
    int left, top, width, height;
};

Area active_area(const uint8_t* luma, int linesize, int width, int height) {
    std::vector<long long> row_sums(height, 0), column_sums(width, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = luma + static_cast<long long>(y) * linesize;
        for (int x = 0; x < width; ++x) {
            row_sums[y] += row[x];
            column_sums[x] += row[x];
        }
    }
    constexpr int padding_level = 26;
    auto bounds = [](const std::vector<long long>& sums, long long length) {
        int first = 0, last = static_cast<int>(sums.size()) - 1;
        while (first < last && sums[first] < padding_level * length)
            ++first;
        while (last > first && sums[last] < padding_level * length)
            --last;
        return std::pair{first, last + 1};
    };
    const auto [top, bottom] = bounds(row_sums, width);
    const auto [left, right] = bounds(column_sums, height);
    return {left, top, right - left, bottom - top};
}

} // namespace

int read_frame_index(const uint8_t* luma, int linesize, int width, int height) {
    if (!luma || width < 16 || height < 16 || linesize < width) return -1;
    const Area area = active_area(luma, linesize, width, height);
    return read_code(luma + static_cast<long long>(area.top) * linesize + area.left, linesize, area.width,
                     area.height);
}

} // namespace mediagen
