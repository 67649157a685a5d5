#include "tools/mediagen/colour_chart.h"

#include <algorithm>
#include <cmath>

namespace mediagen {
namespace {

struct Rgb {
    double r, g, b;
};

// Standard white sits at 203 nits in PQ and at 75 % of the HLG signal: where HDR cameras put a scene's
// paper white, with the headroom above it for highlights.
constexpr double pq_white_nits = 203;
constexpr double hlg_white_scene_light = 0.2647; // the scene light the HLG curve takes to 0.75

double pq_curve(double nits) {
    const double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                 c3 = 2392.0 / 4096 * 32;
    const double y = std::pow(std::clamp(nits / 10000, 0.0, 1.0), m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

double hlg_curve(double light) {
    const double a = 0.17883277, b = 1 - 4 * a, c = 0.5 - a * std::log(4 * a);
    light = std::clamp(light, 0.0, 1.0);
    return light <= 1.0 / 12 ? std::sqrt(3 * light) : a * std::log(12 * light - b) + c;
}

// Linear BT.709 light into BT.2020 primaries.
Rgb to_bt2020(Rgb c) {
    return {0.6274 * c.r + 0.3293 * c.g + 0.0433 * c.b, 0.0691 * c.r + 0.9195 * c.g + 0.0114 * c.b,
            0.0164 * c.r + 0.0880 * c.g + 0.8956 * c.b};
}

// The coded R', G', B' of a bar in `light`.
Rgb coded_colour(const std::array<uint8_t, 3>& bar, ChartLight light) {
    const Rgb signal{bar[0] / 255.0, bar[1] / 255.0, bar[2] / 255.0};
    if (light == ChartLight::standard) return signal;
    // What a standard display shows of the bar (its 2.4 gamma), in BT.2020's primaries.
    const Rgb shown = to_bt2020({std::pow(signal.r, 2.4), std::pow(signal.g, 2.4), std::pow(signal.b, 2.4)});
    if (light == ChartLight::pq)
        return {pq_curve(shown.r * pq_white_nits), pq_curve(shown.g * pq_white_nits),
                pq_curve(shown.b * pq_white_nits)};
    return {hlg_curve(shown.r * hlg_white_scene_light), hlg_curve(shown.g * hlg_white_scene_light),
            hlg_curve(shown.b * hlg_white_scene_light)};
}

// Y', Cb, Cr of a coded colour in the video range of `bits`.
std::array<int, 3> video_range_yuv(Rgb c, double kr, double kb, int bits) {
    const double y = kr * c.r + (1 - kr - kb) * c.g + kb * c.b;
    const double cb = (c.b - y) / (2 * (1 - kb)), cr = (c.r - y) / (2 * (1 - kr));
    const double scale = double(1 << (bits - 8));
    return {int(std::lround((16 + 219 * y) * scale)), int(std::lround((128 + 224 * cb) * scale)),
            int(std::lround((128 + 224 * cr) * scale))};
}

template <typename Sample>
void fill(AVFrame* frame, const std::array<std::array<int, 3>, chart_bars.size()>& yuv) {
    const auto bar_at = [frame](int x) {
        return std::min<size_t>(size_t(x) * chart_bars.size() / size_t(frame->width), chart_bars.size() - 1);
    };
    for (int y = 0; y < frame->height; ++y) {
        auto* row = reinterpret_cast<Sample*>(frame->data[0] + ptrdiff_t(y) * frame->linesize[0]);
        for (int x = 0; x < frame->width; ++x)
            row[x] = Sample(yuv[bar_at(x)][0]);
    }
    for (int plane = 1; plane < 3; ++plane)
        for (int y = 0; y < (frame->height + 1) / 2; ++y) {
            auto* row = reinterpret_cast<Sample*>(frame->data[plane] + ptrdiff_t(y) * frame->linesize[plane]);
            for (int x = 0; x < (frame->width + 1) / 2; ++x)
                row[x] = Sample(yuv[bar_at(2 * x)][plane]);
        }
}

} // namespace

bool chart_light_of_name(const std::string& name, ChartLight* light) {
    if (name == "sdr")
        *light = ChartLight::standard;
    else if (name == "pq")
        *light = ChartLight::pq;
    else if (name == "hlg")
        *light = ChartLight::hlg;
    else
        return false;
    return true;
}

void draw_colour_chart(AVFrame* frame, ChartLight light) {
    std::array<std::array<int, 3>, chart_bars.size()> yuv{};
    for (size_t i = 0; i < chart_bars.size(); ++i) {
        const Rgb coded = coded_colour(chart_bars[i], light);
        yuv[i] = light == ChartLight::standard ? video_range_yuv(coded, 0.2126, 0.0722, 8)
                                               : video_range_yuv(coded, 0.2627, 0.0593, 10);
    }
    if (light == ChartLight::standard)
        fill<uint8_t>(frame, yuv);
    else
        fill<uint16_t>(frame, yuv);
}

} // namespace mediagen
