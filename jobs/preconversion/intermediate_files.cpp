#include "jobs/preconversion/intermediate_files.h"

#include "jobs/settings/program_folders.h"

#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* folder_prefix = "run-";
constexpr const char* lock_suffix = ".lock";
// Room for the title in a file name, leaving space for the number and the extension.
constexpr size_t longest_title_bytes = 120;

// Takes the lock at `path` without waiting. Returns the open descriptor, or -1 when another process holds
// it. A lock file deleted by another process between our open and our lock is not ours: try again. A new
// lock (`create`) can only be held for a moment by a process clearing leftovers, which then deletes it.
int TakeLock(const std::string& path, bool create) {
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd < 0) return -1;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            if (!create) return -1;
            usleep(2000);
            continue;
        }
        struct stat held = {};
        struct stat named = {};
        if (fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            return fd;
        close(fd);
        if (!create) return -1;
    }
    return -1;
}

// `title` cut to a whole UTF-8 character within the room a file name has.
std::string FileNameTitle(const std::string& title) {
    if (title.empty()) return "video";
    if (title.size() <= longest_title_bytes) return title;
    size_t end = longest_title_bytes;
    while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80)
        --end;
    return title.substr(0, end);
}

} // namespace

IntermediateFiles::IntermediateFiles(std::string root)
    : m_root(root.empty() ? DefaultRoot() : std::move(root)) {
    RemoveLeftovers(m_root);
}

IntermediateFiles::~IntermediateFiles() {
    if (m_lock_fd < 0) return;
    std::error_code error;
    fs::remove_all(m_folder, error);
    unlink((m_folder + lock_suffix).c_str());
    close(m_lock_fd);
}

std::string IntermediateFiles::DefaultRoot() {
    return (fs::path(ProgramCacheFolder().toStdString()) / "intermediate").string();
}

bool IntermediateFiles::MakeFolder() {
    if (m_lock_fd >= 0) return true;
    std::error_code error;
    fs::create_directories(m_root, error);
    if (error) {
        std::fprintf(stderr, "cannot make the folder %s for intermediate files: %s\n", m_root.c_str(),
                     error.message().c_str());
        return false;
    }
    const std::string id = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    const std::string folder = (fs::path(m_root) / (folder_prefix + id)).string();
    // The lock comes first and goes last, so a folder without its lock file is always a leftover.
    const int fd = TakeLock(folder + lock_suffix, true);
    if (fd < 0 || mkdir(folder.c_str(), 0700) != 0) {
        std::fprintf(stderr, "cannot make the folder %s for intermediate files: %s\n", folder.c_str(),
                     std::strerror(errno));
        if (fd >= 0) {
            unlink((folder + lock_suffix).c_str());
            close(fd);
        }
        return false;
    }
    m_lock_fd = fd;
    m_folder = folder;
    return true;
}

std::string IntermediateFiles::NewFile(const std::string& title, const std::string& extension) {
    if (!MakeFolder()) return {};
    const std::string base = FileNameTitle(title);
    for (int tries = 0; tries < 1000; ++tries) {
        const std::string path =
            (fs::path(m_folder) / (base + "_" + std::to_string(m_next_number++) + "." + extension)).string();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            close(fd);
            return path;
        }
        if (errno != EEXIST) {
            std::fprintf(stderr, "cannot create the intermediate file %s: %s\n", path.c_str(),
                         std::strerror(errno));
            return {};
        }
    }
    return {};
}

bool IntermediateFiles::Remove(const std::string& path) {
    if (path.empty()) return true;
    std::error_code error;
    fs::remove(path, error);
    if (error)
        std::fprintf(stderr, "cannot delete the intermediate file %s: %s\n", path.c_str(),
                     error.message().c_str());
    return !error;
}

int IntermediateFiles::RemoveLeftovers(const std::string& root) {
    std::error_code error;
    std::vector<fs::path> folders, locks;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(folder_prefix, 0) != 0) continue;
        if (name.size() > std::strlen(lock_suffix) && name.ends_with(lock_suffix))
            locks.push_back(entry.path());
        else if (entry.is_directory(error))
            folders.push_back(entry.path());
    }

    int removed = 0;
    for (const fs::path& lock : locks) {
        // A lock we can take belongs to a process that is gone.
        const int fd = TakeLock(lock.string(), false);
        if (fd < 0) continue;
        fs::path folder = lock;
        folder.replace_extension();
        removed += fs::remove_all(folder, error) > 0;
        unlink(lock.c_str());
        close(fd);
    }
    for (const fs::path& folder : folders) {
        fs::path lock = folder;
        lock += lock_suffix;
        if (fs::exists(lock, error)) continue;
        removed += fs::remove_all(folder, error) > 0;
    }
    return removed;
}
