// How far a whole run has come, for the launcher icon: the share of the run's seconds converted and the
// count of tasks still to end.
#pragma once

#include "jobs/task_list.h"

struct TaskListProgress {
    double fraction = 0; // 0 to 1
    int tasks_left = 0;  // tasks of the run that have not ended, the one converting included
};

// The progress of a run over the checked rows of `tasks`: each counts with the length of its trim range
// (every task alike when no range has a length); an ended task (finished, failed, stopped) counts whole, a
// RealMedia task's pre-conversion as the first half of its range.
TaskListProgress TaskListProgressOf(const TaskArray& tasks);
