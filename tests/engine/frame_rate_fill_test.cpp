// Frame-rate sync filling time between pictures (a higher output rate, a hole in the stamps, pictures lost
// from a steady rate) and up to the end: every output picture shows the source picture that is on screen at
// its time, and the output ends where the source's picture does, read back from the decoded output.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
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
    double video_start = 0;   // the picture starts this late after the sound (none without)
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
    spec.audio = c.video_start > 0;
    spec.video_start_seconds = c.video_start;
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
    EXPECT_NEAR(v->frames, (c.video_start + c.seconds) * c.expected_rate, 1.0);
    // The latest source picture the source holds at `seconds`.
    const auto on_screen = [&](double seconds) {
        int index = std::clamp(int(std::floor((seconds - c.video_start) * fps)), 0, count - 1);
        while (index > 0 && std::find(c.missing.begin(), c.missing.end(), index) != c.missing.end())
            --index;
        return index;
    };
    // Output pictures fall between source pictures: each source picture goes out at the output picture
    // nearest its time, about half an output picture early or late at most (a tenth more keeps a rate
    // from wavering).
    const double reach = 0.6 / c.expected_rate + 1e-6;
    for (size_t i = 0; i < v->frame_indices.size(); ++i) {
        const double t = v->frame_times[i] - v->start;
        EXPECT_GE(v->frame_indices[i], on_screen(t - reach)) << "output picture " << i << " at " << t << " s";
        EXPECT_LE(v->frame_indices[i], on_screen(t + reach)) << "output picture " << i << " at " << t << " s";
    }
    // At the source's own rate every picture goes out once, none repeated and another dropped by turns.
    if (std::abs(c.expected_rate - fps) < 0.01 && c.missing.empty()) {
        for (size_t i = 1; i < v->frame_indices.size(); ++i) {
            // The first picture leads in a late start, the last one fills up to the end.
            if (v->frame_indices[i - 1] == 0 || v->frame_indices[i - 1] == count - 1) continue;
            EXPECT_EQ(v->frame_indices[i], v->frame_indices[i - 1] + 1) << "output picture " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, GapFill,
    ::testing::Values(FillCase{"pal_to_ntsc", "mp4", {25, 1}, 2.0, "30000/1001", {}, 29.97},
                      FillCase{"one_to_two", "mp4", {1, 1}, 5.0, "2", {}, 2},
                      FillCase{"ten_to_twentyfive", "mp4", {10, 1}, 2.0, "25", {}, 25},
                      FillCase{"own_rate_half_a_frame_after_the_sound",
                               "mkv",
                               {30000, 1001},
                               3.0,
                               "30000/1001",
                               {},
                               29.97,
                               0.017},
                      FillCase{"hole_in_the_stamps", "3gp", {25, 1}, 3.0, "25", run_of(25, 20), 25},
                      // A steady rate that lost a few pictures keeps its rate: what is lost is repeated.
                      FillCase{
                          "steady_15_with_pictures_lost", "3gp", {15, 1}, 4.0, nullptr, {9, 23, 24, 41}, 15},
                      FillCase{"steady_29_97_with_pictures_lost",
                               "mp4",
                               {30000, 1001},
                               3.0,
                               nullptr,
                               {5, 11, 17, 30, 45, 46, 70},
                               29.97}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

struct EndCase {
    const char* name;
    std::function<void(mediagen::ClipSpec&)> make; // on a 25 fps 160x120 clip without sound
    double seconds;
    const char* output_rate;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class OutputEnd : public ::testing::TestWithParam<EndCase> {};

// Whole output frames would end a 12.5 s source at 13 s at one frame a second: the last frame is cut short
// where the source's picture ends.
TEST_P(OutputEnd, IsWhereTheSourcesPictureEnds) {
    const EndCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(c.seconds);
    spec.audio = false;
    c.make(spec);
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(
        run_engine({"-y", "-i", source, "-r", c.output_rate, "-vcodec", "libx264", "-f", "mp4", output}), 0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    const StreamReport* v = out.video();
    ASSERT_TRUE(v && !v->frame_indices.empty());
    EXPECT_NEAR(v->end - v->start, c.seconds, 0.002);
    // The last output frame shows the source picture nearest its start.
    const double last_start = v->frame_times.back() - v->start;
    EXPECT_NEAR(v->frame_indices.back() / 25.0, last_start, 0.6 / std::atof(c.output_rate) + 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Sources, OutputEnd,
                         ::testing::Values(
                             // An edit list that hides a lead-in and ends the presentation at 4.52 s.
                             EndCase{"edit_list_mp4_at_one_a_second",
                                     [](mediagen::ClipSpec& s) {
                                         s.container = "mp4";
                                         s.b_frames = true;
                                         s.hidden_lead_in_seconds = 1.0;
                                     },
                                     4.52, "1"},
                             EndCase{"mp4_at_one_a_second_ending_late_in_a_frame",
                                     [](mediagen::ClipSpec& s) { s.container = "mp4"; }, 4.6, "1"},
                             EndCase{"avi_at_two_a_second",
                                     [](mediagen::ClipSpec& s) { s.container = "avi"; }, 3.8, "2"}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return info.param.name; });

} // namespace
