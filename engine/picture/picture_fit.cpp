/*
 * Fits a picture into a frame of another shape by shrinking one side so the shape stays, then
 * leaving the rest as even bands split between opposite sides. Damaged pixel aspects are treated
 * as square before fitting.
 */
#include "engine/picture/picture_fit.h"

#include <algorithm>
#include <cmath>

namespace {

int even_at_least_two(double value, int limit) {
    // Rounds to the nearest even number, then clamps it between 2 and the limit rounded down to
    // even: 1079.5 becomes 1080, and a limit of 1081 still allows 1080.
    const int even = int(std::lround(value / 2)) * 2;
    return std::clamp(even, 2, std::max(2, limit - limit % 2));
}

} // namespace

PictureFit fit_keeping_shape(int shown_width, int shown_height, AVRational sample_aspect, int frame_width,
                             int frame_height) {
    PictureFit fit;
    fit.width = frame_width;
    fit.height = frame_height;
    if (shown_width <= 0 || shown_height <= 0 || frame_width <= 0 || frame_height <= 0) return fit;
    const double pixel = sample_aspect.num > 0 && sample_aspect.den > 0 ? av_q2d(sample_aspect) : 1.0;
    const double shape = shown_width * pixel / shown_height;
    const double frame_shape = double(frame_width) / frame_height;
    if (std::abs(shape - frame_shape) < frame_shape * 0.005) return fit; // within half a per cent: fill
    if (shape > frame_shape) {
        fit.height = even_at_least_two(frame_width / shape, frame_height);
        fit.width = frame_width;
    } else {
        fit.width = even_at_least_two(frame_height * shape, frame_width);
        fit.height = frame_height;
    }
    // Halving the slack and rounding down to even keeps the top and left bands even, and any two
    // odd pixels go to the bottom or right: 482 spare columns give 240 left and 242 right.
    fit.top = (frame_height - fit.height) / 4 * 2;
    fit.bottom = frame_height - fit.height - fit.top;
    fit.left = (frame_width - fit.width) / 4 * 2;
    fit.right = frame_width - fit.width - fit.left;
    return fit;
}

AVRational plausible_pixel_aspect(AVRational sample_aspect) {
    constexpr double widest = 8.0;
    if (sample_aspect.num <= 0 || sample_aspect.den <= 0) return AVRational{0, 1};
    const double pixel = av_q2d(sample_aspect);
    return pixel > widest || pixel < 1.0 / widest ? AVRational{0, 1} : sample_aspect;
}
