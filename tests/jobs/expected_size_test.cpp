// What a task's settings promise before the run: the expected size and the size-limit refusal, with the
// arithmetic behind the two passes.
#include "jobs/task/expected_size.h"
#include "jobs/task/size_budget.h"

#include <gtest/gtest.h>

namespace {

OutputSettings Settings(void (*set)(OutputSettings&)) {
    OutputSettings settings;
    set(settings);
    return settings;
}

TEST(ExpectedSizeText, EachMeasureSaysWhatItCanPromise) {
    struct Case {
        const char* name;
        void (*set)(OutputSettings&);
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        // (1000 + 128) kbit/s for 60 s is 8.46 MB, with the container's index.
        {"a bit rate",
         [](OutputSettings& s) {
             s.video_bitrate = 1000;
             s.audio_bitrate = 128;
         },
         60, "8.5 MB"},
        {"the engine's defaults", [](OutputSettings&) {}, 10, "426 KB"},
        {"a size limit is its limit, whatever the length", [](OutputSettings& s) { s.size_limit_mb = 25; }, 0,
         "25 MB at most"},
        {"constant quality at a known box",
         [](OutputSettings& s) {
             s.vcodec = "libx264";
             s.quality = 23;
             s.max_width = 1280;
             s.max_height = 720;
             s.max_frame_rate = 30;
             s.audio_bitrate = 160;
         },
         60, "about 18 MB"},
        {"the device's highest rate caps the estimate",
         [](OutputSettings& s) {
             s.vcodec = "libx264";
             s.quality = 18;
             s.max_width = 1920;
             s.max_height = 1080;
             s.max_rate = 4000;
             s.audio_bitrate = 160;
         },
         60, "about 31 MB"},
        {"constant quality at the source's size is unknown",
         [](OutputSettings& s) {
             s.vcodec = "libx264";
             s.quality = 23;
         },
         60, ""},
        {"no length, no size", [](OutputSettings& s) { s.video_bitrate = 1000; }, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExpectedSizeText(Settings(c.set), c.seconds), c.text);
    }
}

TEST(ExpectedSizeText, H265IsExpectedSmallerAtTheSameQuality) {
    OutputSettings settings;
    settings.vcodec = "libx264";
    settings.quality = 22;
    settings.max_width = 1920;
    settings.max_height = 1080;
    const std::string h264 = ExpectedSizeText(settings, 600);
    settings.vcodec = "libx265";
    const std::string h265 = ExpectedSizeText(settings, 600);
    EXPECT_LT(std::stod(h265.substr(6)), std::stod(h264.substr(6))) << h264 << " / " << h265;
}

TEST(SizeLimitProblem, RefusesOnlyALimitThatLeavesThePictureTooLittle) {
    OutputSettings settings;
    settings.audio_bitrate = 96;
    EXPECT_EQ(SizeLimitProblem(settings, 600), ""); // no limit
    settings.size_limit_mb = 8;
    EXPECT_EQ(SizeLimitProblem(settings, 0), "");  // length unknown: the engine program decides
    EXPECT_EQ(SizeLimitProblem(settings, 60), ""); // about 900 kbit/s for the picture
    // Ten minutes in 8 MB leave the picture almost nothing once the sound has its 96 kbit/s.
    const std::string problem = SizeLimitProblem(settings, 600);
    EXPECT_EQ(problem, "Fit in 8 MB is too small for 10 min 00 s of video: the picture would get less than "
                       "64 kbps. Choose at least Fit in 13.1 MB, a lower Audio Quality, or a shorter part of "
                       "the video.");
    // The size the message names is itself enough, and a little less is not.
    settings.size_limit_mb = 13.1;
    EXPECT_EQ(SizeLimitProblem(settings, 600), "");
    settings.size_limit_mb = 13.0;
    EXPECT_NE(SizeLimitProblem(settings, 600), "");
}

TEST(SizeBudget, AimsUnderTheLimitAndCorrectsTowardsTheAim) {
    const int64_t limit = 8'000'000;
    const double kbps = VideoKbpsForSize(limit, 60, 96);
    // What the streams and the index take at that rate stays under the limit by the aim's margin.
    const double bytes = (kbps + 96) * 1000 / 8 * 60 + double(ContainerOverheadBytes(60));
    EXPECT_NEAR(bytes, limit * kSizeLimitAim, 1);
    EXPECT_LE(VideoKbpsForSize(limit, 60, 96 * 100), 0); // the sound alone overflows it
    EXPECT_EQ(VideoKbpsForSize(limit, 0, 96), 0);

    // A file 10 % too large asks for a lower rate, one 20 % too small for a higher one; a file that landed
    // at the aim keeps its rate.
    EXPECT_LT(CorrectedVideoKbps(kbps, int64_t(limit * 1.05), limit, 60, 96), kbps);
    EXPECT_GT(CorrectedVideoKbps(kbps, int64_t(limit * 0.75), limit, 60, 96), kbps);
    EXPECT_NEAR(CorrectedVideoKbps(kbps, int64_t(bytes), limit, 60, 96), kbps, 0.01);

    EXPECT_TRUE(LandsInSizeBand(limit, limit));
    EXPECT_TRUE(LandsInSizeBand(int64_t(limit * 0.9), limit));
    EXPECT_FALSE(LandsInSizeBand(limit + 1, limit));
    EXPECT_FALSE(LandsInSizeBand(int64_t(limit * 0.9) - 1, limit));
}

} // namespace
