// The task list kept between starts of the program: one JSON file in the user's data folder, written
// whenever the list changes and read at the next start. It lives here, without any window, so that the
// batch command can read and write the same file.
#pragma once

#include "jobs/task/task_list.h"

#include <QString>

#include <string>
#include <vector>

// queue.json in the program's data folder, taken over from where earlier versions kept it.
QString DefaultQueueFilePath();

// The file's text for `tasks`: sources, trim ranges, titles, output names and paths, check state, each task's
// own settings (its profile's name and the settings as profile attributes), and the outcome of rows that
// finished (with any warning), failed (with the reason) or were stopped. Progress figures are not kept.
QByteArray QueueFileText(const TaskArray& tasks);

// Reads `text` into `tasks` as the list comes back at a start: finished, failed and stopped rows keep their
// state, a row cut off in the middle of its conversion (waiting, with a file of its own) comes back stopped,
// every other row waits to be converted (a run that was cut off shows its unfinished rows waiting),
// and rows whose source file is no longer there are marked. Rows of a list written before tasks kept their
// own settings are listed in `rows_without_settings` (when given); their settings are the caller's to give.
// Returns false with the reason in `error` when the text is not a queue this program wrote (the tasks are
// then left empty).
bool ReadQueueFileText(const QByteArray& text, TaskArray& tasks, std::string& error,
                       std::vector<int>* rows_without_settings = nullptr);

// Writes `tasks` to `path` (through a temporary file, so a crash never leaves half a file), making the
// folder when needed. Returns the reason it failed, or an empty text.
std::string SaveQueueFile(const QString& path, const TaskArray& tasks);

// What LoadQueueFile found.
struct QueueLoad {
    TaskArray tasks;
    std::vector<int> rows_without_settings; // rows the file kept no settings for

    // Empty, or the message for the user: the file was damaged and has been set aside (or could not be).
    std::string problem;
    QString set_aside_path; // where the damaged file now is; empty when nothing was moved
    // Whether saving to the path may go on: not while a damaged file that could not be moved lies there.
    bool KeepSaving() const { return problem.empty() || !set_aside_path.isEmpty(); }
};

// Reads the queue at `path`. A missing file is an empty list without a problem. A damaged file is renamed
// beside itself ("queue.json.damaged", numbered when taken) so that it is neither read again nor overwritten,
// and the list starts empty.
QueueLoad LoadQueueFile(const QString& path);
