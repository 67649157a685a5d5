// quillon-batch's track options applied with the same rules as the window's: preferences into the command's
// settings, a subtitle file or burning into each task's own choice.
#pragma once

#include "jobs/task/task_list.h"
#include "tools/batch/batch_options.h"

// --audio-lang and a subtitle rule of --subtitles as the preferences of `settings`.
void ApplyBatchTrackPreferences(const BatchOptions& options, OutputSettings& settings);
// --subtitles FILE (a word that is no rule) and --burn as `task`'s own choice; the rest the rules decide.
// Call after the task has its settings.
void ApplyBatchTrackChoice(const BatchOptions& options, TaskRecord& task);
