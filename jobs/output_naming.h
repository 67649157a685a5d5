// Choosing the output file of a task: the title with the format's extension in the output folder, numbered
// _2, _3, ... when the name is taken, so that nothing is ever overwritten.
#pragma once

#include "jobs/task_list.h"

#include <string>

// Returns the full path to write for `task` in `folder` with `extension`, and stores the chosen name
// (without folder and extension) in task.output_name. Any existing file, folder or link counts as taken.
std::string MakeOutputPath(const std::string& folder, TaskRecord& task, const std::string& extension);
