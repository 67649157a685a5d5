// What a user does to a run besides Start and Stop, below the window: the order of rows, the working clock
// that leaves out the pauses, and what the end of a run does.
#include "jobs/run/run_clock.h"
#include "jobs/run/run_control.h"
#include "jobs/task/task_order.h"
#include "jobs/reports/when_done.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

TaskArray Named(const std::vector<std::string>& names) {
    TaskArray tasks;
    for (const std::string& name : names) {
        TaskRecord task;
        task.title = name;
        tasks.push_back(task);
    }
    return tasks;
}

std::string Titles(const TaskArray& tasks) {
    std::string titles;
    for (const TaskRecord& task : tasks)
        titles += task.title;
    return titles;
}

TEST(TaskOrder, RowsMoveTogetherBeforeTheirTargetAndTheOrderSaysWhereEachCameFrom) {
    struct Case {
        std::vector<int> rows;
        int before;
        const char* titles;
        std::vector<int> order; // empty: nothing moved
    };
    const Case cases[] = {
        {{2}, 0, "cabd", {2, 0, 1, 3}},
        {{0}, 4, "bcda", {1, 2, 3, 0}},
        {{1, 3}, 0, "bdac", {1, 3, 0, 2}},
        {{3, 1, 3}, 1, "abdc", {0, 1, 3, 2}}, // any order, repeats once
        {{0, 1}, 3, "cabd", {2, 0, 1, 3}},
        {{1}, 1, "abcd", {}}, // already there
        {{1}, 2, "abcd", {}},
        {{7, -1}, 0, "abcd", {}}, // no such rows
        {{1}, 5, "abcd", {}},     // no such place
    };
    for (const Case& c : cases) {
        TaskArray tasks = Named({"a", "b", "c", "d"});
        const std::vector<int> order = MoveTaskRows(tasks, c.rows, c.before);
        EXPECT_EQ(order, c.order) << c.titles;
        EXPECT_EQ(Titles(tasks), c.titles);
    }
    // The moved rows stay selected at their new places, and the current row goes with its record.
    const MovedSelection moved = SelectionAfterMove({1, 3, 0, 2}, {1, 3}, 2);
    EXPECT_EQ(moved.rows, (std::vector<int>{0, 1}));
    EXPECT_EQ(moved.current_row, 3);
}

TEST(RunClock, PausedStretchesAreNoWorkingTime) {
    RunClock clock;
    EXPECT_EQ(clock.WorkMs(1000), 1000);
    clock.Pause(1000);
    clock.Pause(1500); // a second Pause changes nothing
    EXPECT_TRUE(clock.Paused());
    EXPECT_EQ(clock.WorkMs(61000), 1000);
    clock.Resume(61000);
    EXPECT_EQ(clock.WorkMs(62000), 2000);
    clock.Resume(70000); // nor a Resume of what does not pause
    clock.Pause(63000);
    clock.Resume(64000);
    EXPECT_EQ(clock.WorkMs(65000), 4000);
}

// Each request says whether it changed anything, so the driver touches its jobs only then; a Stop outranks
// the stop after the current tasks, and a new run forgets the last one's pauses and stops.
TEST(RunControl, RequestsTakeEffectOnceAndANewRunForgetsThem) {
    RunControl control;
    EXPECT_TRUE(control.StartsTasks());
    EXPECT_TRUE(control.Pause(100));
    EXPECT_FALSE(control.Pause(150));
    EXPECT_FALSE(control.StartsTasks());
    EXPECT_TRUE(control.Resume(300));
    EXPECT_FALSE(control.Resume(350));
    EXPECT_EQ(control.WorkMs(400), 200);

    EXPECT_TRUE(control.StopAfterCurrent());
    EXPECT_TRUE(control.Stopping());
    EXPECT_FALSE(control.StartsTasks());
    EXPECT_TRUE(control.RequestStop());
    EXPECT_FALSE(control.RequestStop()); // the second Stop, which kills
    EXPECT_FALSE(control.StopAfterCurrent());

    control.Begin();
    EXPECT_TRUE(control.StartsTasks());
    EXPECT_FALSE(control.StopRequested() || control.StoppingAfterCurrent() || control.Paused());
    EXPECT_EQ(control.WorkMs(400), 400);
    control.RequestStop();
    EXPECT_FALSE(control.StopAfterCurrent());
    EXPECT_FALSE(control.StoppingAfterCurrent());
}

// "Stop after the current tasks" can be taken back, once per asking, and the run starts tasks again; a Stop
// cannot, and taking back what was never asked changes nothing.
TEST(RunControl, StopAfterTheCurrentTasksCanBeTakenBackButAStopCannot) {
    RunControl control;
    EXPECT_FALSE(control.WithdrawStopAfterCurrent());
    ASSERT_TRUE(control.StopAfterCurrent());
    EXPECT_TRUE(control.WithdrawStopAfterCurrent());
    EXPECT_FALSE(control.WithdrawStopAfterCurrent());
    EXPECT_FALSE(control.Stopping());
    EXPECT_TRUE(control.StartsTasks());

    ASSERT_TRUE(control.StopAfterCurrent());
    ASSERT_TRUE(control.RequestStop());
    EXPECT_FALSE(control.WithdrawStopAfterCurrent());
    EXPECT_TRUE(control.Stopping());
    EXPECT_FALSE(control.StartsTasks());
}

TEST(WhenDone, ACommandFollowsEveryRunTheUserDidNotStopTheRestOnlyACompleteOne) {
    RunSummary complete{2, 2, 0, 0, false, {}, {}};
    RunSummary with_failure{2, 1, 1, 0, false, {}, {}};
    RunSummary stopped{2, 1, 0, 1, true, {}, {}};
    struct Case {
        WhenDone action;
        bool after_complete, after_failure, after_stop;
    };
    const Case cases[] = {
        {WhenDone::nothing, false, false, false},   {WhenDone::quit, true, false, false},
        {WhenDone::suspend, true, false, false},    {WhenDone::power_off, true, false, false},
        {WhenDone::command, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WhenDoneName(c.action).toStdString());
        EXPECT_EQ(WhenDoneApplies(c.action, complete), c.after_complete);
        EXPECT_EQ(WhenDoneApplies(c.action, with_failure), c.after_failure);
        EXPECT_EQ(WhenDoneApplies(c.action, stopped), c.after_stop);
        EXPECT_EQ(WhenDoneFromName(WhenDoneName(c.action)), c.action);
    }
    EXPECT_EQ(WhenDoneFromName("reboot"), WhenDone::nothing);
}

TEST(WhenDone, TheCommandRunsWithoutAShellWithTheCountsInItsEnvironment) {
    TempFolder folder;
    // The program writes its arguments and the two counts into the file named by its first argument.
    const std::string script = folder.Touch("report.sh", "#!/bin/sh\n"
                                                         "out=\"$1\"; shift\n"
                                                         "printf '%s|' \"$@\" > \"$out\"\n"
                                                         "echo \"$QUILLON_FINISHED $QUILLON_FAILED\" >> \"$out\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string written = folder / "it ran.txt";
    RunSummary summary{5, 3, 2, 0, false, {}, {}};
    // Quoted words stay one argument; a shell's $HOME and ; are only text here.
    const QString command = QString("\"%1\" \"%2\" \"two words\" $HOME ; ")
                                .arg(QString::fromStdString(script), QString::fromStdString(written));
    EXPECT_EQ(StartWhenDoneCommand(command, summary), "");
    std::string text;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            std::ifstream file(written);
            text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            return text.find('\n') != std::string::npos;
        },
        10000));
    EXPECT_EQ(text, "two words|$HOME|;|3 2\n");

    EXPECT_NE(StartWhenDoneCommand("   ", summary), "");
    EXPECT_NE(StartWhenDoneCommand(QString::fromStdString(folder / "no such program"), summary), "");
}

} // namespace
