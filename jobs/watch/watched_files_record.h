// The files already taken from watched folders, remembered from one start to the next so that nothing in a
// watched folder is converted twice. A file is known by what it is, not by its name: its file system's
// device and inode with its size and modification time, so one renamed or moved inside its file system is
// the same file, and one replaced by another of the same name is new. Lines of an older record, without
// device and inode, still match by path, size and modification time. The window and quillon-batch share one
// record, so a folder both watch is taken once.
#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

// What tells one version of a file from another, and where it was seen.
struct FileStamp {
    std::string path;
    uintmax_t size = 0;
    int64_t modified_ns = 0;
    uint64_t device = 0; // device and inode both 0: not known (a line of an older record)
    uint64_t inode = 0;

    auto operator<=>(const FileStamp&) const = default;
};

// One version of a file whatever its name: renaming keeps it, rewriting the file changes it.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uintmax_t size = 0;
    int64_t modified_ns = 0;

    auto operator<=>(const FileIdentity&) const = default;
};

// The identity `stamp` states (all of it 0 but the size and time for a stamp without device and inode).
inline FileIdentity IdentityOf(const FileStamp& stamp) {
    return {stamp.device, stamp.inode, stamp.size, stamp.modified_ns};
}

// The stamp of `path` now; false when it is not a regular file that can be looked at.
bool StampOf(const std::string& path, FileStamp& stamp);

class WatchedFilesRecord {
  public:
    // The record kept in the text file `path` (its folder is made when the first file is added). A file with
    // more than `prune_above` lines drops, when it is read at start, the lines of files that are gone.
    explicit WatchedFilesRecord(QString path, size_t prune_above = 5000);

    // "quillon/watched-files" in the user's data folder, for the window and the batch command alike.
    static QString DefaultPath();

    // Whether `stamp` was taken already, by this program or another one sharing the file, under its name or
    // another one. A file found under a new name is remembered under that name too, so that pruning the
    // names that are gone keeps it.
    bool Holds(const FileStamp& stamp);
    // Remembers `stamp` at once; false, with the reason in `error`, when the file could not be written.
    bool Add(const FileStamp& stamp, std::string& error);

    const QString& Path() const { return m_path; }

  private:
    void ReadIfChanged();
    void PruneGoneFiles();

    void Index(const FileStamp& stamp);

    QString m_path;
    std::set<FileStamp> m_stamps;
    std::set<std::tuple<std::string, uintmax_t, int64_t>> m_by_path; // path, size, modification time
    std::set<FileIdentity> m_by_identity;                            // the lines that have one
    int64_t m_read_size = -1; // the file's size when it was last read: another program appends to it
};
