// The driver with real children of the engine program on generated clips.
#include "fake_window.h"
#include "jobs/run/conversion_driver.h"
#include "jobs/run/engine_child.h"
#include "jobs/run/progress_display.h"
#include "jobs/run/thread_share.h"
#include "small_clip.h"
#include "temp_folder.h"
#include "tools/decoded_clip.h"

#include <gtest/gtest.h>

#include <QThread>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct DriverMediaTest : ::testing::Test {
    TempFolder sources;
    TempFolder out;
    FakeWindow window;
    TaskArray tasks;
    ConversionSettings settings;
    ConversionDriver driver{window, tasks, settings};

    void SetUp() override { window.folder = out.Path(); }

    // A short generated clip, probed and added as the window adds a video.
    void AddClip(const std::string& name, double seconds = 1.0) {
        const std::string path = sources / name;
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(MakeSmallClip(path, seconds));
        MediaInfo info;
        ASSERT_TRUE(settings.ProbeFile(path, info)) << path;
        AppendTask(tasks, window.Added(NewTaskFromProbe(path, info)));
    }

    // A file whose content no demuxer takes; added without a probe so that the engine meets it.
    void AddBroken(const std::string& name) {
        TaskRecord task = NewTaskFromProbe(sources.Touch(name, "this is no video at all\n"), MediaInfo{});
        task.end_seconds = 1;
        AppendTask(tasks, window.Added(task));
    }

    void Run() {
        driver.StartConverting();
        ASSERT_TRUE(WaitForRunEnd(driver));
    }

    // Acts once, at the first redraw of a Progress cell after `row`'s engine reported a position.
    void WhenReported(int row, std::function<void()> act) {
        window.on_redraw = [this, row, act, done = false](int r, int column) mutable {
            if (done || r != row || column != 4 || tasks[size_t(row)].done_seconds <= 0) return;
            done = true;
            act();
        };
    }
};

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Whether the file at `path` opens and decodes, with at least one picture.
::testing::AssertionResult Plays(const std::string& path) {
    std::string error;
    const std::optional<DecodedClip> clip = decode_clip(path, &error);
    if (!clip) return ::testing::AssertionFailure() << path << ": " << error;
    if (!clip->video || clip->video->indexes.empty())
        return ::testing::AssertionFailure() << path << ": no picture";
    return ::testing::AssertionSuccess();
}

TEST_F(DriverMediaTest, AFullRunFinishesEveryTaskAndShutsDownWhenAsked) {
    AddClip("clip.avi");
    AddClip("other.avi");
    AddClip("third.avi");
    driver.SetSimultaneousConversions(2);
    window.shutdown_checked = true;
    std::vector<RunProgress> progress;
    std::vector<RunSummary> finished;
    std::string child_environment;
    WhenReported(0, [&] {
        child_environment = ReadAll("/proc/" + std::to_string(driver.ChildProcessId(0)) + "/environ");
    });
    QObject::connect(&driver, &ConversionDriver::RunProgressed,
                     [&](const RunProgress& p) { progress.push_back(p); });
    QObject::connect(&driver, &ConversionDriver::RunFinished,
                     [&](const RunSummary& s) { finished.push_back(s); });
    Run();

    for (const TaskRecord& task : tasks) {
        EXPECT_EQ(task.status, task_finished) << task.source_path;
        EXPECT_TRUE(Plays(task.output_path));
        // The engine's last report reached the task before the run ended.
        EXPECT_GT(task.output_kb, 0);
    }
    EXPECT_EQ(tasks[0].output_path, out / "clip.mp4");
    EXPECT_EQ(tasks[1].output_path, out / "other.mp4");
    EXPECT_EQ(window.shutdowns, 1);
    EXPECT_TRUE(window.messages.empty()); // the shutdown replaces the message
    EXPECT_EQ(window.started, (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(driver.Converting());

    // Two children at once, never more; the run's progress grows to every task done.
    ASSERT_FALSE(progress.empty());
    int most_running = 0;
    for (const RunProgress& p : progress) {
        EXPECT_EQ(p.task_count, 3);
        most_running = std::max(most_running, p.running);
    }
    EXPECT_EQ(most_running, 2);
    // Each child takes its share of the cores, not every core.
    const std::string share = std::string(thread_share_variable) + "=" +
                              std::to_string(ThreadShare(QThread::idealThreadCount(), 2));
    EXPECT_NE(child_environment.find(share + '\0'), std::string::npos);
    EXPECT_EQ(progress.back().tasks_done, 3);
    EXPECT_DOUBLE_EQ(progress.back().percent, 100);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].finished, 3);
    EXPECT_EQ(finished[0].output_folder, out.Path());
}

TEST_F(DriverMediaTest, StartConvertsOnlyWhatIsNotFinishedAndConvertAgainNumbersTheName) {
    AddClip("clip.avi", 3.0);
    std::string child_environment;
    WhenReported(0, [&] {
        child_environment = ReadAll("/proc/" + std::to_string(driver.ChildProcessId(0)) + "/environ");
    });
    Run();
    // The run's only child has every core, whatever number of conversions at once is chosen.
    ASSERT_FALSE(child_environment.empty());
    EXPECT_EQ(child_environment.find(thread_share_variable), std::string::npos);
    ASSERT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[0].output_name, "clip");

    // A second Start has nothing to do: the finished row is not converted again.
    driver.StartConverting();
    EXPECT_FALSE(driver.Converting());
    EXPECT_EQ(tasks[0].output_path, out / "clip.mp4");
    ASSERT_EQ(window.messages.size(), 2u);
    EXPECT_EQ(window.messages[1].first, CenterMessageText("Every checked video is already converted ."));

    // "Convert again" makes the row waiting: it converts beside the finished file.
    tasks[0].status = task_not_converted;
    Run();
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[0].output_name, "clip_2");
    EXPECT_EQ(tasks[0].output_path, out / "clip_2.mp4");
    EXPECT_TRUE(fs::is_regular_file(out / "clip.mp4"));
    ASSERT_EQ(window.messages.size(), 3u);
    EXPECT_EQ(window.messages[2].first, CenterMessageText("Conversion finished successfully ."));
    EXPECT_EQ(window.messages[2].second, "Information");
}

TEST_F(DriverMediaTest, ABrokenSourceFailsAloneWithItsReasonAndBlocksTheShutdown) {
    AddClip("first.avi");
    AddBroken("broken.avi");
    AddClip("last.avi");
    window.shutdown_checked = true;
    Run();

    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[1].status, task_failed);
    EXPECT_EQ(tasks[2].status, task_finished);
    EXPECT_EQ(ProgressCellOf(tasks[1]).text, "Failed");
    // The reason in plain words; the engine's own words are in the task's log.
    EXPECT_EQ(tasks[1].failure_reason, "Not a video file Quillon can read");
    EXPECT_NE(ReadAll(tasks[1].log_path).find("broken.avi"), std::string::npos) << tasks[1].log_path;
    EXPECT_TRUE(tasks[0].failure_reason.empty());
    EXPECT_FALSE(fs::exists(out / "broken.mp4")); // its reserved name is given back
    EXPECT_EQ(window.shutdowns, 0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion finished , 1 of 3 files failed ."));
    EXPECT_EQ(window.messages[0].second, "Error");
    EXPECT_EQ(window.final_details[0], "broken.avi:\n" + tasks[1].failure_reason);
    EXPECT_EQ(driver.LastRun().failed, 1);
    ASSERT_EQ(driver.LastRun().failures.size(), 1u);
    EXPECT_EQ(driver.LastRun().failures[0].row, 1);
}

TEST_F(DriverMediaTest, AChildKilledMidRunFailsItsTaskOnlyWithTheSignal) {
    AddClip("victim.avi", 20.0);
    AddClip("other.avi", 2.0);
    AddClip("last.avi", 2.0);
    driver.SetSimultaneousConversions(2);
    qint64 victim = 0;
    WhenReported(0, [&] {
        victim = driver.ChildProcessId(0);
        ASSERT_GT(victim, 0);
        kill(pid_t(victim), SIGKILL);
    });
    Run();

    ASSERT_GT(victim, 0);
    EXPECT_EQ(tasks[0].status, task_failed);
    EXPECT_EQ(tasks[0].failure_reason, "The converter stopped unexpectedly (signal 9)");
    EXPECT_EQ(tasks[1].status, task_finished);
    EXPECT_EQ(tasks[2].status, task_finished);
    EXPECT_EQ(driver.LastRun().failed, 1);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion finished , 1 of 3 files failed ."));
}

TEST_F(DriverMediaTest, StopEndsEveryChildWithAFileThatPlaysAndStartsNoFurtherTask) {
    AddClip("a.avi", 15.0);
    AddClip("b.avi", 15.0);
    AddClip("c.avi", 15.0);
    AddClip("waiting.avi");
    driver.SetSimultaneousConversions(3);
    window.shutdown_checked = true;
    // Stop once every child has written something.
    window.on_redraw = [this, stopped = false](int, int column) mutable {
        if (stopped || column != 4) return;
        for (int row = 0; row < 3; ++row)
            if (tasks[size_t(row)].done_seconds <= 0) return;
        stopped = true;
        driver.StopConverting();
    };
    Run();

    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(tasks[size_t(row)].status, task_stopped);
        EXPECT_EQ(ProgressCellOf(tasks[size_t(row)]).text, "Stopped");
        EXPECT_TRUE(Plays(tasks[size_t(row)].output_path));
    }
    EXPECT_EQ(tasks[3].status, task_not_converted);
    EXPECT_FALSE(fs::exists(out / "waiting.mp4"));
    EXPECT_EQ(window.shutdowns, 0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion stopped , 0 of 4 files finished ."));
    EXPECT_TRUE(driver.StopRequested());

    // The next Start converts the stopped tasks again over the files they left, and the waiting one; no
    // copies pile up.
    window.on_redraw = nullptr;
    const std::string first_output = tasks[0].output_path;
    Run();
    for (const TaskRecord& task : tasks)
        EXPECT_EQ(task.status, task_finished);
    EXPECT_EQ(tasks[0].output_path, first_output);
    EXPECT_EQ(tasks[1].output_name, "b");
    EXPECT_EQ(tasks[3].output_name, "waiting");
    EXPECT_FALSE(fs::exists(out / "a_2.mp4"));
}

// A stand-in for an engine program that does not honour the stop: it ignores SIGTERM and never ends.
std::string StubbornProgram(const TempFolder& folder) {
    const std::string path = folder / "stubborn-engine";
    std::ofstream(path) << "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n";
    chmod(path.c_str(), 0755);
    return path;
}

TEST_F(DriverMediaTest, AChildThatDoesNotStopIsKilledAfterItsGraceOrAtASecondStop) {
    for (const bool second_stop : {false, true}) {
        SCOPED_TRACE(second_stop ? "second Stop" : "grace over");
        tasks.clear();
        window.messages.clear();
        AddClip("clip.avi");
        driver.SetEngineProgram(StubbornProgram(sources));
        driver.SetStopGraceMs(second_stop ? 60000 : 300);
        driver.StartConverting();
        ASSERT_TRUE(driver.Converting());
        QTimer::singleShot(200, &driver, [this, second_stop] {
            driver.StopConverting();
            if (second_stop) driver.StopConverting();
        });
        ASSERT_TRUE(WaitForRunEnd(driver, 20000));
        EXPECT_EQ(tasks[0].status, task_failed);
        EXPECT_NE(tasks[0].failure_reason.find("did not finish its file after Stop"), std::string::npos);
        EXPECT_EQ(window.messages[0].first,
                  CenterMessageText("Conversion stopped , 0 of 1 file finished , 1 failed ."));
    }
}

TEST_F(DriverMediaTest, TasksOfTheSameTitleNeverShareAnOutputName) {
    for (const char* folder : {"one", "two", "three", "four"})
        AddClip(std::string(folder) + "/clip.avi");
    fs::create_directory(out / "clip_3.mp4"); // taken by something else
    driver.SetSimultaneousConversions(4);
    Run();

    std::set<std::string> outputs;
    for (const TaskRecord& task : tasks) {
        EXPECT_EQ(task.status, task_finished) << task.source_path;
        EXPECT_TRUE(Plays(task.output_path));
        outputs.insert(task.output_path);
    }
    EXPECT_EQ(outputs, (std::set<std::string>{out / "clip.mp4", out / "clip_2.mp4", out / "clip_4.mp4",
                                              out / "clip_5.mp4"}));
}

TEST_F(DriverMediaTest, NamesThatLookLikeOptionsReachTheEngineAsFiles) {
    AddClip("-dash.avi");
    fs::create_directory(sources / "-folder");
    const fs::path previous = fs::current_path();
    fs::current_path(sources.Path());
    tasks[0].source_path = "-dash.avi";
    window.folder = "-folder";
    driver.StartConverting();
    const bool ended = WaitForRunEnd(driver);
    fs::current_path(previous);
    ASSERT_TRUE(ended);
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_TRUE(fs::is_regular_file(sources / "-folder/-dash.mp4"));
}

TEST_F(DriverMediaTest, ProgressReportsMeasureSpeedFromTheTaskStart) {
    AddClip("clip.avi", 2.0);
    // The task starts at 1000 ms; every report comes 10.5 s later, which counts as 10 whole seconds.
    int64_t now = 1000;
    driver.clock_ms = [&now] { return now; };
    std::vector<std::string> texts;
    window.on_redraw = [&](int row, int column) {
        if (column == 3) now = 11500; // the output name is chosen once the task has started
        if (column == 4 && tasks[size_t(row)].status == task_not_converted)
            texts.push_back(ProgressCellOf(tasks[size_t(row)]).text);
    };
    Run();
    ASSERT_EQ(tasks[0].status, task_finished);
    ASSERT_FALSE(texts.empty());
    EXPECT_GT(tasks[0].output_kb, 0);
    EXPECT_DOUBLE_EQ(tasks[0].speed, tasks[0].done_seconds / 10);
}

// The queue edited while the first row converts: a row unticked, a row removed, and the settings of a
// waiting row changed. The run skips the first two, converts the changed row with its new settings, and
// counts only the rows it converted.
TEST_F(DriverMediaTest, WaitingRowsCanBeUntickedRemovedAndChangedWhileTheRunGoesOn) {
    AddClip("converting.avi", 2.0);
    AddClip("unticked.avi");
    AddClip("removed.avi");
    AddClip("changed.avi");
    driver.SetSimultaneousConversions(1);
    std::vector<std::string> started;
    window.on_redraw = [&](int row, int column) {
        if (column == 3) started.push_back(fs::path(tasks[size_t(row)].source_path).filename());
    };
    bool edited = false;
    auto edit = [&] {
        edited = true; // before the calls, whose own progress signals come back here
        tasks[1].checked = false;
        driver.LeaveRun({1});
        RemoveTaskAt(tasks, 2);
        driver.FollowRemoval({2});
        tasks[2].settings.width = 96; // "changed.avi", now at row 2
        tasks[2].settings.height = 72;
    };
    QObject::connect(&driver, &ConversionDriver::RunProgressed, [&] {
        if (!edited && driver.TaskStarted(0) && tasks[0].done_seconds > 0) edit();
    });
    std::vector<RunSummary> finished;
    QObject::connect(&driver, &ConversionDriver::RunFinished,
                     [&](const RunSummary& s) { finished.push_back(s); });
    Run();

    ASSERT_TRUE(edited);
    EXPECT_EQ(started, (std::vector<std::string>{"converting.avi", "changed.avi"}));
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[1].status, task_not_converted);
    EXPECT_EQ(tasks[2].status, task_finished);
    EXPECT_FALSE(fs::exists(out / "unticked.mp4"));
    EXPECT_FALSE(fs::exists(out / "removed.mp4"));
    std::string error;
    const std::optional<DecodedClip> changed = decode_clip(tasks[2].output_path, &error);
    ASSERT_TRUE(changed && changed->video) << error;
    EXPECT_EQ(changed->video->width, 96);
    EXPECT_EQ(changed->video->height, 72);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].task_count, 2);
    EXPECT_EQ(finished[0].finished, 2);
    EXPECT_EQ(window.messages.back().first, CenterMessageText("Conversion finished successfully ."));
}

// A size-limited row's first pass writes no file but is the first half of its bar: the row shows its
// percentage from the first pass on, and the bar only grows to its end.
// A size-limited row runs the engine more than once (at its quality, then maybe two passes, the first
// writing no file): it shows a figure from its first report on, and its bar never goes back.
TEST_F(DriverMediaTest, ASizeLimitedRowShowsItsProgressFromTheFirstReportAndTheBarOnlyGrows) {
    AddClip("limited.avi", 4.0);
    tasks[0].settings.size_limit_mb = 0.2;
    tasks[0].settings.audio_bitrate = 64;
    struct Seen {
        std::string text;
        int bar;
    };
    std::vector<Seen> seen;
    window.on_redraw = [&](int row, int column) {
        if (column != 4 || tasks[size_t(row)].status != task_not_converted) return;
        const ProgressCell cell = ProgressCellOf(tasks[size_t(row)]);
        seen.push_back({cell.text, cell.bar_position});
    };
    Run();
    ASSERT_EQ(tasks[0].status, task_finished) << tasks[0].failure_reason;
    const auto first_pass = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.bar >= 0; });
    ASSERT_NE(first_pass, seen.end());
    EXPECT_NE(first_pass->text.find('%'), std::string::npos) << first_pass->text;
    for (auto it = first_pass + 1; it != seen.end(); ++it) {
        EXPECT_GE(it->bar, (it - 1)->bar) << it->text;
        EXPECT_NE(it->text.find('%'), std::string::npos) << "a reported row went blank";
    }
    EXPECT_GT(seen.back().bar, 50);
}

TEST_F(DriverMediaTest, TheChildGetsTheVectorOfTheTaskAndNothingOfAnEarlierOne) {
    AddClip("clip.avi");
    settings.title = "left over";
    settings.vcodec = "wmv2";
    settings.input_file = "/nowhere.avi";
    settings.start_time = 5;
    Run();
    ASSERT_EQ(tasks[0].status, task_finished);
    const std::vector<std::string>& entries = settings.arguments.Entries();
    for (const char* stale : {"left over", "wmv2", "/nowhere.avi", "-ss"})
        EXPECT_EQ(std::find(entries.begin(), entries.end(), stale), entries.end()) << stale;
    EXPECT_EQ(entries.back(), out / "clip.mp4");
}

} // namespace
