/*
 * Tests the conversion driver and the plain functions around it: centring of message text, the
 * mapping from an engine result and the output file's existence to a task status, the closing
 * message of a run, and the automatic count of simultaneous conversions. The plain functions are
 * checked from case tables. The driver tests build TaskRecord rows, add them with AppendTask
 * through the FakeWindow's Added, and call StartConverting. When a run really starts, they wait
 * with WaitForRunEnd. Then they read what the window recorded: messages, button changes, preview
 * stops, redrawn columns, shutdowns and final details.
 */
#include "fake_window.h"
#include "jobs/run/conversion_driver.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

TEST(CenterMessageText, PadsTo99Centred) {
    const std::string text = "Conversion finished successfully .";
    const std::string centred = CenterMessageText(text);
    // The text is 34 characters, so 65 spaces pad it to 99: 33 go before and 32 after, the odd
    // space falling on the right. Empty text gets 50 and 49. Text of 98 gets its single space on
    // the left, and text of 99 or more comes back unchanged, never cut.
    EXPECT_EQ(centred, std::string(33, ' ') + text + std::string(32, ' '));
    EXPECT_EQ(CenterMessageText(""), std::string(50, ' ') + std::string(49, ' '));
    EXPECT_EQ(CenterMessageText(std::string(99, 'x')), std::string(99, 'x'));
    EXPECT_EQ(CenterMessageText(std::string(98, 'x')), " " + std::string(98, 'x'));
    EXPECT_EQ(CenterMessageText(std::string(100, 'x')), std::string(100, 'x'));
    EXPECT_EQ(CenterMessageText(std::string(150, 'x')), std::string(150, 'x'));
}

TEST(TaskOutcome, OnlyACompletedRunWithItsFileFinishes) {
    struct Case {
        int result;
        bool exists;
        int status;
        bool whole_range = false; // the engine's last report reached the range's end
    };
    // Result 0 finishes only if the file exists. 255 is stopped, except when whole_range is set
    // and the file exists, which counts as finished. Every other result, including -1, fails even
    // when a file exists, and whole_range does not save result 1.
    const std::vector<Case> cases = {
        {0, true, task_finished},  {0, false, task_failed},    {1, false, task_failed},
        {1, true, task_failed},    {-1, true, task_failed},    {-1, false, task_failed},
        {255, true, task_stopped}, {255, false, task_stopped},
        // Stop pressed as the engine closed a complete file: finished, not stopped; without the file, stopped.
        {255, true, task_finished, true}, {255, false, task_stopped, true}, {1, true, task_failed, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaskOutcome(c.result, c.exists, c.whole_range), c.status) << c.result << c.exists << c.whole_range;
}

TEST(FinalMessage, SuccessOnlyWhenEveryTaskFinished) {
    struct Case {
        RunSummary summary;
        const char* text;
        const char* caption;
    };
    // The caption is Error only when a run that was not stopped had failures. A stopped run keeps
    // Information even with a failure, and adds the failed count only when it is not zero. With a
    // total of one the text says "file", not "files".
    const std::vector<Case> cases = {
        {{3, 3, 0, 0, false}, "Conversion finished successfully .", "Information"},
        {{3, 2, 1, 0, false}, "Conversion finished , 1 of 3 files failed .", "Error"},
        {{1, 0, 1, 0, false}, "Conversion finished , 1 of 1 file failed .", "Error"},
        {{3, 1, 0, 1, true}, "Conversion stopped , 1 of 3 files finished .", "Information"},
        {{3, 0, 1, 1, true}, "Conversion stopped , 0 of 3 files finished , 1 failed .", "Information"},
        {{2, 2, 0, 0, true}, "Conversion stopped , 2 of 2 files finished .", "Information"},
        // A task the engine ended as stopped (the q key on its terminal) while the driver was not asked to.
        {{2, 1, 0, 1, false}, "Conversion stopped , 1 of 2 files finished .", "Information"},
    };
    for (const Case& c : cases) {
        const FinalMessage message = FinalMessageOf(c.summary);
        EXPECT_EQ(message.text, c.text);
        EXPECT_EQ(message.caption, c.caption);
    }
}

struct DriverFixture : ::testing::Test {
    FakeWindow window;
    TaskArray tasks;
    ConversionSettings settings;
    // Members are built in the order they are declared, so window, tasks and settings already
    // exist when driver is built from them; moving driver above them would hand it unbuilt
    // objects.
    ConversionDriver driver{window, tasks, settings};
};

TEST_F(DriverFixture, EmptyListDoesNothing) {
    window.folder = "/tmp";
    // With no rows, even with a folder set, the driver starts nothing and shows nothing.
    driver.StartConverting();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(window.button_changes.empty());
    EXPECT_FALSE(driver.Converting());
}

TEST_F(DriverFixture, EmptyFolderIsRefusedWithAMessage) {
    TaskRecord task;
    task.source_path = "/v/clip.avi";
    task.title = "clip";
    AppendTask(tasks, window.Added(task));
    // The empty folder is caught before the button or preview is touched, and the row keeps its
    // status.
    driver.StartConverting();
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Please set the output directory firstly !"));
    EXPECT_EQ(window.messages[0].second, "Error");
    EXPECT_TRUE(window.button_changes.empty());
    EXPECT_EQ(window.preview_stops, 0);
    EXPECT_FALSE(driver.Converting());
    EXPECT_EQ(tasks[0].status, task_not_converted);
}

TEST_F(DriverFixture, ASourceThatCannotBeOpenedFailsAndBlocksTheShutdown) {
    TempFolder out;
    window.folder = out.Path();
    // The shutdown box is ticked, so the test can show that a failed row keeps the machine
    // running: shutdowns must stay 0.
    window.shutdown_checked = true;
    TaskRecord task;
    task.source_path = out / "missing.avi";
    task.title = "missing";
    task.end_seconds = 10;
    AppendTask(tasks, window.Added(task));

    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));

    EXPECT_EQ(tasks[0].status, task_failed);
    EXPECT_FALSE(tasks[0].failure_reason.empty());
    EXPECT_EQ(window.shutdowns, 0);
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Conversion finished , 1 of 1 file failed ."));
    // The button flips on at the start and off at the end, and the preview is stopped once, before
    // converting.
    EXPECT_EQ(window.button_changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(window.preview_stops, 1);
    EXPECT_EQ(window.redrawn_columns, std::vector<int>{4});
    EXPECT_FALSE(driver.Converting());
    // The task's own settings name its file.
    EXPECT_EQ(tasks[0].output_name, "missing");
    EXPECT_EQ(tasks[0].output_path, out / "missing.mp4");
    // The name was only reserved: nothing of it stays.
    EXPECT_FALSE(std::filesystem::exists(out / "missing.mp4"));
    ASSERT_EQ(window.final_details.size(), 1u);
    EXPECT_EQ(window.final_details[0].rfind("missing.avi:\n", 0), 0u) << window.final_details[0];
    EXPECT_EQ(window.final_folders[0], out.Path());
}

TEST_F(DriverFixture, AnEmptyTrimRangeFailsItsRowWithoutWritingAndTheOthersGoOn) {
    TempFolder out;
    window.folder = out.Path();
    struct Case {
        double duration, begin, end;
        bool empty;
    } const cases[] = {{10, 5, 5, true}, {10, 7, 6, true}, {0, 0, 0, false}};
    for (const Case& c : cases) {
        TaskRecord task;
        task.source_path = out / "missing.avi"; // a range that is not empty reaches the engine, which fails
        task.title = "missing";
        task.duration_seconds = c.duration;
        task.begin_seconds = c.begin;
        task.end_seconds = c.end;
        AppendTask(tasks, window.Added(task));
    }
    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));
    for (size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].status, task_failed) << i;
        EXPECT_EQ(tasks[i].failure_reason.rfind("The trim range is empty", 0) == 0, cases[i].empty) << i;
    }
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

TEST_F(DriverFixture, ASizeLimitTooSmallForItsRowIsRefusedBeforeAnythingStarts) {
    TempFolder out;
    window.folder = out.Path();
    for (const char* name : {"short", "feature film"}) {
        TaskRecord task;
        task.source_path = out / (std::string(name) + ".avi");
        task.title = name;
        task.duration_seconds = std::string(name) == "short" ? 10 : 7200;
        task.end_seconds = task.duration_seconds;
        AppendTask(tasks, window.Added(task));
        // 128 kbit/s of sound alone over 7200 s is 16 kB/s × 7200 = 115.2 MB, far over 8 MB, while
        // 10 s needs only 0.16 MB. So only the feature film row is named, and the whole run is
        // refused.
        tasks.back().settings.size_limit_mb = 8;
        tasks.back().settings.audio_bitrate = 128;
    }
    driver.StartConverting();
    EXPECT_FALSE(driver.Converting());
    ASSERT_EQ(window.messages.size(), 1u);
    const std::string& text = window.messages[0].first;
    EXPECT_EQ(text.rfind("Nothing was converted: a size limit is too small.", 0), 0u) << text;
    EXPECT_NE(text.find("feature film.avi: "), std::string::npos) << text;
    EXPECT_EQ(text.find("short.avi"), std::string::npos) << text;
    EXPECT_EQ(tasks[0].status, task_not_converted);
    EXPECT_TRUE(window.button_changes.empty());
    EXPECT_TRUE(std::filesystem::is_empty(out.Path()));
}

TEST_F(DriverFixture, UncheckedAndFinishedRowsAreLeftOut) {
    TempFolder out;
    window.folder = out.Path();
    for (const char* name : {"a", "b"}) {
        TaskRecord task;
        task.source_path = out / (std::string(name) + ".avi");
        task.title = name;
        AppendTask(tasks, window.Added(task));
    }
    // A finished row and an unchecked row are both left out. With nothing left to do, a message is
    // shown instead of a run.
    tasks[0].status = task_finished;
    tasks[1].checked = false;
    driver.StartConverting();
    EXPECT_FALSE(driver.Converting());
    EXPECT_EQ(tasks[0].status, task_finished);
    EXPECT_EQ(tasks[1].status, task_not_converted);
    EXPECT_TRUE(window.button_changes.empty());
    ASSERT_EQ(window.messages.size(), 1u);
    EXPECT_EQ(window.messages[0].first, CenterMessageText("Every checked video is already converted ."));
}

TEST(SimultaneousConversions, AutoUsesHalfTheCoresButAtLeastTwo) {
    // The table pins half the cores, with 0 and 1 cores giving 1 and 2 to 4 cores giving 2. The
    // result is capped at 8, so 16 and 64 cores both give 8.
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 2},
                                                    {8, 4}, {16, 8}, {64, 8}};
    for (const auto& [cores, expected] : cases)
        EXPECT_EQ(AutoSimultaneousConversions(cores), expected) << cores;
    // A count given explicitly passes through as it is. 0 is only required to resolve to at least
    // one, since the machine's core count is not known here.
    EXPECT_EQ(ResolveSimultaneousConversions(3), 3);
    EXPECT_GE(ResolveSimultaneousConversions(0), 1);
}

} // namespace
