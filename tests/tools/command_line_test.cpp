/*
 * Checks the mediagen command-line parser. Every option must land in the matching CommandLine or
 * ClipSpec field, bad argument lists must be refused with a non-empty error, and --help must
 * succeed with no output file. parse_command_line takes the bare argument list, with no program
 * name, and fills the CommandLine it is given. On failure it writes the reason into the error
 * string.
 */
#include "tools/mediagen/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mediagen::CommandLine;
using mediagen::parse_command_line;

TEST(MediagenCommandLine, ReadsEveryOption) {
    CommandLine command;
    std::string error;
    // This one call sets every value option plus --no-video. The last bare argument becomes the
    // output, and audio stays on because only video was turned off.
    ASSERT_TRUE(parse_command_line({"--container", "vob",     "--duration", "1.5",         "--size",
                                    "352x288",     "--fps",   "30000/1001", "--time-base", "1/60000",
                                    "--bitrate",   "1200",    "--rate",     "48000",       "--channels",
                                    "6",           "--start", "2.25",       "--no-video",  "out.vob"},
                                   &command, &error))
        << error;
    const mediagen::ClipSpec& spec = command.spec;
    EXPECT_EQ(command.output, "out.vob");
    EXPECT_EQ(spec.container, "vob");
    EXPECT_DOUBLE_EQ(spec.duration_seconds, 1.5);
    EXPECT_EQ(spec.width, 352);
    EXPECT_EQ(spec.height, 288);
    EXPECT_EQ(spec.frame_rate.num, 30000);
    EXPECT_EQ(spec.frame_rate.den, 1001);
    EXPECT_EQ(spec.video_time_base.num, 1);
    EXPECT_EQ(spec.video_time_base.den, 60000);
    EXPECT_EQ(spec.video_bitrate_kbps, 1200);
    EXPECT_EQ(spec.sample_rate, 48000);
    EXPECT_EQ(spec.channels, 6);
    EXPECT_DOUBLE_EQ(spec.start_time_seconds, 2.25);
    EXPECT_FALSE(spec.video);
    EXPECT_TRUE(spec.audio);

    // The same CommandLine object is reused, so the checks below look only at fields this second
    // call sets. --stray-dts takes -11929 as its value, so a value starting with a dash must not
    // be read as an option.
    ASSERT_TRUE(parse_command_line({"--video-start", "3600000", "--audio-start", "0.5",
                                    "--composition-offset", "0.25", "--byte-audio", "--no-index",
                                    "--multi-bitrate", "--b-frames", "--lead-in", "2", "--movie-timescale",
                                    "1", "--stray-pts", "20", "--stray-dts", "-11929", "q.asf"},
                                   &command, &error))
        << error;
    EXPECT_DOUBLE_EQ(command.spec.video_start_seconds, 3600000);
    EXPECT_DOUBLE_EQ(command.spec.audio_start_seconds, 0.5);
    EXPECT_DOUBLE_EQ(command.spec.composition_offset_seconds, 0.25);
    EXPECT_TRUE(command.spec.byte_based_audio);
    EXPECT_TRUE(command.spec.multi_bitrate_video);
    EXPECT_TRUE(command.spec.no_index);
    EXPECT_TRUE(command.spec.b_frames);
    EXPECT_DOUBLE_EQ(command.spec.hidden_lead_in_seconds, 2);
    EXPECT_EQ(command.spec.movie_timescale, 1);
    EXPECT_DOUBLE_EQ(command.spec.stray_pts_seconds, 20);
    EXPECT_DOUBLE_EQ(command.spec.stray_dts_seconds, -11929);

    // --missing takes a comma-separated list of picture numbers: 9,23,24 becomes the vector {9,
    // 23, 24}.
    ASSERT_TRUE(parse_command_line({"--missing", "9,23,24", "m.3gp"}, &command, &error)) << error;
    EXPECT_EQ(command.spec.missing_pictures, (std::vector<int>{9, 23, 24}));

    // A bare rate such as 24 is read as 24/1.
    ASSERT_TRUE(parse_command_line({"--fps", "24", "--no-audio", "a.avi"}, &command, &error));
    EXPECT_EQ(command.spec.frame_rate.num, 24);
    EXPECT_EQ(command.spec.frame_rate.den, 1);
    EXPECT_FALSE(command.spec.audio);
    EXPECT_EQ(command.spec.container, "avi"); // the default, whatever the output is called
}

TEST(MediagenCommandLine, RefusesBadArguments) {
    // Every list below must fail and leave an error behind. The cases are: no output at all; a
    // size without a height or width; a non-numeric or NaN duration; a rate ending in a slash; a
    // time base with no slash; a fractional channel count; an empty item in the missing list; an
    // unknown option; two outputs; and an option left without its value at the end.
    const std::vector<std::vector<std::string>> bad = {
        {},
        {"--size", "320", "a.avi"},
        {"--size", "x240", "a.avi"},
        {"--duration", "two", "a.avi"},
        {"--duration", "nan", "a.avi"},
        {"--fps", "25/", "a.avi"},
        {"--time-base", "50", "a.avi"},
        {"--channels", "2.5", "a.avi"},
        {"--missing", "9,,24", "a.avi"},
        {"--bogus", "1", "a.avi"},
        {"a.avi", "b.avi"},
        {"a.avi", "--start"},
    };
    for (const auto& args : bad) {
        CommandLine command;
        std::string error;
        // PrintToString puts the failing list into the message, since nothing else in the loop
        // says which case failed.
        EXPECT_FALSE(parse_command_line(args, &command, &error)) << testing::PrintToString(args);
        EXPECT_FALSE(error.empty());
    }
}

TEST(MediagenCommandLine, HelpNeedsNoOutput) {
    CommandLine command;
    std::string error;
    // --help alone is accepted even though no output file is named.
    ASSERT_TRUE(parse_command_line({"--help"}, &command, &error));
    EXPECT_TRUE(command.help);
}

} // namespace
