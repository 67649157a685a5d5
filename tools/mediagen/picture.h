// The generator's picture: a code strip holding the frame index above a moving pattern.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

namespace mediagen {

// Draws frame `index` into `frame`, an allocated writable yuv420p picture of any size of at least 16x16.
void draw_picture(AVFrame* frame, int index);
// The same with the moving background at `motion` frames (frame `index` draws it at `index`): an interlaced
// frame's second field is drawn half a frame later.
void draw_picture(AVFrame* frame, int index, double motion);

} // namespace mediagen
