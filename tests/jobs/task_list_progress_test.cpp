// The whole run's progress as the launcher icon shows it.
#include "jobs/task_list_progress.h"

#include <gtest/gtest.h>

namespace {

TaskRecord Task(double seconds, int status = task_not_converted, double done = 0) {
    TaskRecord task;
    task.begin_seconds = 10;
    task.end_seconds = 10 + seconds;
    task.status = status;
    task.done_seconds = done;
    return task;
}

TEST(TaskListProgress, CountsEveryCheckedTaskByItsRangeAndTheTasksNotEnded) {
    TaskRecord unchecked = Task(1000);
    unchecked.checked = false;
    // A pre-conversion weighs half of its task. At 50 percent in phase 1 that is 0.5 × 0.5 = 0.25.
    // In phase 2 it counts whole, and the engine has done 20 s of 40 s, so 0.5 + 0.5 × 0.5 = 0.75.
    TaskRecord preconverting = Task(40);
    preconverting.needs_preconversion = 1;
    preconverting.preconversion_phase = 1;
    preconverting.preconversion_percent = 50;
    TaskRecord preconverted = preconverting;
    preconverted.preconversion_phase = 2;
    preconverted.done_seconds = 20;
    // With no length to weigh by, each zero-range task counts as one equal share. One of two
    // finished gives 0.5.
    TaskRecord zero_range = Task(0);

    struct Case {
        const char* name;
        TaskArray tasks;
        double fraction;
        int left;
    };
    const Case cases[] = {
        {"no tasks", {}, 0, 0},
        {"nothing done yet", {Task(30), Task(10)}, 0, 2},
        {"the first of two a quarter done", {Task(30, task_not_converted, 10), Task(10)}, 0.25, 2},
        {"ended tasks count whole, whatever their end",
         {Task(10, task_finished), Task(10, task_failed), Task(10, task_stopped), Task(10)},
         0.75,
         1},
        {"an unchecked row is no part of the run", {Task(10, task_finished), unchecked, Task(10)}, 0.5, 1},
        {"a pre-conversion half done is a quarter of its task", {preconverting}, 0.25, 1},
        {"then the engine half of the rest", {preconverted}, 0.75, 1},
        {"a position beyond the range is the whole task", {Task(10, task_not_converted, 99)}, 1, 1},
        {"ranges without length count alike", {zero_range, Task(0, task_finished)}, 0.5, 1},
        {"everything ended", {Task(5, task_finished), Task(7, task_failed)}, 1, 0},
    };
    // Each case checks both the fraction and the count of checked tasks not yet finished, failed
    // or stopped. An empty list gives 0 for both.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaskListProgress progress = TaskListProgressOf(c.tasks);
        EXPECT_DOUBLE_EQ(progress.fraction, c.fraction);
        EXPECT_EQ(progress.tasks_left, c.left);
    }
}

} // namespace
