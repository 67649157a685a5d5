// The files already taken from watched folders, remembered from one start to the next so that nothing in a
// watched folder is converted twice. A file is known by its path, size and modification time: a file
// replaced by another of the same name is new. The window and quillon-batch share one record, so a folder
// both watch is taken once.
#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>

// What tells one version of a file from another.
struct FileStamp {
    std::string path;
    uintmax_t size = 0;
    int64_t modified_ns = 0;

    auto operator<=>(const FileStamp&) const = default;
};

// The stamp of `path` now; false when it is not a regular file that can be looked at.
bool StampOf(const std::string& path, FileStamp& stamp);

class WatchedFilesRecord {
  public:
    // The record kept in the text file `path` (its folder is made when the first file is added). A file with
    // more than `prune_above` lines drops, when it is read at start, the lines of files that are gone.
    explicit WatchedFilesRecord(QString path, size_t prune_above = 5000);

    // "quillon/watched-files" in the user's data folder, for the window and the batch command alike.
    static QString DefaultPath();

    // Whether `stamp` was taken already, by this program or another one sharing the file.
    bool Holds(const FileStamp& stamp);
    // Remembers `stamp` at once; false, with the reason in `error`, when the file could not be written.
    bool Add(const FileStamp& stamp, std::string& error);

    const QString& Path() const { return m_path; }

  private:
    void ReadIfChanged();
    void PruneGoneFiles();

    QString m_path;
    std::set<FileStamp> m_stamps;
    int64_t m_read_size = -1; // the file's size when it was last read: another program appends to it
};
