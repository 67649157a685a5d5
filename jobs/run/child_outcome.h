// How an engine child's run ended: the record the child hands its owner and the task's log is written from.
// It stands on its own, so the log (jobs/reports/task_log.h) can read it without knowing the child.
#pragma once

#include <string>
#include <vector>

// How a child's run ended.
struct ChildOutcome {
    int result = 1;      // the engine's result: 0 done, 255 stopped, anything else failed
    std::string reason;  // for a failure: the engine's last error lines, or how the child ended
    std::string warning; // for a completed run: what the engine wants said beside it, or empty
    // Where a failed run went wrong, as the engine told it on its channel (jobs/reports/failure_reasons.h):
    // its stage word (empty when it told none) and the libraries' error code.
    std::string failure_stage;
    int failure_code = 0;
    // The signal that ended the child when it did not end by itself (not a kill of ours).
    int crash_signal = 0;
    std::vector<std::string> command; // the program and its arguments, as started
    std::string diagnostics; // what the child printed on standard error, bounded (jobs/reports/task_log.h)
};
