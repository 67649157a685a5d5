/*
 * Combines the checked tasks into a single progress figure. TaskFraction gives each task a share
 * from 0 to 1. TaskListProgressOf weights those shares by each task's trim length, and falls back
 * to a plain mean when no task has a length.
 */
#include "jobs/task_list_progress.h"

#include <algorithm>

namespace {

// The part of `task` done, 0 to 1.
double TaskFraction(const TaskRecord& task) {
    // Any status other than task_not_converted counts as complete.
    if (task.status != task_not_converted) return 1;
    const double span = task.end_seconds - task.begin_seconds;
    const double engine = span > 0 ? std::clamp(task.done_seconds / span, 0.0, 1.0) : 0;
    if (task.needs_preconversion == 0) return engine;
    // The pre-conversion fills the first half: 40 percent gives 0.2. In phase 2, an engine
    // fraction of 0.5 gives 0.75.
    if (task.preconversion_phase == 1) return std::clamp(task.preconversion_percent / 100, 0.0, 1.0) * 0.5;
    if (task.preconversion_phase == 2) return 0.5 + engine * 0.5;
    // A task that needs pre-conversion but is in any other phase counts as not started.
    return 0;
}

} // namespace

TaskListProgress TaskListProgressOf(const TaskArray& tasks) {
    TaskListProgress progress;
    double total = 0, done = 0;
    int counted = 0;
    double fraction_sum = 0;
    for (const TaskRecord& task : tasks) {
        if (!task.checked) continue;
        const double fraction = TaskFraction(task);
        // A reversed range weighs zero rather than negative.
        const double span = std::max(task.end_seconds - task.begin_seconds, 0.0);
        total += span;
        done += span * fraction;
        fraction_sum += fraction;
        ++counted;
        progress.tasks_left += task.status == task_not_converted;
    }
    if (total > 0)
        progress.fraction = done / total;
    else if (counted > 0)
        progress.fraction = fraction_sum / counted;
    progress.fraction = std::clamp(progress.fraction, 0.0, 1.0);
    return progress;
}
