// Frame geometry options: rate, size, crop and pad bands, pad colour, aspect ratio, pixel format.
#include "engine/options/option_handlers.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void opt_frame_rate(const char* text) {
    // The previous rate stays when the text is not a rate.
    AVRational rate{};
    if (av_parse_video_rate(&rate, text) < 0) {
        std::fprintf(stderr, "Incorrect frame rate\n");
        return;
    }
    engine.settings.r = rate;
}

void opt_frame_size(const char* text) {
    int width = 0, height = 0;
    if (av_parse_video_size(&width, &height, text) < 0) {
        std::fprintf(stderr, "Incorrect frame size\n");
        return;
    }
    // The 4:2:0 pictures every encoder here writes have no odd side: an odd size is rounded down to even
    // rather than handed to an encoder that would write something else, or nothing.
    if ((width % 2) != 0 || (height % 2) != 0) {
        const int even_width = std::max(width & ~1, 2), even_height = std::max(height & ~1, 2);
        std::fprintf(stderr, "Frame size must be a multiple of 2: %dx%d is written as %dx%d\n", width, height,
                     even_width, even_height);
        width = even_width;
        height = even_height;
    }
    engine.settings.s = {width, height};
}

namespace {

// One side of the picture: its crop and pad bands, and its name in the messages about them.
struct Side {
    int EngineSettings::*crop;
    int EngineSettings::*pad;
    bool vertical;     // top or bottom: its crop band is taken from the height
    const char* name;  // as the messages use it inside a sentence
    const char* title; // the same at the start of one
};

constexpr Side top{&EngineSettings::croptop, &EngineSettings::padtop, true, "top", "Top"};
constexpr Side bottom{&EngineSettings::cropbottom, &EngineSettings::padbottom, true, "bottom", "Bottom"};
constexpr Side left{&EngineSettings::cropleft, &EngineSettings::padleft, false, "left", "Left"};
constexpr Side right{&EngineSettings::cropright, &EngineSettings::padright, false, "right", "Right"};

void crop(const Side& side, const char* text) {
    EngineSettings& s = engine.settings;
    const int band = std::atoi(text);
    s.*side.crop = band;
    if (band < 0) {
        // A negative band must never reach the picture crop: the run fails.
        std::fprintf(stderr, "Incorrect %s crop size\n", side.name);
        ++engine.setup_errors;
        return;
    }
    if (band % 2 != 0) {
        std::fprintf(stderr, "%s crop size must be a multiple of 2\n", side.title);
        return;
    }
    int& dimension = side.vertical ? s.s.height : s.s.width;
    if (band >= dimension) {
        // The band stays stored but would leave no picture: the run fails rather than crop it.
        std::fprintf(stderr,
                     "%s crop dimensions are outside the range of the original image.\n"
                     "Remember to crop first and scale second.\n",
                     side.vertical ? "Vertical" : "Horizontal");
        ++engine.setup_errors;
        return;
    }
    dimension -= band;
}

void pad(const Side& side, const char* text) {
    const int band = std::atoi(text);
    engine.settings.*side.pad = band;
    if (band < 0) {
        // A negative band must never reach the picture pad: the run fails.
        std::fprintf(stderr, "Incorrect %s pad size\n", side.name);
        ++engine.setup_errors;
        return;
    }
    if (band % 2 != 0) std::fprintf(stderr, "%s pad size must be a multiple of 2\n", side.title);
}

} // namespace

void opt_crop_top(const char* text) {
    crop(top, text);
}
void opt_crop_bottom(const char* text) {
    crop(bottom, text);
}
void opt_crop_left(const char* text) {
    crop(left, text);
}
void opt_crop_right(const char* text) {
    crop(right, text);
}
void opt_pad_top(const char* text) {
    pad(top, text);
}
void opt_pad_bottom(const char* text) {
    pad(bottom, text);
}
void opt_pad_left(const char* text) {
    pad(left, text);
}
void opt_pad_right(const char* text) {
    pad(right, text);
}

void opt_pad_color(const char* text) {
    // RRGGBB as in HTML colours; red is not masked, so digits beyond six push into it.
    const int rgb = int(std::strtol(text, nullptr, 16));
    const int r = rgb >> 16;
    const int g = (rgb >> 8) & 0xFF;
    const int b = rgb & 0xFF;
    engine.settings.padcolor = {(306 * r + 601 * g + 117 * b + 512) >> 10,
                                ((512 * b - 339 * g - 173 * r + 511) >> 10) + 128,
                                ((512 * r - 429 * g - 83 * b + 511) >> 10) + 128};
}

void opt_aspect(const char* text) {
    // The player shows pixels square: "keep" fits the picture into the frame with its own shape and black
    // bands rather than writing a ratio the player would ignore.
    if (std::strcmp(text, "keep") == 0) {
        engine.settings.keep_shape = 1;
        return;
    }
    engine.settings.keep_shape = 0;
    double ratio = 0;
    if (std::strchr(text, ':')) {
        char* end = nullptr;
        const long x = std::strtol(text, &end, 10);
        long y = 0;
        if (*end == ':') y = std::strtol(end + 1, nullptr, 10);
        if (x <= 0 || y <= 0) {
            std::fprintf(stderr, "Incorrect aspect ratio specification.\n");
            return;
        }
        ratio = double(x) / double(y);
    } else {
        ratio = std::strtod(text, nullptr);
    }
    if (ratio == 0) {
        std::fprintf(stderr, "Incorrect aspect ratio specification.\n");
        return;
    }
    engine.settings.aspect = float(ratio);
}

void list_pixel_formats() {
    for (int index = -1; index < 39; ++index) {
        char line[128];
        av_get_pix_fmt_string(line, sizeof line, AVPixelFormat(index));
        std::printf("%s\n", line);
    }
}

void opt_pix_fmt(const char* text) {
    if (std::strcmp(text, "list") == 0) {
        list_pixel_formats();
        return;
    }
    engine.settings.pix_fmt = av_get_pix_fmt(text);
    engine.settings.pix_fmt_asked = 1;
}
