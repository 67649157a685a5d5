// quillon-batch --watch: the folders named are watched while the command runs (jobs/watch/folder_watcher.h);
// each video that has stopped growing becomes a task with the command's settings, keeping its place in the
// folder's tree, and joins the run going on or starts one. A task that ended (finished, failed or skipped) is
// written into the record of files taken, so a restart does not convert it again; a task cut off by a second
// Ctrl-C is not, and is converted at the next start. A file is known by what it is, not by its name: one
// renamed during or after its conversion is not taken again.
#pragma once

#include "jobs/run/conversion_driver.h"
#include "jobs/watch/folder_watcher.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

class BatchWatch {
  public:
    // `prepare` gives a new task the command's settings and track choices. All references outlive this.
    BatchWatch(ConversionDriver& driver, ConversionSettings& probe, std::function<void(TaskRecord&)> prepare);

    // Why the folders cannot be watched into `output_folder` (one is missing, or holds the output folder's
    // files), or empty.
    static std::string FoldersProblem(const std::vector<std::string>& folders,
                                      const std::string& output_folder);

    // Watches `folders` (absolute) from now on, leaving `output_folder` out. A file that is no video is said
    // on `messages` (the real standard error while the libraries' diagnostics are captured).
    void Start(const std::vector<std::string>& folders, const std::string& output_folder, FILE* messages);
    // Watching ends; what was taken stays in the run.
    void Stop();
    // The files of `rows` are not written into the record when their tasks end (they are being cut): a later
    // start converts them again.
    void LeaveUntaken(const std::vector<int>& rows);
    bool Watching() const { return !m_watcher.Folders().empty(); }
    // The files that could not be opened as videos.
    const std::vector<std::string>& Unopened() const { return m_unopened; }

  private:
    void Take(const FileStamp& stamp, int folder_index);
    void Remember(const FileStamp& stamp);
    void RememberEndedTasks();

    ConversionDriver& m_driver;
    ConversionSettings& m_probe;
    std::function<void(TaskRecord&)> m_prepare;
    WatchedFilesRecord m_record;
    FolderWatcher m_watcher;
    std::map<int, FileStamp> m_unended; // row: the file its task converts, until the task ends
    std::vector<std::string> m_unopened;
    FILE* m_messages = stderr;
};
