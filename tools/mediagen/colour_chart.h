// The colour chart: eight upright bars of standard colours, drawn in standard light (BT.709) or put into HDR
// the way a phone films the same scene (BT.2020 primaries, the PQ or HLG curve, standard white where HDR
// keeps it), so that a tone-mapped picture can be held against the standard one.
#pragma once

extern "C" {
#include <libavutil/frame.h>
}

#include <array>
#include <cstdint>
#include <string>

namespace mediagen {

enum class ChartLight { standard, pq, hlg };

// The bars' R', G', B' (8-bit, standard light), left to right; each bar is an eighth of the width.
inline constexpr std::array<std::array<uint8_t, 3>, 8> chart_bars{{
    {191, 191, 191}, // white at 75 %
    {191, 191, 0},   // yellow
    {0, 191, 191},   // cyan
    {0, 191, 0},     // green
    {191, 0, 191},   // magenta
    {191, 0, 0},     // red
    {0, 0, 191},     // blue
    {96, 96, 96},    // grey
}};

// The chart's light for "sdr", "pq" or "hlg"; false for any other name.
bool chart_light_of_name(const std::string& name, ChartLight* light);

// Draws the chart into `frame`, an allocated writable picture: yuv420p with the BT.709 matrix for standard
// light, yuv420p10le with the BT.2020 matrix for PQ and HLG; video range.
void draw_colour_chart(AVFrame* frame, ChartLight light);

} // namespace mediagen
