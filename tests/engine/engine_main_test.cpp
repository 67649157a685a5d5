// engine_main's entry checks and their messages, and run-to-run resets.
#include "engine_test_support.h"

using engine_test::run_engine;
using engine_test::TempDir;

namespace {

TEST(EngineMain, NeedsAnOutputFile) {
    std::string errors;
    // With no arguments, the missing output is reported first and is followed by the run's failure
    // summary. The exit code is 1.
    EXPECT_EQ(run_engine({}, &errors), 1);
    EXPECT_EQ(errors, "Must supply at least one output file\nConversion failed: no output file was given\n");
}

TEST(EngineMain, NeedsAnInputFileAndLeavesNoEmptyOutputBehind) {
    TempDir dir;
    std::string errors;
    // An output given without any input fails before the output is created, so no empty file is
    // left behind.
    EXPECT_EQ(run_engine({dir.file("out.mp4")}, &errors), 1);
    EXPECT_EQ(errors, "Must supply at least one input file\nConversion failed: no input file was given\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.mp4")));
}

TEST(EngineMain, ParseFailuresEndInTheOutputCheck) {
    TempDir dir;
    std::string errors;
    // A parse error does not end the run on its own. The error is printed, and then the output
    // check fails as well.
    EXPECT_EQ(run_engine({"-title"}, &errors), 1);
    EXPECT_EQ(errors, "quillon-engine: missing argument for option '-title'\n"
                      "Must supply at least one output file\n"
                      "Conversion failed: no output file was given\n");
    // The parse stops at the unknown option, so the file name after it is never taken as the
    // output.
    EXPECT_EQ(run_engine({"-nosuch", "x", dir.file("out.mp4")}, &errors), 1);
    EXPECT_EQ(errors, "quillon-engine: unrecognized option '-nosuch'\n"
                      "Must supply at least one output file\n"
                      "Conversion failed: no output file was given\n");
}

// A source that cannot be opened is the run's failure, with its stage: not a run without any source.
TEST(EngineMain, MissingInputIsNamedAsTheFailure) {
    TempDir dir;
    std::string errors;
    EXPECT_EQ(run_engine({"-y", "-i", dir.file("missing.avi"), dir.file("out.mp4")}, &errors), 1);
    EXPECT_EQ(errors, dir.file("missing.avi") + ": no such file or directory\n" +
                          "Conversion failed: the source " + dir.file("missing.avi") +
                          " cannot be opened (No such file or directory)\n");
    // The failure record keeps both the stage and the library's error code, here AVERROR(ENOENT).
    EXPECT_EQ(last_run_failure().stage, FailureStage::source_open);
    EXPECT_EQ(last_run_failure().code, AVERROR(ENOENT));
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.mp4")));
}

TEST(EngineMain, StopRequestedBeforeTheRunIsForgotten) {
    // A stop requested before any run is cleared by the next run. That run then fails the usual
    // way, for lack of an output, rather than being stopped.
    request_engine_stop();
    EXPECT_EQ(run_engine({}), 1);
    EXPECT_EQ(host_hooks.stop_flag, 0);
}

TEST(EngineMain, GuardedRunPassesTheVector) {
    // The first element is the program name, so the run sees no options and fails the output
    // check. Its messages go to standard error, which is captured here.
    std::vector<std::string> arguments{"quillon-engine"};
    engine_test::StderrCapture capture;
    EXPECT_EQ(run_engine_guarded(arguments), 1);
    EXPECT_EQ(capture.text(),
              "Must supply at least one output file\nConversion failed: no output file was given\n");
}

} // namespace
