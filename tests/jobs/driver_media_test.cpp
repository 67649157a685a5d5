// The driver with the real engine on generated clips.
#include "fake_window.h"
#include "jobs/conversion_driver.h"
#include "jobs/progress_display.h"
#include "small_clip.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

struct DriverMediaTest : ::testing::Test {
    TempFolder sources;
    TempFolder out;
    FakeWindow window;
    TaskArray tasks;
    ConversionSettings settings;
    OutputSettings output;
    ConversionDriver driver{window, tasks, settings, output};

    void SetUp() override { window.folder = out.Path(); }
    void TearDown() override { set_message_pump(nullptr, nullptr); }

    // A short generated clip, probed and added as the window adds a video.
    void AddClip(const std::string& name, double seconds = 1.0) {
        const std::string path = sources / name;
        ASSERT_TRUE(MakeSmallClip(path, seconds));
        MediaInfo info;
        ASSERT_TRUE(settings.ProbeFile(path, info)) << path;
        AppendTask(tasks, NewTaskFromProbe(path, info));
    }

    // A file whose content no demuxer takes; added without a probe so that the engine meets it.
    void AddBroken(const std::string& name) {
        TaskRecord task = NewTaskFromProbe(sources.Touch(name, "this is no video at all\n"), MediaInfo{});
        task.end_seconds = 1;
        AppendTask(tasks, task);
    }
};

TEST_F(DriverMediaTest, AFullRunFinishesEveryTaskAndShutsDownWhenAsked) {
    AddClip("clip.avi");
    AddClip("other.avi");
    window.shutdown_checked = true;
    driver.StartConverting();

    for (const TaskRecord& task : tasks) {
        EXPECT_EQ(task.status, task_finished) << task.source_path;
        EXPECT_TRUE(std::filesystem::is_regular_file(task.output_path));
        EXPECT_GT(std::filesystem::file_size(task.output_path), 0u);
        // The engine's last report reached the task before the run ended.
        EXPECT_GT(task.output_kb, 0);
    }
    EXPECT_EQ(tasks[0].output_path, out / "clip.mp4");
    EXPECT_EQ(tasks[1].output_path, out / "other.mp4");
    EXPECT_EQ(window.shutdowns, 1);
    EXPECT_TRUE(window.messages.empty()); // the shutdown replaces the message
    EXPECT_EQ(window.highlighted, (std::vector<int>{0, 1}));
    EXPECT_FALSE(driver.Converting());
}

TEST_F(DriverMediaTest, ASecondRunIntoTheSameFolderNumbersTheNames) {
    AddClip("clip.avi");
    driver.StartConverting();
    ASSERT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[0].output_name, "clip");

    // A finished task converts again only when asked to, as the list's "Convert again" does.
    tasks[0].status = task_not_converted;
    driver.StartConverting();
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[0].output_name, "clip_2");
    EXPECT_EQ(tasks[0].output_path, out / "clip_2.mp4");
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "clip.mp4"));
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[1].first, CenterMessageText("Conversion finished successfully ."));
    EXPECT_EQ(window.messages[1].second, "Information");
}

TEST_F(DriverMediaTest, ARunConvertsOnlyCheckedTasksThatHaveNotFinished) {
    AddClip("done.avi");
    AddClip("skipped.avi");
    AddClip("failed.avi");
    AddClip("waiting.avi");
    tasks[0].status = task_finished;
    tasks[0].output_path = out / "done.mp4";
    tasks[1].checked = false;
    tasks[2].status = task_failed;
    tasks[2].failure_reason = "left from the last run";
    driver.StartConverting();

    EXPECT_EQ(window.highlighted, (std::vector<int>{2, 3}));
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[0].output_path, out / "done.mp4");
    EXPECT_FALSE(std::filesystem::exists(out / "done.mp4")); // never written again
    EXPECT_EQ(tasks[1].status, task_not_converted);
    EXPECT_EQ(tasks[2].status, task_finished);
    EXPECT_TRUE(tasks[2].failure_reason.empty());
    EXPECT_EQ(tasks[3].status, task_finished);
    EXPECT_EQ(driver.LastRun().task_count, 2);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion finished successfully ."));

    // With nothing left to convert, Start says so and starts nothing.
    driver.StartConverting();
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[1].first, CenterMessageText("Every checked video is already converted ."));
    EXPECT_EQ(window.button_changes.size(), 2u);
}

TEST_F(DriverMediaTest, ABrokenSourceFailsAloneAndBlocksTheShutdown) {
    AddClip("first.avi");
    AddBroken("broken.avi");
    AddClip("last.avi");
    window.shutdown_checked = true;
    driver.StartConverting();

    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[1].status, task_failed);
    EXPECT_EQ(tasks[2].status, task_finished);
    EXPECT_EQ(ProgressCellOf(tasks[1]).text, "Failed");
    EXPECT_EQ(window.shutdowns, 0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion finished , 1 of 3 files failed ."));
    EXPECT_EQ(window.messages[0].second, "Error");
    EXPECT_EQ(driver.LastRun().failed, 1);
}

TEST_F(DriverMediaTest, StopDuringTheSecondTaskEndsTheRun) {
    AddClip("a.avi");
    AddClip("b.avi", 3.0);
    AddClip("c.avi");
    window.shutdown_checked = true;
    // The window's Stop button, pressed while the engine pumps events during the second task (its output
    // file exists from the moment the engine parsed its arguments).
    struct Stopper {
        ConversionDriver* driver;
        std::string second_output;
    } stopper{&driver, out / "b.mp4"};
    set_message_pump(
        [](void* context) {
            auto* s = static_cast<Stopper*>(context);
            if (s->driver->Converting() && s->driver->ConvertingRow() == 1 && !s->driver->StopRequested() &&
                std::filesystem::exists(s->second_output))
                s->driver->StopConverting();
        },
        &stopper);
    driver.StartConverting();

    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[1].status, task_stopped);
    EXPECT_EQ(ProgressCellOf(tasks[1]).text, "Stopped");
    EXPECT_EQ(tasks[2].status, task_not_converted);
    // The part written before the stop is a complete file; nothing was written for the third task.
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "b.mp4"));
    EXPECT_FALSE(std::filesystem::exists(out / "c.mp4"));
    EXPECT_EQ(window.highlighted, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(window.shutdowns, 0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion stopped , 1 of 3 files finished ."));
    EXPECT_TRUE(driver.StopRequested());
    EXPECT_EQ(settings.arguments.Count(), 1); // Stop empties the vector once the engine has returned

    // The next Start clears the stop and converts everything again, next to the earlier files.
    set_message_pump(nullptr, nullptr);
    driver.StartConverting();
    for (const TaskRecord& task : tasks)
        EXPECT_EQ(task.status, task_finished);
    EXPECT_EQ(tasks[1].output_name, "b_2");
    EXPECT_EQ(tasks[2].output_name, "c");
}

TEST_F(DriverMediaTest, AStopBetweenTwoTasksStartsNoFurtherTask) {
    AddClip("a.avi");
    AddClip("b.avi");
    // Stop arrives after the first task's last packet: the driver's own check of pending events sees it.
    set_message_pump(
        [](void* context) {
            auto* d = static_cast<ConversionDriver*>(context);
            if (d->ConvertingRow() == 1 && !d->StopRequested()) d->StopConverting();
        },
        &driver);
    driver.StartConverting();
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[1].status, task_not_converted);
    EXPECT_FALSE(std::filesystem::exists(out / "b.mp4"));
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion stopped , 1 of 2 files finished ."));
}

TEST_F(DriverMediaTest, NamesThatLookLikeOptionsReachTheEngineAsFiles) {
    AddClip("-dash.avi");
    std::filesystem::create_directory(sources / "-folder");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(sources.Path());
    tasks[0].source_path = "-dash.avi";
    window.folder = "-folder";
    driver.StartConverting();
    std::filesystem::current_path(previous);
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_TRUE(std::filesystem::is_regular_file(sources / "-folder/-dash.mp4"));
}

TEST_F(DriverMediaTest, ProgressReportsMeasureSpeedFromTheTaskStart) {
    AddClip("clip.avi", 2.0);
    // The task starts at 1000 ms; every report comes 10.5 s later, which counts as 10 whole seconds.
    int calls = 0;
    driver.clock_ms = [&calls] { return int64_t(calls++ == 0 ? 1000 : 11500); };
    std::vector<std::string> texts;
    window.on_redraw = [&](int row, int column) {
        if (column == 4 && tasks[size_t(row)].status == task_not_converted)
            texts.push_back(ProgressCellOf(tasks[size_t(row)]).text);
    };
    driver.StartConverting();
    ASSERT_EQ(tasks[0].status, task_finished);
    ASSERT_FALSE(texts.empty());
    EXPECT_GT(tasks[0].output_kb, 0);
    EXPECT_DOUBLE_EQ(tasks[0].speed, tasks[0].done_seconds / 10);
}

TEST_F(DriverMediaTest, TwoRunsInARowShareNoArguments) {
    AddClip("clip.avi");
    settings.title = "left over";
    settings.vcodec = "wmv2";
    settings.input_file = "/nowhere.avi";
    settings.start_time = 5;
    driver.StartConverting();
    const std::vector<std::string>& entries = settings.arguments.Entries();
    for (const char* stale : {"left over", "wmv2", "/nowhere.avi", "-ss"})
        EXPECT_EQ(std::find(entries.begin(), entries.end(), stale), entries.end()) << stale;
    EXPECT_EQ(entries.back(), out / "clip.mp4");
}

} // namespace
