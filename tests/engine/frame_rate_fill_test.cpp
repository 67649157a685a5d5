// Frame-rate sync filling time between pictures (a higher output rate, a hole in the stamps, pictures lost
// from a steady rate): every output picture shows the source picture that is on screen at its time, read
// back from the decoded output.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using namespace transcode_test;

struct FillCase {
    const char* name;
    const char* container;
    AVRational source_rate;
    double seconds;
    const char* output_rate;  // -r, or none: the rate the engine chooses from the source
    std::vector<int> missing; // source pictures never written
    double expected_rate;     // the output's
};

void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.name;
}

std::vector<int> run_of(int first, int count) {
    std::vector<int> pictures(size_t(count), 0);
    std::iota(pictures.begin(), pictures.end(), first);
    return pictures;
}

class GapFill : public ::testing::TestWithParam<FillCase> {};

// A picture repeated ahead of its own time would show up to a source picture early, and the picture after
// a hole long before it is due: the copies that fill the time before a picture are of the one before it.
TEST_P(GapFill, EveryOutputPictureShowsTheSourcePictureOnScreenAtItsTime) {
    const FillCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(c.seconds);
    spec.container = c.container;
    spec.frame_rate = c.source_rate;
    spec.audio = false;
    spec.missing_pictures = c.missing;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    std::vector<std::string> arguments = {"-y", "-i", source};
    if (c.output_rate) arguments.insert(arguments.end(), {"-r", c.output_rate});
    ASSERT_EQ(run_engine(joined({arguments, {"-vcodec", "libx264", "-f", "mp4", output}})), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    const StreamReport* v = out.video();
    ASSERT_TRUE(v);
    EXPECT_NEAR(av_q2d(v->frame_rate), c.expected_rate, 0.01);
    const double fps = av_q2d(c.source_rate);
    const int count = int(std::lround(c.seconds * fps));
    EXPECT_NEAR(v->frames, c.seconds * c.expected_rate, 1.0);
    // The latest source picture the source holds at `seconds`.
    const auto on_screen = [&](double seconds) {
        int index = std::min(int(std::floor(seconds * fps)), count - 1);
        while (index > 0 && std::find(c.missing.begin(), c.missing.end(), index) != c.missing.end())
            --index;
        return index;
    };
    // Output pictures fall between source pictures: each source picture goes out at the output picture
    // nearest its time, half an output picture early or late at most.
    const double half = 0.5 / c.expected_rate + 1e-6;
    for (size_t i = 0; i < v->frame_indices.size(); ++i) {
        const double t = v->frame_times[i] - v->start;
        EXPECT_GE(v->frame_indices[i], on_screen(t - half)) << "output picture " << i << " at " << t << " s";
        EXPECT_LE(v->frame_indices[i], on_screen(t + half)) << "output picture " << i << " at " << t << " s";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, GapFill,
    ::testing::Values(FillCase{"pal_to_ntsc", "mp4", {25, 1}, 2.0, "30000/1001", {}, 29.97},
                      FillCase{"one_to_two", "mp4", {1, 1}, 5.0, "2", {}, 2},
                      FillCase{"ten_to_twentyfive", "mp4", {10, 1}, 2.0, "25", {}, 25},
                      FillCase{"hole_in_the_stamps", "3gp", {25, 1}, 3.0, "25", run_of(25, 20), 25}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

} // namespace
