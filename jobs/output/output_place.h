// Where a task's output goes under the run's output rules (jobs/output/output_rules.h): the name from the
// pattern, the task's sub-folder when the tree is kept, and the existing-file rule. Every part stays inside
// the output folder: a sub-folder is made one real folder at a time, never through a link, "..", or an
// absolute part.
#pragma once

#include "jobs/output/output_rules.h"
#include "jobs/task/task_list.h"

#include <string>

struct OutputPlace {
    std::string path;     // the file to write; empty when the task is skipped or failed
    bool skipped = false; // the name was taken and the rule says skip
    std::string error;    // why no file can be written, in plain words
};

// Chooses the output of `task` in `output_folder` and, for a new name, reserves it by creating it empty (so
// no two tasks get the same file). Sets task.output_name. A file `tasks` shows another task finished writing
// in this run is never overwritten: that task's name is numbered instead.
OutputPlace PlaceOutput(const std::string& output_folder, TaskRecord& task, const OutputRules& rules,
                        const TaskArray& tasks);

// The sub-folder `relative` of `folder`, made where missing, one real folder at a time. Empty, with the
// reason in `error`, when a part is empty, "." or "..", or is anything but a real folder (a link included).
std::string MakeSubfolder(const std::string& folder, const std::string& relative, std::string& error);

// The sub-folder that keeps `source_path`'s place in the tree under `root` (the folder the user added):
// "" for a file directly in it, "a/b" for one in root/a/b; "" too when the file is not under it.
std::string SubfolderInTree(const std::string& root, const std::string& source_path);
