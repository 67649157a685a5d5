// Choosing the output file of a task: the title with the format's extension in the output folder, numbered
// _2, _3, ... when the name is taken, so that nothing is ever overwritten.
#pragma once

#include "jobs/task_list.h"

#include <string>

// Returns the full path to write for `task` in `folder` with `extension`, and stores the chosen name
// (without folder and extension) in task.output_name. Any existing file, folder or link counts as taken.
std::string MakeOutputPath(const std::string& folder, TaskRecord& task, const std::string& extension);

// The output path of a task that is about to be written while other tasks may be choosing names too: the
// first free name as MakeOutputPath numbers them, taken at once by creating it empty and exclusively, so no
// two tasks ever get the same file. Returns the path (and sets task.output_name), or an empty path with the
// reason in `error` when no file can be created in `folder`.
std::string ReserveOutputPath(const std::string& folder, TaskRecord& task, const std::string& extension,
                              std::string& error);
