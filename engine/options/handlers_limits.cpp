// A device's limits on the picture: a size box the picture must fit in and a highest frame rate. Unlike -s
// and -r they are no fixed values: they act on the source's size and rate, which the last opened input has
// put into the settings, so they are given after -i (and after -s or -r when those are given too).
#include "engine/options/option_handlers.h"
#include "engine/input/source_span.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

int even_down(double value) {
    return std::max(2, int(value / 2) * 2);
}

} // namespace

FrameSize fit_in_box(int shown_width, int shown_height, int box_width, int box_height) {
    FrameSize size{shown_width, shown_height};
    if (shown_width <= 0 || shown_height <= 0 || box_width <= 0 || box_height <= 0) return size;
    // A device plays an upright picture as well as a wide one: the box turns with the picture.
    const bool upright = shown_height > shown_width;
    const int long_side = std::max(box_width, box_height), short_side = std::min(box_width, box_height);
    const double wide_limit = upright ? short_side : long_side;
    const double high_limit = upright ? long_side : short_side;
    const double scale = std::min({1.0, wide_limit / shown_width, high_limit / shown_height});
    // Even sizes, so that 4:2:0 chroma never straddles an edge; rounding down keeps them inside the box.
    size.width = even_down(shown_width * scale);
    size.height = even_down(shown_height * scale);
    return size;
}

void picture_size_in_box(int shown_width, int shown_height, int box_width, int box_height, int* width,
                         int* height) {
    const FrameSize fitted = fit_in_box(shown_width, shown_height, box_width, box_height);
    *width = fitted.width;
    *height = fitted.height;
}

AVRational cap_frame_rate(AVRational rate, AVRational cap) {
    if (rate.num <= 0 || rate.den <= 0 || cap.num <= 0 || cap.den <= 0) return rate;
    // Halving (or a third, a quarter, ...) keeps every kept picture evenly spaced: 60 -> 30, 59.94 -> 29.97,
    // 50 -> 25, 120 -> 30 under 30; a source at or below the cap keeps its rate.
    for (int divisor = 1; divisor <= 64; ++divisor) {
        const AVRational divided = av_mul_q(rate, AVRational{1, divisor});
        if (av_cmp_q(divided, cap) <= 0) return divided;
    }
    return cap;
}

void opt_max_size(const char* text) {
    int box_width = 0, box_height = 0;
    if (av_parse_video_size(&box_width, &box_height, text) < 0) {
        std::fprintf(stderr, "Incorrect largest frame size\n");
        ++engine.setup_errors; // the output could break the device's limit
        return;
    }
    EngineSettings& s = engine.settings;
    // The shape the source is meant to be seen in, in square pixels: the player ignores pixel aspect.
    const int height = s.s.height;
    const int width = s.aspect > 0 && height > 0 ? int(std::lround(s.aspect * height)) : s.s.width;
    const FrameSize fitted = fit_in_box(width, height, box_width, box_height);
    if (fitted.width <= 0 || fitted.height <= 0) return; // no picture known: nothing to fit
    s.s = fitted;
    s.keep_shape = 1;
}

void opt_max_frame_rate(const char* text) {
    AVRational cap{};
    if (av_parse_video_rate(&cap, text) < 0 || cap.num <= 0) {
        std::fprintf(stderr, "Incorrect highest frame rate\n");
        ++engine.setup_errors;
        return;
    }
    EngineSettings& s = engine.settings;
    // The input set the rate to what a portable player shows (at most 30); a device with a higher cap gets
    // the source's own rate back unless -r chose another.
    AVRational rate = s.r;
    if (!engine.input_files.empty()) {
        const AVFormatContext* input = engine.input_files.back().context.get();
        const int index = input ? main_video_stream(input) : -1;
        if (index >= 0) {
            const AVRational source = stream_frame_rate(input->streams[index]);
            if (source.num > 0 && av_cmp_q(player_frame_rate(source), s.r) == 0) rate = source;
        }
    }
    s.r = cap_frame_rate(rate, cap);
}
