// quillon-batch --watch: videos copied slowly into a watched tree are converted once each, into the same
// sub-folders; a file that is no video is said and not tried again; Ctrl-C lets the file being converted
// complete; a restart converts nothing twice.
#include "batch_program.h"
#include "independent_reading.h"
#include "small_clip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

// Copies `from` to `to` a piece at a time over about two seconds, as a slow copy or a download writes it.
void CopySlowly(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    const std::string bytes = ReadAll(from);
    const size_t piece = bytes.size() / 6 + 1;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        std::ofstream(to, std::ios::app | std::ios::binary) << bytes.substr(at, piece);
        QTest::qSleep(350);
    }
}

bool WaitForText(const std::string& path, const std::string& text, int timeout_ms) {
    return QTest::qWaitFor([&] { return ReadAll(path).find(text) != std::string::npos; }, timeout_ms);
}

// A command still running when a test ends early is ended with it.
struct RunningBatch {
    pid_t pid;
    ~RunningBatch() {
        if (pid > 0 && kill(pid, SIGKILL) == 0) WaitForExit(pid);
    }
    int Wait() { return WaitForExit(std::exchange(pid, 0)); }
};

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

} // namespace

TEST(BatchWatch, ConvertsEachArrivingVideoOnceInItsSubfolderAndCtrlCLetsTheCurrentFileComplete) {
    TempFolder home, watched, out, made;
    ASSERT_TRUE(MakeSmallClip(watched / "already.avi", 0.5)); // there before watching began
    ASSERT_TRUE(MakeSmallClip(made / "slow.avi", 1));
    ASSERT_TRUE(MakeTestClip(made / "long.avi", "avi", 30, 320, 240));
    const std::vector<std::string> arguments = {"--output",     out.Path(), "--watch",
                                                watched.Path(), "--jobs",   "1"};

    RunningBatch first{StartBatchProgram(home, arguments)};
    ASSERT_TRUE(WaitForText(home / "stdout", "Watching " + watched.Path(), 20000))
        << ReadAll(home / "stderr");
    CopySlowly(made / "slow.avi", watched / "trip/day one/slow.avi");
    watched.Touch("broken.mp4", std::string(5000, '\x17'));
    ASSERT_TRUE(WaitForText(home / "stdout", "Finished", 60000)) << ReadAll(home / "stdout");
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(out / "trip/day one/slow.mp4"); }, 60000))
        << ReadAll(home / "stdout");
    ASSERT_TRUE(WaitForText(home / "stderr", "broken.mp4 could not be opened", 20000))
        << ReadAll(home / "stderr");

    // Ctrl-C while the long file converts: it completes whole, and the command ends.
    CopySlowly(made / "long.avi", watched / "long.avi");
    ASSERT_TRUE(WaitForText(home / "stdout", "New video " + watched / "long.avi", 20000));
    QTest::qSleep(1000);
    kill(first.pid, SIGINT);
    EXPECT_EQ(first.Wait(), 1); // the broken file counts as not converted
    const std::string said = ReadAll(home / "stdout");
    EXPECT_EQ(Count(said, "New video "), 3u) << said; // already, slow and long, each once
    EXPECT_NE(said.find("Watching ends"), std::string::npos);
    std::string error;
    const auto long_output = ReadIndependently(out / "long.mp4", &error);
    ASSERT_TRUE(long_output) << error << "\n" << said;
    EXPECT_NEAR(long_output->duration_seconds, 30, 0.3); // not cut where Ctrl-C came
    EXPECT_TRUE(fs::exists(out / "already.mp4"));

    // Started again: nothing there is new.
    RunningBatch second{StartBatchProgram(home, arguments)};
    ASSERT_TRUE(WaitForText(home / "stdout", "Watching " + watched.Path(), 20000));
    QTest::qSleep(4500); // longer than a file takes to be seen as still
    kill(second.pid, SIGINT);
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(ReadAll(home / "stdout").find("New video"), std::string::npos) << ReadAll(home / "stdout");
    EXPECT_EQ(ReadAll(home / "stderr").find("broken.mp4"), std::string::npos);
}

TEST(BatchWatch, AWatchedFolderHoldingTheOutputFolderIsRefused) {
    TempFolder home, watched;
    fs::create_directories(watched / "out");
    const int code =
        WaitForExit(StartBatchProgram(home, {"--output", watched / "out", "--watch", watched.Path()}));
    EXPECT_EQ(code, 2);
    EXPECT_NE(ReadAll(home / "stderr").find("lies in the watched folder"), std::string::npos);
}

// Ctrl-C while a taken file still waits for its turn ends the watching as a stop: the exit code says so
// (130, as the help has it), and the waiting file is not remembered as taken, so the next start takes it.
TEST(BatchWatch, CtrlCWithAFileStillWaitingIsAStop) {
    TempFolder home, watched, out;
    ASSERT_TRUE(MakeSmallClip(watched / "first.avi", 20));
    ASSERT_TRUE(MakeSmallClip(watched / "second.avi", 1));
    const std::vector<std::string> arguments = {"--output",     out.Path(), "--watch",
                                                watched.Path(), "--jobs",   "1"};

    RunningBatch first{StartBatchProgram(home, arguments)};
    ASSERT_TRUE(WaitForText(home / "stdout", "New video " + watched / "second.avi", 20000))
        << ReadAll(home / "stdout");
    ASSERT_TRUE(WaitForText(home / "stdout", "New video " + watched / "first.avi", 20000));
    kill(first.pid, SIGINT);
    EXPECT_EQ(first.Wait(), 130) << ReadAll(home / "stdout");
    const std::string said = ReadAll(home / "stdout");
    EXPECT_EQ(Count(said, "Not converted  "), 1u) << said;

    // The first run's words go, so that only the second run's can be waited for.
    fs::remove(home / "stdout");
    RunningBatch second{StartBatchProgram(home, arguments)};
    ASSERT_TRUE(WaitForText(home / "stdout", "Finished", 20000)) << ReadAll(home / "stdout");
    kill(second.pid, SIGINT);
    EXPECT_EQ(second.Wait(), 0) << ReadAll(home / "stdout");
    EXPECT_EQ(Count(ReadAll(home / "stdout"), "New video "), 1u) << ReadAll(home / "stdout");
}
