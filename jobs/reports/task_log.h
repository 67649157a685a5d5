// The log of a task: what the engine printed while it converted the task and the command it ran, kept as one
// text file in "quillon/logs" of the user's cache folder (beside the intermediate files; the queue itself is
// kept in the data folder), for the window and the batch command alike. A file is bounded (the start and the
// end of a huge output are kept), and old logs are pruned.
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Text kept within a bound: its first head_bytes and its last tail_bytes, with a line between them saying
// how much was left out.
class BoundedLogText {
  public:
    explicit BoundedLogText(size_t head_bytes = 64 * 1024, size_t tail_bytes = 192 * 1024);
    void Append(std::string_view text);
    std::string Text() const;

  private:
    size_t m_head_bytes;
    size_t m_tail_bytes;
    std::string m_head;
    std::string m_tail; // grows to twice its bound before its front goes, so appends stay cheap
    size_t m_left_out = 0;
};

// What one log holds.
struct TaskLogEntry {
    std::string source_path;
    std::vector<std::string> command; // program and arguments
    std::string outcome;              // "Finished", "Stopped" or "Failed: <reason>"
    std::string diagnostics;          // the engine's output, already bounded
    std::string picture_light;        // the source's HDR, as probed; empty for standard video
};

// The folder of the task logs: "quillon/logs" in the user's cache folder.
QString TaskLogFolder();

// The command as one line a shell would run as it was: each argument that needs it in single quotes.
std::string CommandLineText(const std::vector<std::string>& command);

// Writes `entry` to a new file in `folder` (made when missing), named by the time, the process and a count,
// with the source's name made safe; then prunes the folder. Returns the file's path, or empty with the reason
// in `error`.
std::string WriteTaskLog(const QString& folder, const TaskLogEntry& entry, std::string& error);

// Removes the logs of `folder` beyond the newest `keep_count` and any older than `keep_days`.
void PruneTaskLogs(const QString& folder, int keep_count, int keep_days);

struct ChildOutcome; // jobs/run/child_outcome.h
// Writes the log of a child's run of the task whose source is `source_path` (of HDR `picture_light`, empty
// for standard video), ended with `status` (jobs/task/task_list.h) and, when failed, `reason`, into
// TaskLogFolder(). Returns its path, or empty when it could not be written (said on standard error: a log
// is never worth a task).
std::string KeepChildRunLog(const std::string& source_path, const std::string& picture_light,
                            const ChildOutcome& outcome, int status, const std::string& reason);

// How many logs a folder keeps, and for how long.
inline constexpr int kept_task_logs = 300;
inline constexpr int task_log_days = 30;
