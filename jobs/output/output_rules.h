// The room of the output files: the rules a run names and places its files by (this header), where one
// task's file goes under them (output_place), and a free name in a folder (output_naming).
//
// How a task's output file is named and placed: what to do when a file of that name is already there, the
// name pattern, and whether a folder's tree is kept under the output folder. One set for a run; the window
// remembers it (jobs/settings/output_rules_setting.h) and quillon-batch takes it from its command line.
#pragma once

#include "jobs/task/task_list.h"

#include <optional>
#include <string>

// What a run does when the output file's name is taken.
enum class ExistingFileRule {
    number,    // write beside it, numbered _2, _3, ... (nothing is ever overwritten)
    skip,      // leave the file and the task alone: the task is shown as skipped
    overwrite, // replace the file (never a link or anything but a plain file)
};

struct OutputRules {
    ExistingFileRule existing = ExistingFileRule::number;
    std::string name_pattern = "{name}";
    bool keep_folder_tree = true; // a task with a sub-folder (added with its folder) writes into it
};

// "number", "skip", "overwrite" and back; nothing for any other word.
std::optional<ExistingFileRule> ExistingFileRuleOf(const std::string& word);
std::string ExistingFileRuleWord(ExistingFileRule rule);

// The pattern's fields: {name} the source's name without folder and extension, {profile} the task's profile
// ("Custom" for the user's own choices), {size} the picture's size ("320x240": the profile's, or the
// source's as probed, fitted into a device profile's box; "source" when the source's is not known). Returns
// the output name without extension, with every character a file name cannot hold ('/', control characters)
// replaced by '_'; an empty or dot-only result falls back to the source's name.
std::string OutputNameOf(const std::string& pattern, const TaskRecord& task);

// Empty when `pattern` is usable, else why not (an unknown field, an unclosed brace, nothing at all).
std::string NamePatternProblem(const std::string& pattern);
