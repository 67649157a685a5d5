#include "jobs/output_naming.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
            error = "Cannot create " + path + ": " + std::strerror(errno);
            return {};
        }
    }
    error = "Cannot find a free name for " + task.title + " in " + folder;
    return {};
}
