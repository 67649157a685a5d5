// quillon-batch left to run on its own: what it does with an output name already taken, the name pattern,
// folders with their trees, a failed file's log and --retry.
#include "batch_program.h"
#include "small_clip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct BatchQueueTest : ::testing::Test {
    TempFolder home, sources, out;
    std::string stdout_text, stderr_text;

    int Run(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--output", out.Path()});
        const int code = WaitForExit(StartBatchProgram(home, arguments));
        stdout_text = ReadAll(home / "stdout");
        stderr_text = ReadAll(home / "stderr");
        return code;
    }
    std::string Clip(const std::string& name) {
        const std::string path = sources / name;
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(MakeSmallClip(path, 0.5));
        return path;
    }
};

struct ExistingCase {
    std::string rule;
    std::string written;     // the file the run writes
    bool old_file_kept;      // the file that was there keeps its bytes
    std::string summary_word;
};

TEST_F(BatchQueueTest, EachExistingFileRule) {
    const std::string clip = Clip("clip.avi");
    const std::vector<ExistingCase> cases = {
        {"number", "clip_2.mp4", true, "Finished"},
        {"skip", "", true, "Skipped"},
        {"overwrite", "clip.mp4", false, "Finished"},
    };
    for (const ExistingCase& c : cases) {
        SCOPED_TRACE(c.rule);
        fs::remove_all(out.Path());
        fs::create_directories(out.Path());
        out.Touch("clip.mp4", "the user's own file");
        ASSERT_EQ(Run({"--existing", c.rule, clip}), 0) << stderr_text;
        EXPECT_EQ(ReadAll(out / "clip.mp4") == "the user's own file", c.old_file_kept);
        if (!c.written.empty()) {
            EXPECT_GT(fs::file_size(out / c.written), 1000u);
        }
        EXPECT_NE(stdout_text.find(c.summary_word + " "), std::string::npos) << stdout_text;
        EXPECT_EQ(fs::exists(out / "clip_2.mp4"), c.rule == "number");
    }
    EXPECT_EQ(Run({"--existing", "replace", clip}), 2);
    EXPECT_NE(stderr_text.find("--existing needs number, skip or overwrite"), std::string::npos);
}

TEST_F(BatchQueueTest, OverwriteNeverWritesThroughALink) {
    const std::string clip = Clip("clip.avi");
    const std::string elsewhere = sources.Touch("elsewhere.mp4", "outside the output folder");
    fs::create_symlink(elsewhere, out / "clip.mp4");
    EXPECT_EQ(Run({"--existing", "overwrite", clip}), 1);
    EXPECT_EQ(ReadAll(elsewhere), "outside the output folder");
    EXPECT_NE(stderr_text.find("is not a plain file"), std::string::npos) << stderr_text;
}

TEST_F(BatchQueueTest, TheNamePatternNamesTheOutput) {
    const std::string clip = Clip("clip.avi");
    ASSERT_EQ(Run({"--name", "{name} for {profile} at {size}", "--profile", "Zune - H.264 320x240", clip}), 0)
        << stderr_text;
    // The profile's name holds nothing a file name cannot; the size is the profile's picture.
    EXPECT_TRUE(fs::is_regular_file(out / "clip for Zune - H.264 320x240 at 320x240.mp4")) << stdout_text;
    // A device profile keeps the source's picture inside its box, and the name says what it kept.
    ASSERT_EQ(Run({"--name", "{name} at {size}", "--profile", "Phone - H.264 480p", clip}), 0) << stderr_text;
    EXPECT_TRUE(fs::is_regular_file(out / "clip at 160x120.mp4")) << stdout_text;
    EXPECT_EQ(Run({"--name", "{title}", clip}), 2);
    EXPECT_NE(stderr_text.find("no field {title}"), std::string::npos) << stderr_text;
}

TEST_F(BatchQueueTest, AFolderIsSearchedAndItsTreeKept) {
    Clip("trip/day1/a.avi");
    Clip("trip/day2/morning/b.avi");
    Clip("trip/c.avi");
    sources.Touch("trip/notes.txt", "not a video");
    ASSERT_EQ(Run({(sources / "trip")}), 0) << stderr_text;
    EXPECT_TRUE(fs::is_regular_file(out / "day1/a.mp4")) << stdout_text;
    EXPECT_TRUE(fs::is_regular_file(out / "day2/morning/b.mp4")) << stdout_text;
    EXPECT_TRUE(fs::is_regular_file(out / "c.mp4")) << stdout_text;
    EXPECT_EQ(stdout_text.find("notes.txt"), std::string::npos);
}

TEST_F(BatchQueueTest, AFailedFileIsRetriedAndSaysItFailedTheSameWayTwiceWithItsLog) {
    const std::string broken = sources.Touch("broken.avi", "this is no video at all\n");
    const std::string clip = Clip("good.avi");
    // The probe refuses a file no demuxer takes; one that probes but cannot be converted is what a retry meets:
    // an AVI cut off right after its headers, before its first picture.
    ASSERT_TRUE(MakeTestClip(sources / "whole.avi", "avi", 1.0, 160, 120));
    std::ifstream whole_file(sources / "whole.avi", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(whole_file)), std::istreambuf_iterator<char>());
    ASSERT_NE(whole.find("movi"), std::string::npos);
    std::ofstream(sources / "cut.avi", std::ios::binary) << whole.substr(0, whole.find("movi") + 4);
    fs::remove(sources / "whole.avi");
    EXPECT_EQ(Run({"--retry", "2", clip, sources / "cut.avi", broken}), 1);
    EXPECT_NE(stdout_text.find("Trying the failed files again (1 of 2)"), std::string::npos) << stdout_text;
    EXPECT_NE(stdout_text.find("Trying the failed files again (2 of 2)"), std::string::npos) << stdout_text;
    EXPECT_NE(stderr_text.find("Failed the same way twice: "), std::string::npos) << stderr_text;
    // Each failure line names the task's log, in the cache folder, holding the engine's own words.
    const size_t log_at = stderr_text.find("  log: ");
    ASSERT_NE(log_at, std::string::npos) << stderr_text;
    const std::string log_path = stderr_text.substr(log_at + 7, stderr_text.find('\n', log_at) - log_at - 7);
    EXPECT_EQ(log_path.rfind(home / ".cache/quillon/logs/", 0), 0u) << log_path;
    EXPECT_NE(ReadAll(log_path).find("Nothing was written"), std::string::npos) << ReadAll(log_path);
    // The good file was converted once.
    EXPECT_TRUE(fs::is_regular_file(out / "good.mp4"));
    EXPECT_FALSE(fs::exists(out / "good_2.mp4"));
    EXPECT_EQ(Run({"--retry", "x", clip}), 2);
}

} // namespace
