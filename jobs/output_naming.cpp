#include "jobs/output_naming.h"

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

} // namespace

namespace {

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

void PlanOutputNames(TaskArray& tasks, const std::string& folder, const std::string& extension) {
    const std::string base = FolderWithSlash(folder);
    std::set<std::string> promised; // file names of earlier tasks
    for (TaskRecord& task : tasks) {
        if (task.status == task_finished) continue;
        std::string name = task.title;
        for (long long n = 2; promised.count(name + "." + extension) != 0 ||
                              NameTaken(base + name + "." + extension);
             ++n)
            name = task.title + "_" + std::to_string(n);
        if (task.checked) promised.insert(name + "." + extension); // a row left out writes nothing
        task.output_name = name;
    }
}
