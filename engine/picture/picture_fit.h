// Keeping a picture's shape inside a frame of another shape: the picture is scaled to the largest size that
// fits with its own shape, and the rest of the frame becomes black bands (letterbox or pillarbox).
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

struct PictureFit {
    int width = 0, height = 0; // the picture's size inside the frame
    int top = 0, bottom = 0, left = 0, right = 0;
};

// Fits a picture shown as `shown_width` x `shown_height` pixels of `sample_aspect` (0/x: square) into a
// frame of `frame_width` x `frame_height` square pixels. Every size and band is even, so that 4:2:0 chroma
// lines and columns never straddle a border; the bands on opposite sides differ by at most two pixels.
PictureFit fit_keeping_shape(int shown_width, int shown_height, AVRational sample_aspect, int frame_width,
                             int frame_height);

// `sample_aspect` when it is a pixel shape some picture has, else {0, 1} (square): no format stretches its
// pixels more than eightfold, and a header stating 10000:1 or 65535:1 is damaged.
AVRational plausible_pixel_aspect(AVRational sample_aspect);
