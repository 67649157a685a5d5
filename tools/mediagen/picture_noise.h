// High motion for the generator's picture: fresh noise over the lower half of every picture, so that an
// encoder finds little to predict from one picture to the next (the code strip above stays readable).
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace mediagen {

// Adds noise that differs in every picture (the same for the same `index`) to the lower half of `frame`, a
// writable yuv420p picture.
void add_picture_noise(AVFrame* frame, int index);

} // namespace mediagen
