#include "jobs/output_naming.h"

#include <filesystem>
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
