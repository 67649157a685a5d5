// Choosing the output file of a task: the title with the format's extension in the output folder, numbered
// _2, _3, ... when the name is taken, so that nothing is ever overwritten.
#pragma once

#include "jobs/task_list.h"

#include <string>

// Returns the full path to write for `task` in `folder` with `extension`, and stores the chosen name
// (without folder and extension) in task.output_name. Any existing file, folder or link counts as taken.
std::string MakeOutputPath(const std::string& folder, TaskRecord& task, const std::string& extension);

// Sets the output_name of every task a run would convert (all but the finished ones), in list order, to the
// name MakeOutputPath will choose for it in `folder` with `extension`: the names earlier checked tasks of the
// list will have written by then count as taken too.
void PlanOutputNames(TaskArray& tasks, const std::string& folder, const std::string& extension);
