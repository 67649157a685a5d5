// What tone mapping HDR pictures to standard light costs per picture: the engine's picture path (the one the
// conversion and the preview share) taking a phone's 1920x1080 pictures to the phone profile's 854x480, once
// from the colour chart in 10-bit PQ (scaled, then tone mapped) and once from the same chart in 8-bit
// standard light (scaled, its matrix changed to BT.601, and scaled alone). Prints milliseconds per picture
// and the difference.
//   tone_map_bench [FRAMES]      pictures per measure, 200 by default
#include "engine/picture/picture_path.h"
#include "tools/mediagen/colour_chart.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Milliseconds per picture through a path of `plan` for `frames` pictures of the chart in `light`.
double MillisecondsPerFrame(const PicturePlan& plan, mediagen::ChartLight light, int frames) {
    PicturePath path;
    std::string reason;
    if (!path.open(plan, &reason)) {
        std::fprintf(stderr, "cannot open the picture path: %s\n", reason.c_str());
        std::exit(1);
    }
    FramePtr picture(av_frame_alloc()), out(av_frame_alloc());
    picture->format = plan.format;
    picture->width = plan.width;
    picture->height = plan.height;
    picture->color_trc = plan.transfer;
    picture->color_primaries = plan.primaries;
    picture->colorspace = plan.matrix;
    if (av_frame_get_buffer(picture.get(), 0) < 0) std::exit(1);
    mediagen::draw_colour_chart(picture.get(), light);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < frames; ++i) {
        picture->pts = int64_t(i) * 40000; // µs
        if (path.send(picture.get()) < 0) std::exit(1);
        while (path.receive(out.get()) == 0) {
        }
    }
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / frames;
}

PicturePlan PhonePlan(AVPixelFormat format, AVColorTransferCharacteristic transfer,
                      AVColorPrimaries primaries, AVColorSpace matrix) {
    PicturePlan plan;
    plan.width = 1920;
    plan.height = 1080;
    plan.format = format;
    plan.transfer = transfer;
    plan.primaries = primaries;
    plan.matrix = matrix;
    plan.scaled_width = 854;
    plan.scaled_height = 480;
    plan.out_format = AV_PIX_FMT_YUV420P;
    plan.video_range = true;
    plan.out_matrix = AVCOL_SPC_SMPTE170M;
    plan.standard_light = true;
    return plan;
}

} // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
    const double standard =
        MillisecondsPerFrame(PhonePlan(AV_PIX_FMT_YUV420P, AVCOL_TRC_BT709, AVCOL_PRI_BT709, AVCOL_SPC_BT709),
                             mediagen::ChartLight::standard, frames);
    PicturePlan kept = PhonePlan(AV_PIX_FMT_YUV420P, AVCOL_TRC_BT709, AVCOL_PRI_BT709, AVCOL_SPC_BT709);
    kept.out_matrix = AVCOL_SPC_BT709;
    const double same_matrix = MillisecondsPerFrame(kept, mediagen::ChartLight::standard, frames);
    const double pq = MillisecondsPerFrame(
        PhonePlan(AV_PIX_FMT_YUV420P10LE, AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, AVCOL_SPC_BT2020_NCL),
        mediagen::ChartLight::pq, frames);
    std::printf("1920x1080 to 854x480, %d pictures, ms per picture:\n", frames);
    std::printf("  standard light (scale only, BT.709 kept)   %8.2f\n", same_matrix);
    std::printf("  standard light (scale, BT.709 to BT.601)   %8.2f\n", standard);
    std::printf("  PQ tone mapped (scale, zscale, mobius)     %8.2f\n", pq);
    std::printf("  tone mapping costs over the standard path  %8.2f\n", pq - standard);
    return 0;
}
