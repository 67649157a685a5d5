#include "jobs/output/output_naming.h"

#include "jobs/reports/failure_reasons.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace {

// An existence test only. A dangling link counts as taken too: writing through it would create a file the
// user never named. A name that cannot be examined (no search right on the folder) counts as free, so the
// search ends and the engine reports the folder when it fails to create the file.
bool NameTaken(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    return std::filesystem::status_known(status) && status.type() != std::filesystem::file_type::not_found &&
           status.type() != std::filesystem::file_type::none;
}

std::string FolderWithSlash(const std::string& folder) {
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

} // namespace

std::string MakeOutputPath(const std::string& folder, TaskRecord& task, const std::string& extension) {
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    base += task.title;

    std::string candidate = base + "." + extension;
    std::string name = task.title;
    for (long long n = 2; NameTaken(candidate); ++n) {
        candidate = base + "_" + std::to_string(n) + "." + extension;
        name = task.title + "_" + std::to_string(n);
    }
    task.output_name = name;
    return candidate;
}

std::string ReserveOutputPath(const std::string& folder, TaskRecord& task, const std::string& extension,
                              std::string& error) {
    // Another task (or program) may take the name between the search and the creation; the next try then
    // finds it taken and moves on. The bound only guards against a folder that refuses every name in a way
    // the search cannot see.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path = MakeOutputPath(folder, task, extension);
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) {
            // The plain sentence first (a full disk, a folder that cannot be written), the system's words after.
            const int code = errno;
            error = PlainFailureReason({.stage = "output-open", .code = -code}) + " (cannot create " + path +
                    ": " + std::strerror(code) + ")";
            return {};
        }
    }
    error = "Cannot find a free name for " + task.title + " in " + folder;
    return {};
}

std::string UnfinishedOutputToRewrite(const TaskRecord& task, const std::string& folder,
                                      const std::string& extension) {
    if (task.status != task_stopped && task.status != task_failed) return {};
    const std::filesystem::path left(task.output_path);
    std::error_code error;
    if (left.extension() != "." + extension || !std::filesystem::is_regular_file(left, error)) return {};
    if (!std::filesystem::equivalent(left.parent_path(), folder, error) || error) return {};
    return task.output_path;
}

std::string RemoveUnfinishedOutputLeftBehind(const TaskRecord& task, const std::string& folder,
                                             const std::string& extension) {
    if (task.status != task_stopped && task.status != task_failed) return {};
    std::error_code error;
    if (!std::filesystem::is_regular_file(task.output_path, error)) return {};
    if (!UnfinishedOutputToRewrite(task, folder, extension).empty()) return {};
    if (!std::filesystem::remove(task.output_path, error)) return {};
    return task.output_path;
}

void PlanOutputNames(TaskArray& tasks, const std::string& folder, const OutputRules& rules) {
    std::set<std::string> promised; // the files of earlier tasks, by their path under `folder`
    for (TaskRecord& task : tasks) {
        if (task.status == task_finished) continue;
        const std::string extension = OutputExtension(task.settings.format);
        const std::string subfolder =
            rules.keep_folder_tree && !task.output_subfolder.empty() ? FolderWithSlash(task.output_subfolder) : "";
        const std::string task_folder = FolderWithSlash(folder) + subfolder;
        const std::string left = UnfinishedOutputToRewrite(task, task_folder, extension);
        if (!left.empty()) {
            task.output_name = std::filesystem::path(left).stem().string();
            continue; // its own file, already there: no other task takes the name
        }
        // A file that is there already is numbered past, skipped or written over as the rule says; one that an
        // earlier task of the run will write is always numbered past.
        const std::string title = OutputNameOf(rules.name_pattern, task);
        auto taken = [&](const std::string& name) {
            return promised.count(subfolder + name + "." + extension) != 0 ||
                   (rules.existing == ExistingFileRule::number && NameTaken(task_folder + name + "." + extension));
        };
        std::string name = title;
        for (long long n = 2; taken(name); ++n)
            name = title + "_" + std::to_string(n);
        if (task.checked) promised.insert(subfolder + name + "." + extension); // a row left out writes nothing
        task.output_name = name;
    }
}
