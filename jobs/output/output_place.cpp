/*
 * Places one task's output under the run's rules. PlaceOutput first makes the task's sub-folder
 * with MakeSubfolder when the tree is kept, then builds the name from the pattern and applies the
 * existing-file rule to that plain name. Skip and overwrite are settled on that name alone. Every
 * other case goes to ReserveOutputPath, which numbers the name and creates the file; this includes
 * a plain file another finished task of this run wrote. SubfolderInTree gives the relative
 * sub-folder that a task added with its folder keeps.
 */
#include "jobs/output/output_place.h"

#include "jobs/reports/failure_reasons.h"
#include "jobs/output/output_naming.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string Joined(const std::string& folder, const std::string& name) {
    // A slash goes in only between a non-empty folder and the name: ("out", "a") gives "out/a",
    // and ("", "a") gives "a".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Tasks are compared by address so the task never counts itself; only finished tasks' output_path
// is checked.
bool WrittenByAnotherTask(const std::string& path, const TaskRecord& task, const TaskArray& tasks) {
    for (const TaskRecord& other : tasks)
        if (&other != &task && other.status == task_finished && other.output_path == path) return true;
    return false;
}

} // namespace

std::string MakeSubfolder(const std::string& folder, const std::string& relative, std::string& error) {
    std::string path = folder;
    if (relative.empty()) return path;
    // The bound includes relative.size(), so a trailing slash yields a final empty part, which is
    // rejected. For "a/" the parts are "a" and then "". For "a/b" they are "a" and "b", after
    // which start is 4 and the loop ends.
    for (size_t start = 0; start <= relative.size();) {
        const size_t end = std::min(relative.find('/', start), relative.size());
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == "." || part == "..") {
            error = "The sub-folder " + relative + " is not a folder under the output folder";
            return {};
        }
        path = Joined(path, part);
        // EEXIST is accepted so existing folders are reused; the lstat check below still makes
        // sure each one is a real folder.
        if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
            // errno is saved before building the message, since the calls that follow may change
            // it.
            const int code = errno;
            error = PlainFailureReason({.stage = "output-open", .code = -code}) + " (cannot make " + path + ": " +
                    std::strerror(code) + ")";
            return {};
        }
        struct stat info {};
        // lstat: a link, even to a folder, could lead the output anywhere.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            error = path + " is not a folder of its own (a link or a file); nothing is written through it";
            return {};
        }
    }
    return path;
}

std::string SubfolderInTree(const std::string& root, const std::string& source_path) {
    // The path is compared as text, with no file-system lookup. Root "/m" with source
    // "/m/a/b/x.mkv" gives "a/b", while a source outside root gives a path starting with "..",
    // which is rejected below.
    const fs::path relative = fs::path(source_path).parent_path().lexically_relative(fs::path(root));
    if (relative.empty() || relative == ".") return {};
    for (const fs::path& part : relative)
        if (part == ".." || part == "." || part.is_absolute()) return {};
    return relative.string();
}

OutputPlace PlaceOutput(const std::string& output_folder, TaskRecord& task, const OutputRules& rules,
                        const TaskArray& tasks) {
    OutputPlace place;
    std::string folder = output_folder;
    if (rules.keep_folder_tree && !task.output_subfolder.empty()) {
        folder = MakeSubfolder(output_folder, task.output_subfolder, place.error);
        if (folder.empty()) return place;
    }
    const std::string extension = OutputExtension(task.settings.format);
    // A copy, so the numbering works on the pattern's name while the task's own title stays as it
    // is.
    TaskRecord named = task; // the naming functions number the title they are given
    named.title = OutputNameOf(rules.name_pattern, task);
    const std::string plain = Joined(folder, named.title + "." + extension);

    std::error_code error;
    // symlink_status makes a link, even a dangling one, count as taken. When the name cannot be
    // examined, the status is not one that exists() accepts, so the name counts as free.
    const fs::file_status status = fs::symlink_status(plain, error);
    const bool taken = fs::exists(status);
    // Skipping keeps the name for display but leaves place.path empty.
    if (taken && rules.existing == ExistingFileRule::skip) {
        task.output_name = named.title;
        place.skipped = true;
        return place;
    }
    // A name that a finished task of this run wrote is never overwritten; it falls through to
    // numbering instead.
    if (taken && rules.existing == ExistingFileRule::overwrite && !WrittenByAnotherTask(plain, task, tasks)) {
        if (!fs::is_regular_file(status)) {
            place.error = plain + " is not a plain file (a link, a folder, ...): it is not overwritten";
            return place;
        }
        task.output_name = named.title;
        place.path = plain;
        return place;
    }
    place.path = ReserveOutputPath(folder, named, extension, place.error);
    task.output_name = named.output_name;
    return place;
}
