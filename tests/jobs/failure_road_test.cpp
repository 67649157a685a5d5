// Failures through the product's road (the driver with real children of the engine program): each reason is
// the plain sentence, and the task's log keeps the command and the engine's own lines.
#include "batch_program.h"
#include "fake_window.h"
#include "jobs/run/conversion_driver.h"
#include "small_clip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Source {
    std::string name;
    std::string output_folder; // empty: the test's own
    std::string sentence;
    std::string engine_words; // in the log
};

// A clip of `seconds` cut to a third of its bytes, as a download still going on leaves it.
void MakeCutClip(const std::string& path, double seconds) {
    ASSERT_TRUE(MakeTestClip(path, "mkv", seconds, 160, 120));
    fs::resize_file(path, fs::file_size(path) / 3);
}

TEST(FailureRoad, EachDamagedSourceOrFolderGivesItsPlainReasonAndALog) {
    TempFolder sources, out;
    const std::vector<Source> cases = {
        {"text.avi", "", "Not a video file Quillon can read", "Error while parsing header"},
        // A folder no one may create files in, whoever runs the test.
        {"clip.avi", "/proc", "The output folder cannot be written", ""},
    };
    for (const Source& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = sources / c.name;
        if (c.name == "text.avi") sources.Touch(c.name, "this is no video at all\n");
        if (c.name == "clip.avi") {
            ASSERT_TRUE(MakeSmallClip(path, 1.0));
        }
        FakeWindow window;
        window.folder = c.output_folder.empty() ? out.Path() : c.output_folder;
        TaskArray tasks;
        ConversionSettings settings;
        ConversionDriver driver(window, tasks, settings);
        MediaInfo info;
        settings.ProbeFile(path, info);
        TaskRecord task = NewTaskFromProbe(path, info);
        if (task.end_seconds <= 0) task.end_seconds = 1;
        AppendTask(tasks, window.Added(task));
        driver.StartConverting();
        ASSERT_TRUE(WaitForRunEnd(driver));

        EXPECT_EQ(tasks[0].status, task_failed);
        EXPECT_EQ(tasks[0].failure_reason.substr(0, c.sentence.size()), c.sentence) << tasks[0].failure_reason;
        EXPECT_EQ(window.final_details.back(), c.name + ":\n" + tasks[0].failure_reason);
        if (c.engine_words.empty()) continue; // nothing was started: nothing to log
        const std::string log = ReadAll(tasks[0].log_path);
        EXPECT_NE(log.find("Command: "), std::string::npos);
        EXPECT_NE(log.find(path), std::string::npos);
        EXPECT_NE(log.find(c.engine_words), std::string::npos) << log;
    }
}

TEST(FailureRoad, ACutOffSourceIsConvertedAsFarAsItGoesAndSaysSo) {
    TempFolder sources, out;
    const std::string path = sources / "cut.mkv";
    MakeCutClip(path, 6.0);
    FakeWindow window;
    window.folder = out.Path();
    TaskArray tasks;
    ConversionSettings settings;
    ConversionDriver driver(window, tasks, settings);
    MediaInfo info;
    settings.ProbeFile(path, info);
    AppendTask(tasks, window.Added(NewTaskFromProbe(path, info)));
    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));
    EXPECT_EQ(tasks[0].status, task_finished) << tasks[0].failure_reason;
    EXPECT_NE(tasks[0].warning.find("headers announce (damaged or still downloading?)"), std::string::npos)
        << tasks[0].warning;
    EXPECT_TRUE(fs::is_regular_file(out / "cut.mp4"));
}

// A task failed the same way on its retry says so.
TEST(FailureRoad, ARetryThatFailsTheSameWaySaysSo) {
    TempFolder sources, out;
    FakeWindow window;
    window.folder = out.Path();
    TaskArray tasks;
    ConversionSettings settings;
    ConversionDriver driver(window, tasks, settings);
    TaskRecord task = NewTaskFromProbe(sources.Touch("text.avi", "no video\n"), MediaInfo{});
    task.end_seconds = 1;
    AppendTask(tasks, window.Added(task));
    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));
    EXPECT_EQ(tasks[0].failure_reason, "Not a video file Quillon can read");
    const std::string first_log = tasks[0].log_path;
    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));
    EXPECT_EQ(tasks[0].status, task_failed);
    EXPECT_EQ(tasks[0].failure_reason, "Failed the same way twice: Not a video file Quillon can read");
    EXPECT_NE(tasks[0].log_path, first_log); // each run its own log
}

} // namespace
