// A device's limits as the engine applies them to the source: -maxsize shrinks the picture into a box
// (either way round, shape kept, never enlarged) and -rmax slows a faster source to an even fraction of its
// rate; both act on what the input before them showed.
#include "engine/options/option_handlers.h"
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

namespace {

using namespace transcode_test;

TEST(FitInBox, ShrinksIntoTheBoxEitherWayRoundAndNeverEnlarges) {
    struct Case {
        int width, height, box_width, box_height;
        int fitted_width, fitted_height;
    };
    const Case cases[] = {
        {3840, 2160, 1920, 1080, 1920, 1080}, // 4K into 1080p
        {1920, 1080, 854, 480, 852, 480},     // rounded down to even, inside the box
        {1080, 1920, 1920, 1080, 1080, 1920}, // an upright phone clip fits the turned box whole
        {2160, 3840, 1280, 720, 720, 1280},
        {1440, 1080, 1280, 720, 960, 720},    // 4:3 keeps its shape
        {640, 360, 1920, 1080, 640, 360},     // smaller than the box: kept
        {1920, 800, 1280, 720, 1280, 532},    // wider than the box's shape: the width decides
        {4096, 4096, 1920, 1080, 1080, 1080}, // square: the short side decides
        {0, 0, 1920, 1080, 0, 0},             // nothing known: nothing changed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.width << "x" << c.height << " in " << c.box_width << "x" << c.box_height);
        const FrameSize fitted = fit_in_box(c.width, c.height, c.box_width, c.box_height);
        EXPECT_EQ(fitted.width, c.fitted_width);
        EXPECT_EQ(fitted.height, c.fitted_height);
    }
}

TEST(CapFrameRate, DividesAFasterRateEvenlyAndKeepsASlowerOne) {
    struct Case {
        AVRational rate, cap, capped;
    };
    const Case cases[] = {
        {{60, 1}, {30, 1}, {30, 1}},  {{60000, 1001}, {30, 1}, {30000, 1001}},
        {{50, 1}, {30, 1}, {25, 1}},  {{120, 1}, {30, 1}, {30, 1}},
        {{100, 1}, {30, 1}, {25, 1}}, {{24000, 1001}, {30, 1}, {24000, 1001}},
        {{25, 1}, {30, 1}, {25, 1}},  {{60, 1}, {60, 1}, {60, 1}},
        {{120, 1}, {60, 1}, {60, 1}}, {{0, 1}, {30, 1}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate.num << "/" << c.rate.den << " under " << c.cap.num);
        const AVRational capped = cap_frame_rate(c.rate, c.cap);
        EXPECT_EQ(av_cmp_q(capped, c.capped), 0) << capped.num << "/" << capped.den;
    }
}

// Whole runs: each source through the same limits, read back by the tests' own reader.
TEST(DeviceLimits, TheOutputStaysInsideTheBoxAndUnderTheRateWhateverTheSource) {
    struct Case {
        const char* name;
        mediagen::ClipSpec spec;
        std::vector<std::string> limits;
        int width, height;
        AVRational rate;
    };
    const auto clip = [](int width, int height, AVRational rate) {
        mediagen::ClipSpec spec;
        spec.container = "mp4";
        spec.duration_seconds = 0.5;
        spec.audio = false;
        spec.width = width;
        spec.height = height;
        spec.frame_rate = rate;
        return spec;
    };
    std::vector<Case> cases = {
        {"wide 60 fps into a 30 fps box",
         clip(640, 360, {60, 1}),
         {"-maxsize", "320x240", "-rmax", "30"},
         320,
         180,
         {30, 1}},
        {"a 60 fps device keeps 60 fps",
         clip(320, 180, {60, 1}),
         {"-maxsize", "1920x1080", "-rmax", "60"},
         320,
         180,
         {60, 1}},
        {"a slower source keeps its rate",
         clip(320, 240, {25, 1}),
         {"-maxsize", "160x160", "-rmax", "30"},
         160,
         120,
         {25, 1}},
        {"never enlarged", clip(160, 120, {25, 1}), {"-maxsize", "1280x720"}, 160, 120, {25, 1}},
    };
    Case ten_bit{
        "10-bit 4:2:0 becomes 8-bit", clip(320, 240, {30, 1}), {"-maxsize", "160x160"}, 160, 120, {30, 1}};
    ten_bit.spec.pixel_format = "yuv420p10le";
    cases.push_back(ten_bit);
    Case upright{"an upright phone clip stays upright",
                 clip(180, 320, {30, 1}),
                 {"-maxsize", "320x180"},
                 180,
                 320,
                 {30, 1}};
    upright.spec.container = "mov";
    upright.spec.rotation_degrees = 90; // stored wide, shown upright
    cases.push_back(upright);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string source = folder.source(c.spec);
        const std::string output = folder.path("out.mp4");
        ASSERT_EQ(
            run_engine(joined(
                {{"-y", "-i", source}, c.limits, {"-vcodec", "libx264", "-crf", "30", "-f", "mp4", output}})),
            0);
        const FileReport out = inspect(output);
        ASSERT_NO_FATAL_FAILURE(expect_clean(out));
        ASSERT_TRUE(out.video());
        EXPECT_EQ(out.video()->width, c.width);
        EXPECT_EQ(out.video()->height, c.height);
        EXPECT_EQ(av_cmp_q(out.video()->frame_rate, c.rate), 0)
            << out.video()->frame_rate.num << "/" << out.video()->frame_rate.den;
        EXPECT_EQ(out.video()->pixel_format, "yuv420p");
        // Square pixels: the size alone carries the shape, as a player that ignores pixel aspect shows it.
        EXPECT_EQ(out.video()->sample_aspect.num, out.video()->sample_aspect.den);
    }
}

TEST(DeviceLimits, ABadValueFailsTheRun) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(0.2);
    const std::string source = folder.source(spec);
    for (const char* option : {"-maxsize", "-rmax"}) {
        SCOPED_TRACE(option);
        std::string printed;
        EXPECT_NE(
            run_engine({"-y", "-i", source, option, "wide", "-f", "mp4", folder.path("out.mp4")}, &printed),
            0);
        EXPECT_NE(printed.find("Incorrect"), std::string::npos) << printed;
    }
}

} // namespace
