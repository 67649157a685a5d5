// Frame-rate sync towards a higher output rate: every output picture shows the source picture that is on
// screen at its time, read back from the decoded output.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace transcode_test;

struct FillCase {
    const char* name;
    AVRational source_rate;
    double seconds;
    const char* output_rate;
};

void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.name;
}

class GapFill : public ::testing::TestWithParam<FillCase> {};

// A picture repeated ahead of its own time would show up to a source picture early: the copies that fill
// the time before a picture are of the one before it.
TEST_P(GapFill, EveryOutputPictureShowsTheSourcePictureOnScreenAtItsTime) {
    const FillCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(c.seconds);
    spec.frame_rate = c.source_rate;
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(
        run_engine({"-y", "-i", source, "-r", c.output_rate, "-vcodec", "libx264", "-f", "mp4", output}), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    const StreamReport* v = out.video();
    ASSERT_TRUE(v);
    ASSERT_GT(v->frames, 2);
    const double source_fps = av_q2d(c.source_rate);
    const int last_source_picture = int(std::lround(c.seconds * source_fps)) - 1;
    for (size_t i = 0; i < v->frame_indices.size(); ++i) {
        const double t = v->frame_times[i] - v->start;
        const int on_screen = std::min(int(std::floor(t * source_fps + 1e-6)), last_source_picture);
        EXPECT_LE(v->frame_indices[i], on_screen) << "output picture " << i << " at " << t << " s";
        EXPECT_GE(v->frame_indices[i], on_screen - 1) << "output picture " << i << " at " << t << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, GapFill,
                         ::testing::Values(FillCase{"pal_to_ntsc", {25, 1}, 2.0, "30000/1001"},
                                           FillCase{"one_to_two", {1, 1}, 5.0, "2"},
                                           FillCase{"ten_to_twentyfive", {10, 1}, 2.0, "25"}),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

} // namespace
