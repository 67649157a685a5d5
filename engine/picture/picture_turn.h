// How a stored picture is turned to be seen upright: the display matrix a phone or camera writes beside
// sideways-stored video (quarter turns and mirror images; finer angles are not turned).
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>

struct PictureTurn {
    bool transpose = false;            // rows become columns (the main diagonal is the mirror axis)
    bool hflip = false, vflip = false; // applied after the transpose
    bool none() const { return !transpose && !hflip && !vflip; }
};

// The turn a 3x3 display matrix (16.16 fixed point, as libavutil's display.h describes) asks for; none for a
// null matrix or one that is not a quarter turn with or without a mirror.
PictureTurn picture_turn_of_matrix(const int32_t* matrix);

// The turn of `stream`'s display-matrix side data; none when it carries none.
PictureTurn picture_turn_of_stream(const AVStream* stream);

// Width and height as seen after `turn`.
void turned_size(const PictureTurn& turn, int width, int height, int* shown_width, int* shown_height);
