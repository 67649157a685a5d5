// The cell request record of the report list: the list resets it, sets the row and column, and asks its
// owner to fill in the text, the colours and an optional progress bar. No toolkit types: the window and
// the batch command both read it.
#pragma once

#include <cstdint>
#include <string>

// 0x00RRGGBB; the two values with a non-zero top byte are reserved.
using Colour = uint32_t;
inline constexpr Colour colour_default = 0xFF000000; // the system colour named for the field
inline constexpr Colour colour_none = 0xFFFFFFFF;    // nothing is filled

constexpr Colour Rgb(int red, int green, int blue) {
    return (Colour(red & 0xFF) << 16) | (Colour(green & 0xFF) << 8) | Colour(blue & 0xFF);
}

struct CellInfo {
    std::string text;
    int no_selection_look = 0; // draw as unselected even when the row is selected
    int image = -1;            // index in the image list; -1 none
    void* image_list = nullptr;
    uint8_t image_plain = 1;
    uint8_t image_centred = 0;
    int image_blend_style = 4;
    int progress_max = -1; // no bar unless above 0
    int progress_pos = 0;
    Colour progress_colour = colour_default;
    Colour progress_text_colour = colour_default;
    int progress_edge = 10;
    Colour text_colour = colour_default;
    Colour back_colour = colour_default;
    Colour hot_text_colour = colour_default;
    Colour selected_text_colour = colour_default;
    Colour selected_back_colour = colour_default;
    Colour selected_back_nofocus_colour = colour_default;
    int row = 0;
    int column = 0;
    uint8_t selected = 0;
    uint8_t hot = 0;
    uint8_t checked = 0;  // the row's check box shows a tick (only drawn when the list has check boxes)
    std::string tooltip; // shown when the pointer rests on the cell; empty for none
};
