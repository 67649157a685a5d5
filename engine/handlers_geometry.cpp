// Frame geometry options: rate, size, crop and pad bands, pad colour, aspect ratio, pixel format.
#include "engine/option_handlers.h"

extern "C" {
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
}

#include <cstdio>
#include <cstdlib>
#include <cstring>

void opt_frame_rate(const char* text) {
    // The previous rate stays when the text is not a rate.
    AVRational rate{};
    // A refused rate is only reported: setup_errors is not counted, so the run still goes ahead.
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
    engine.settings.s = {width, height};
    // An odd size is stored first and only warned about, so the run keeps it.
    if ((width % 2) != 0 || (height % 2) != 0) std::fprintf(stderr, "Frame size must be a multiple of 2\n");
}

namespace {

// Everything one crop option needs: which band setting to write, which frame dimension it shrinks,
// and its three messages.
struct CropSide {
    int* band;
    int* dimension; // the frame size the band is taken from
    const char* incorrect;
    const char* odd;
    const char* outside;
};

const char vertical_outside[] = "Vertical crop dimensions are outside the range of the original image.\n"
                                "Remember to crop first and scale second.\n";
const char horizontal_outside[] = "Horizontal crop dimensions are outside the range of the original image.\n"
                                  "Remember to crop first and scale second.\n";

void crop(const CropSide& side, const char* text) {
    // Text that is not a number gives 0, which passes every check and crops nothing.
    const int band = std::atoi(text);
    *side.band = band;
    if (band < 0) {
        // A negative band must never reach the picture crop: the run fails.
        std::fprintf(stderr, "%s", side.incorrect);
        ++engine.setup_errors;
        return;
    }
    // An odd band stays stored but does not shrink the frame size, and the run goes on.
    if (band % 2 != 0) {
        std::fprintf(stderr, "%s", side.odd);
        return;
    }
    // Checked against the size left by earlier crops: with a height of 480 and a top crop of 200,
    // 280 rows remain, so a bottom crop of 280 is refused.
    if (band >= *side.dimension) {
        // The band stays stored but would leave no picture: the run fails rather than crop it.
        std::fprintf(stderr, "%s", side.outside);
        ++engine.setup_errors;
        return;
    }
    *side.dimension -= band;
}

// Unlike crop, padding leaves the frame size unchanged and has no upper bound; an odd band is
// stored and only warned about.
void pad(int* band_setting, const char* text, const char* incorrect, const char* odd) {
    const int band = std::atoi(text);
    *band_setting = band;
    if (band < 0) {
        // A negative band must never reach the picture pad: the run fails.
        std::fprintf(stderr, "%s", incorrect);
        ++engine.setup_errors;
        return;
    }
    if (band % 2 != 0) std::fprintf(stderr, "%s", odd);
}

} // namespace

// The band is checked against s.s as it stands when this option is handled: before any size is
// set, width and height are 0, so every positive band is refused.
void opt_crop_top(const char* text) {
    EngineSettings& s = engine.settings;
    crop({&s.croptop, &s.s.height, "Incorrect top crop size\n", "Top crop size must be a multiple of 2\n",
          vertical_outside},
         text);
}

void opt_crop_bottom(const char* text) {
    EngineSettings& s = engine.settings;
    crop({&s.cropbottom, &s.s.height, "Incorrect bottom crop size\n",
          "Bottom crop size must be a multiple of 2\n", vertical_outside},
         text);
}

void opt_crop_left(const char* text) {
    EngineSettings& s = engine.settings;
    crop({&s.cropleft, &s.s.width, "Incorrect left crop size\n", "Left crop size must be a multiple of 2\n",
          horizontal_outside},
         text);
}

void opt_crop_right(const char* text) {
    EngineSettings& s = engine.settings;
    crop({&s.cropright, &s.s.width, "Incorrect right crop size\n",
          "Right crop size must be a multiple of 2\n", horizontal_outside},
         text);
}

void opt_pad_top(const char* text) {
    pad(&engine.settings.padtop, text, "Incorrect top pad size\n", "Top pad size must be a multiple of 2\n");
}

void opt_pad_bottom(const char* text) {
    pad(&engine.settings.padbottom, text, "Incorrect bottom pad size\n",
        "Bottom pad size must be a multiple of 2\n");
}

void opt_pad_left(const char* text) {
    pad(&engine.settings.padleft, text, "Incorrect left pad size\n",
        "Left pad size must be a multiple of 2\n");
}

void opt_pad_right(const char* text) {
    pad(&engine.settings.padright, text, "Incorrect right pad size\n",
        "Right pad size must be a multiple of 2\n");
}

void opt_pad_color(const char* text) {
    // RRGGBB as in HTML colours; red is not masked, so digits beyond six push into it.
    const int rgb = int(std::strtol(text, nullptr, 16));
    // Text that is not hexadecimal gives 0, which becomes {0, 128, 128}.
    const int r = rgb >> 16;
    const int g = (rgb >> 8) & 0xFF;
    const int b = rgb & 0xFF;
    // Fixed-point conversion with rounding: the Y weights add up to 1024 and each chroma row's
    // weights add up to 0, so any grey keeps Cb and Cr at 128; FFFFFF gives (306+601+117)·255+512
    // = 261632, shifted right by 10 to a Y of 255.
    engine.settings.padcolor = {(306 * r + 601 * g + 117 * b + 512) >> 10,
                                ((512 * b - 339 * g - 173 * r + 511) >> 10) + 128,
                                ((512 * r - 429 * g - 83 * b + 511) >> 10) + 128};
}

void opt_aspect(const char* text) {
    double ratio = 0;
    // "4:3" becomes 4/3 ≈ 1.333; a missing or non-positive side, as in "4:", is refused.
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
        // Any other text is read as a decimal ratio such as 1.7778; text that reads as 0 is
        // refused below.
        ratio = std::strtod(text, nullptr);
    }
    if (ratio == 0) {
        std::fprintf(stderr, "Incorrect aspect ratio specification.\n");
        return;
    }
    engine.settings.aspect = float(ratio);
}

void list_pixel_formats() {
    // Index -1 makes av_get_pix_fmt_string print its column header; each later index prints one
    // format.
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
    // An unknown name gives AV_PIX_FMT_NONE, which is also the unset value -1.
    engine.settings.pix_fmt = av_get_pix_fmt(text);
}
