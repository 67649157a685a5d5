// The engine program's promise to its driver for every failed run: the last line of standard error is its one
// "Conversion failed: ..." line, and the progress channel tells a stage and code the reasons table turns
// into a plain sentence. Sources that cannot be opened, and sources whose sound decodes to nothing.
#include "batch_program.h"
#include "damaged_sound.h"
#include "jobs/reports/failure_reasons.h"
#include "jobs/run/child_outcome.h"
#include "jobs/run/progress_channel.h"
#include "small_clip.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

struct EngineRun {
    int exit_code = -1;
    std::string last_error_line;
    std::string failure_stage; // from the channel's "failure" line; empty when none came
    int failure_code = 0;
};

// Runs the engine program beside the test program on `arguments` (without the program name).
EngineRun RunEngine(const std::vector<std::string>& arguments, const TempFolder& folder) {
    const std::string program =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillon-engine").string();
    int channel[2];
    if (pipe(channel) != 0) return {};
    const std::string log = folder / "engine.log";
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        setenv(progress_fd_variable, std::to_string(channel[1]).c_str(), 1);
        if (!freopen(log.c_str(), "w", stderr)) _exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(channel[1]);
    EngineRun run;
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;)
        received.append(buffer, size_t(n));
    close(channel[0]);
    run.exit_code = WaitForExit(pid);
    for (size_t start = 0, end; (end = received.find('\n', start)) != std::string::npos; start = end + 1) {
        const ChannelLine line = ParseChannelLine(std::string_view(received).substr(start, end - start));
        if (line.kind != ChannelLine::failure) continue;
        run.failure_stage = line.stage;
        run.failure_code = line.code;
    }
    const std::string errors = ReadAll(log);
    const size_t end = errors.find_last_not_of('\n');
    if (end != std::string::npos) {
        const size_t start = errors.find_last_of('\n', end);
        run.last_error_line = errors.substr(start == std::string::npos ? 0 : start + 1, end - start);
    }
    return run;
}

// The sentence the driver shows for what the engine told.
std::string SentenceFor(const EngineRun& run) {
    ChildOutcome outcome;
    outcome.failure_stage = run.failure_stage;
    outcome.failure_code = run.failure_code;
    outcome.reason = "the engine's own lines";
    TaskRecord task;
    task.has_video = task.has_audio = 1;
    return TaskFailureReason(outcome, task);
}

std::vector<std::string> VectorFor(const std::string& source, const std::string& output) {
    return {"-y", "-i", source, "-vcodec", "libx264", "-acodec", "libfaac", "-f", "mp4", output};
}

struct FailureCase {
    const char* name;
    std::function<std::string(const TempFolder&)> make_source; // returns the path the vector names
    const char* stage;
    const char* sentence;
};

TEST(EngineFailurePromise, EveryFailureEndsWithItsLineAndAStageTheReasonsKnow) {
    const auto clip_bytes = [](const TempFolder& folder) {
        EXPECT_TRUE(MakeSmallClip(folder / "whole.avi", 0.5));
        return ReadAll(folder / "whole.avi");
    };
    const FailureCase cases[] = {
        {"empty file", [](const TempFolder& f) { return f.Touch("empty.avi"); }, "source-open",
         "Not a video file Quillon can read"},
        {"random bytes",
         [](const TempFolder& f) {
             std::mt19937 bytes(3);
             std::string noise(20000, '\0');
             for (char& c : noise)
                 c = char(bytes());
             return f.Touch("noise.avi", noise);
         },
         "source-open", "Not a video file Quillon can read"},
        {"header cut short",
         [&](const TempFolder& f) { return f.Touch("cut.avi", clip_bytes(f).substr(0, 300)); }, "source-open",
         "Not a video file Quillon can read"},
        {"missing file", [](const TempFolder& f) { return f / "missing.avi"; }, "source-open",
         "The source file is no longer there"},
        {"folder",
         [](const TempFolder& f) {
             std::filesystem::create_directory(f / "folder.avi");
             return f / "folder.avi";
         },
         "source-open", "Not a video file Quillon can read"},
        {"MPEG whose sound packets are zeros",
         [](const TempFolder& f) {
             EXPECT_TRUE(MakeTestClip(f / "clip.mpg", "mpg", 2.0, 160, 120));
             EXPECT_TRUE(ZeroSoundPackets(f / "clip.mpg", f / "silent.mpg"));
             return f / "silent.mpg";
         },
         "sound-decode", "The source's sound could not be decoded"},
        {"ASF whose sound packets keep only their first bytes",
         [](const TempFolder& f) {
             EXPECT_TRUE(MakeTestClip(f / "clip.asf", "asf", 2.0, 160, 120));
             EXPECT_TRUE(ZeroSoundPackets(f / "clip.asf", f / "broken.asf", 4));
             return f / "broken.asf";
         },
         "sound-decode", "The source's sound could not be decoded"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const std::string output = folder / "out.mp4";
        const EngineRun run = RunEngine(VectorFor(c.make_source(folder), output), folder);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.last_error_line.rfind("Conversion failed: ", 0), 0u) << run.last_error_line;
        EXPECT_EQ(run.failure_stage, c.stage);
        EXPECT_EQ(SentenceFor(run), c.sentence);
        // Nothing is made of a source that cannot be opened (a damaged one may leave what was converted).
        if (run.failure_stage == "source-open") {
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}

// Every stage the engine can tell has its own sentence: no failure falls back on the engine's lines.
TEST(EngineFailurePromise, EveryStageHasAPlainSentence) {
    for (int stage = int(FailureStage::source_open); stage <= int(FailureStage::conversion); ++stage) {
        EngineRun run;
        run.failure_stage = failure_stage_word(FailureStage(stage));
        ASSERT_FALSE(run.failure_stage.empty()) << stage;
        const std::string sentence = SentenceFor(run);
        EXPECT_FALSE(sentence.empty()) << run.failure_stage;
        EXPECT_NE(sentence, "the engine's own lines") << run.failure_stage;
    }
}

} // namespace
