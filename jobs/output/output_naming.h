// Choosing the output file of a task: the title with the format's extension in the output folder, numbered
// _2, _3, ... when the name is taken, so that nothing is ever overwritten.
#pragma once

#include "jobs/output/output_rules.h"
#include "jobs/task/task_list.h"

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

// The file a stopped or failed `task` left, when its next conversion writes over it rather than beside it:
// the user asked for this task's output once, and a pile of unfinished copies is nobody's wish. Only a
// regular file in `folder` with `extension` qualifies; else empty, and the task gets a new name.
std::string UnfinishedOutputToRewrite(const TaskRecord& task, const std::string& folder,
                                      const std::string& extension);

// Removes the file a stopped or failed `task` left when its next conversion, in `folder` with `extension`,
// cannot write over it (the task's format or folder changed since): the unfinished file would stay behind
// under its old name, a copy nobody asked for. Returns the path removed, or empty.
std::string RemoveUnfinishedOutputLeftBehind(const TaskRecord& task, const std::string& folder,
                                             const std::string& extension);

// Sets the output_name of every task a run would convert (all but the finished ones), in list order, to the
// name it will be written to in `folder` (and the task's sub-folder when `rules` keep the tree) with the
// extension of the task's own format: the file a stopped or failed task left, else the name `rules`' pattern
// makes, numbered as the run will number it, with the names earlier checked tasks of the list will have written
// by then counted as taken too.
void PlanOutputNames(TaskArray& tasks, const std::string& folder, const OutputRules& rules = {});
