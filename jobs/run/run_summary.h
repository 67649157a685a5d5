// What a run tells the rest of the program while it goes on and when it ends: the records the driver's
// RunProgressed and RunFinished signals carry, for the window's title, the desktop's notification and the
// launcher's progress.
#pragma once

#include <string>
#include <vector>

// The whole run at one moment.
struct RunProgress {
    int task_count = 0;               // tasks this run converts
    int tasks_done = 0;               // of them, ended: finished, failed or stopped
    int running = 0;                  // converting right now
    double percent = 0;               // of the whole run, 0 to 100, weighted by each task's trim range
    long long remaining_seconds = -1; // of the whole run; -1 while there is no estimate
};

// A task that failed in the run, for the final message.
struct FailedTask {
    int row = -1;
    std::string file_name; // the source's name, without its folder
    std::string reason;    // the engine's last error lines, or how the converter ended
};

// How the last run ended, task by task. Only the tasks the run converted are counted.
struct RunSummary {
    int task_count = 0;
    int finished = 0;
    int failed = 0;
    int stopped = 0; // tasks cut short by the stop
    bool stop_requested = false;
    int skipped = 0; // tasks whose output file was already there, under the rule that skips them
    std::vector<FailedTask> failures; // in row order
    std::string output_folder;        // where the run wrote
};

// The final message of a run and its caption.
struct FinalMessage {
    std::string text;
    std::string caption;
};
FinalMessage FinalMessageOf(const RunSummary& summary);
// The failed files of a run with their reasons, one paragraph each; empty when none failed.
std::string FailureDetailsOf(const RunSummary& summary);

// Pads `text` with spaces to 99 characters, centred; texts of 100 characters or more come back unchanged.
std::string CenterMessageText(const std::string& text);
