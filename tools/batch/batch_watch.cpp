/*
 * Feeds videos that settle in watched folders to the conversion driver. The FolderWatcher reports
 * each settled file to Take, which probes it, builds and prepares a task, appends it, and then
 * joins the running conversion or starts a new one. m_unended maps each task's row to its file
 * stamp. RememberEndedTasks, run on each progress report, moves a stamp into m_record once its
 * task is finished, failed or skipped. A file that cannot be opened is remembered at once.
 */
#include "tools/batch/batch_watch.h"

#include "jobs/output/output_place.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

BatchWatch::BatchWatch(ConversionDriver& driver, ConversionSettings& probe,
                       std::function<void(TaskRecord&)> prepare)
    : m_driver(driver), m_probe(probe), m_prepare(std::move(prepare)),
      m_record(WatchedFilesRecord::DefaultPath()), m_watcher(m_record) {
    // Both connections use m_watcher as their context object, so Qt drops them when the watcher is
    // destroyed.
    QObject::connect(&m_watcher, &FolderWatcher::VideoSettled, &m_watcher,
                     [this](const FileStamp& stamp, int folder_index) { Take(stamp, folder_index); });
    QObject::connect(&m_driver, &ConversionDriver::RunProgressed, &m_watcher,
                     [this](const RunProgress&) { RememberEndedTasks(); });
}

std::string BatchWatch::FoldersProblem(const std::vector<std::string>& folders,
                                       const std::string& output_folder) {
    std::error_code error;
    // weakly_canonical resolves "." and ".." (and links in the existing part), so the two paths
    // compare in the same form.
    const fs::path output = fs::weakly_canonical(output_folder, error);
    for (const std::string& folder : folders) {
        if (!fs::is_directory(folder, error)) return "the folder " + folder + " to watch does not exist";
        // The outputs would come back as new videos, or every video would be left out as an output.
        const fs::path watched = fs::weakly_canonical(folder, error);
        // mismatch compares path elements, not characters. A watched "/v" with the output "/v/out"
        // reaches watched.end(), so it is refused, while "/v" against "/videos" does not.
        const auto [end, rest] = std::mismatch(watched.begin(), watched.end(), output.begin(), output.end());
        if (end == watched.end())
            return "the output folder " + output_folder + " lies in the watched folder " + folder +
                   "; choose an output folder outside it";
    }
    return {};
}

void BatchWatch::Start(const std::vector<std::string>& folders, const std::string& output_folder,
                       FILE* messages) {
    m_messages = messages;
    std::vector<WatchedFolder> watched;
    for (const std::string& folder : folders)
        watched.push_back({folder, {}});
    // The output folder is passed to the watcher as the folder it ignores.
    m_watcher.SetIgnoredFolder(output_folder);
    m_watcher.SetFolders(std::move(watched));
}

void BatchWatch::Stop() {
    // Stopping is setting an empty folder list.
    m_watcher.SetFolders({});
}

void BatchWatch::LeaveUntaken(const std::vector<int>& rows) {
    // Dropped rows are never passed to Remember by RememberEndedTasks, so their stamps stay out of
    // m_record.
    for (const int row : rows)
        m_unended.erase(row);
}

void BatchWatch::Take(const FileStamp& stamp, int folder_index) {
    MediaInfo info;
    if (!m_probe.ProbeFile(stamp.path, info)) {
        std::fprintf(m_messages, "the file %s could not be opened , sorry !\n", stamp.path.c_str());
        m_unopened.push_back(stamp.path);
        Remember(stamp); // tried again only when another version of it arrives
        return;
    }
    TaskRecord task = NewTaskFromProbe(stamp.path, info);
    m_prepare(task);
    // The file's folder below the watched folder it came from; folder_index selects which watched
    // folder.
    task.output_subfolder = SubfolderInTree(m_watcher.Folders()[size_t(folder_index)].folder, stamp.path);
    TaskArray& tasks = m_driver.Tasks();
    const int row = AppendTask(tasks, task);
    // Kept until the task ends, so the file is recorded only after its conversion is over.
    m_unended[row] = stamp;
    std::printf("New video %s\n", stamp.path.c_str());
    std::fflush(stdout);
    // Added to the run that is going instead of starting a second one.
    if (m_driver.Converting()) {
        m_driver.JoinRun({row});
        return;
    }
    // A new run takes the tasks that wait; the ones an earlier run ended (failed ones too) stay as they are.
    for (TaskRecord& earlier : tasks)
        if (earlier.status != task_not_converted) earlier.checked = false;
    m_driver.StartConverting();
}

void BatchWatch::Remember(const FileStamp& stamp) {
    std::string error;
    if (!m_record.Add(stamp, error))
        std::fprintf(stderr, "quillon-batch: %s is not remembered as taken: %s\n", stamp.path.c_str(),
                     error.c_str());
}

void BatchWatch::RememberEndedTasks() {
    const TaskArray& tasks = m_driver.Tasks();
    for (auto it = m_unended.begin(); it != m_unended.end();) {
        // A row past the end of the list counts as not converted, so its entry stays.
        const int status =
            size_t(it->first) < tasks.size() ? tasks[size_t(it->first)].status : task_not_converted;
        if (status == task_finished || status == task_failed || status == task_skipped) {
            Remember(it->second);
            it = m_unended.erase(it);
        } else {
            ++it;
        }
    }
}
