// The room of what a run leaves for the person: failures in plain words (this header), the log of each task
// (task_log), and what the end of a run does (when_done).
//
// Why a task failed, in plain words: a table from where the engine's run went wrong (its stage and the
// libraries' error code, told on the progress channel) and the facts of the source to one sentence the
// user can act on. The engine's own lines stay in the task's log (jobs/reports/task_log.h).
#pragma once

#include "jobs/task/task_list.h"

#include <string>

struct ChildOutcome;

// What is known of a failed run.
struct FailureFacts {
    std::string stage;     // the engine's stage word ("source-open", "output-write", ...); empty: none told
    int code = 0;          // the libraries' error code (an AVERROR value, -errno for system errors)
    int crash_signal = 0;  // the signal that ended the converter, when it did not end by itself
    bool source_has_picture = true; // as the source was probed when the task was added
    bool source_has_sound = true;
};

// The sentence for `facts`, or empty when the table has none (the caller keeps the engine's own lines).
std::string PlainFailureReason(const FailureFacts& facts);

// The reason a task's row shows for a failed child run: the table's sentence, else the engine's own last lines
// (which end with its "Conversion failed: ..." line), else that nothing was written.
std::string TaskFailureReason(const ChildOutcome& outcome, const TaskRecord& task);

// Why the source at `path` could not be opened when it was added: gone, not readable by this account, or no
// video the libraries can read.
std::string UnopenedSourceReason(const std::string& path);

// The reason for a task that failed with `reason` after it had failed with `previous` (empty: it had not): a
// task that fails the same way twice says so, so the user stops retrying what cannot work.
std::string RepeatedFailureReason(const std::string& previous, const std::string& reason);
