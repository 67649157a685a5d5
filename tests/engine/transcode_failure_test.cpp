// Runs that cannot convert: each prints why, returns non-zero (never success) and leaves nothing behind
// for the next run (the sanitizer build checks that every failure path releases what it made).
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace transcode_test;

struct FailureCase {
    const char* name;
    std::vector<std::string> options; // between the input and the output
    const char* output;               // file name in the temporary folder
    const char* message;              // part of what the run prints
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedRun : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedRun, PrintsWhyAndReturnsNonZero) {
    const FailureCase& c = GetParam();
    TempFolder folder;
    const std::string source = folder.source(small_clip(1.0));
    std::string printed;
    const int result =
        run_engine(joined({{"-y", "-i", source}, c.options, {folder.path(c.output)}}), &printed);
    EXPECT_NE(result, 0);
    EXPECT_NE(result, 255);
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
    // Whatever the encoders print as they close, the last line says why the run failed.
    std::string last = printed.substr(0, printed.find_last_not_of('\n') + 1);
    last = last.substr(last.find_last_of('\n') + 1);
    EXPECT_EQ(last.rfind("Conversion failed: ", 0), 0u) << printed;
    EXPECT_GT(last.size(), std::string("Conversion failed: ").size());
    EXPECT_FALSE(std::filesystem::exists(folder.path(c.output))); // no empty file left behind

    // The engine is fit for the next run.
    EXPECT_EQ(run_engine({"-y", "-i", source, "-vcodec", "libx264", "-acodec", "libfaac", "-f", "mp4",
                          folder.path("next.mp4")}),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedRun,
    ::testing::Values(
        FailureCase{"too_few_maps",
                    {"-map", "0:0", "-f", "mp4"},
                    "out.mp4",
                    "Number of stream maps must match number of output streams\n"},
        FailureCase{"map_to_missing_stream",
                    {"-map", "0:0", "-map", "0:7", "-f", "mp4"},
                    "out.mp4",
                    "Could not find input stream #0.7\n"},
        FailureCase{"map_of_wrong_type",
                    {"-map", "0:1", "-map", "0:0", "-f", "mp4"},
                    "out.mp4",
                    "Codec type mismatch for mapping #0.1 -> #0.0\n"},
        FailureCase{"encoder_refuses_rate",
                    {"-vcodec", "mpeg1video", "-r", "13", "-f", "mpeg"},
                    "out.mpg",
                    "Error while opening codec for output stream #0.0 - maybe incorrect parameters"},
        FailureCase{"missing_pass_log",
                    {"-pass", "2", "-passlogfile", "/nonexistent-dir/log", "-f", "mp4"},
                    "out.mp4",
                    "/nonexistent-dir/log-0.log: "},
        FailureCase{"output_not_opened", {"-f", "mp4"}, "missing-folder/out.mp4", "Could not open"},
        FailureCase{"nothing_to_write", {"-ss", "30", "-f", "mp4"}, "out.mp4", "Nothing was written"},
        // MPEG-4 Part 2 states each side in 13 bits: libxvid would write a stream no decoder reads.
        FailureCase{"xvid_size_mpeg4_cannot_state",
                    {"-vcodec", "libxvid", "-s", "8192x8192", "-f", "avi"},
                    "out.avi",
                    "The libxvid encoder cannot write a picture of 8192x8192"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

} // namespace

namespace {

// An option the engine cannot apply fails the run even when it comes after the output name: converting
// without it would silently ignore what was asked.
TEST(FailedRun, OptionAfterTheOutputThatCannotBeAppliedFailsTheRun) {
    TempFolder folder;
    const std::string source = folder.source(small_clip(0.5));
    std::string printed;
    const int result = run_engine(
        {"-y", "-i", source, "-f", "mp4", folder.path("out.mp4"), "-no_such_option", "1"}, &printed);
    EXPECT_EQ(result, 1);
    EXPECT_NE(printed.find("unrecognized option '-no_such_option'"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(folder.path("out.mp4")));
}

} // namespace
