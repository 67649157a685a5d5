// The room of watched folders: the watcher (this header), the record of the files taken from them
// (watched_files_record), and the videos a folder holds, for a folder added by hand too (folder_videos).
//
// Watched folders: a video that appears in one, or in a folder under it, is handed over once its size and
// modification time have stayed the same for a few seconds, so a file still being copied or downloaded is
// taken whole and only once. Files taken before, by this run or an earlier one, are not handed over again
// (jobs/watch/watched_files_record.h). The folder events of the system wake the watcher at once; a slow look
// at every folder now and then catches what they miss (a network folder, a full watch table).
#pragma once

#include "jobs/watch/watched_files_record.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// One watched folder and the profile its videos are converted with ("" for the window's own choices).
struct WatchedFolder {
    std::string folder;
    std::string profile_name;

    bool operator==(const WatchedFolder&) const = default;
};

class FolderWatcher : public QObject {
    Q_OBJECT
  public:
    // `record` outlives the watcher.
    explicit FolderWatcher(WatchedFilesRecord& record, QObject* parent = nullptr);

    // Watches `folders` from now on (none: watching ends). The videos already there and not taken before are
    // handed over like new ones once they are seen to be still.
    void SetFolders(std::vector<WatchedFolder> folders);
    const std::vector<WatchedFolder>& Folders() const { return m_folders; }
    // A folder whose files are never taken, though it lies in a watched one: the output folder, so the
    // program's own outputs do not come back as new videos.
    void SetIgnoredFolder(const std::string& folder);
    // How long a file must stay unchanged before it is handed over.
    void SetSettleMs(int milliseconds) { m_settle_ms = milliseconds; }
    // How often every folder is looked at when no event came.
    void SetRescanMs(int milliseconds);

    // The files seen and still changing.
    size_t PendingCount() const { return m_pending.size(); }

  signals:
    // `stamp.path` has stayed unchanged long enough; `folder_index` is its folder in Folders(). Handed over
    // once per version of a file while the watcher lives; the receiver adds it to the record when it counts
    // as taken.
    void VideoSettled(const FileStamp& stamp, int folder_index);

  private:
    struct Pending {
        FileStamp stamp;
        int folder_index = 0;
        int64_t still_since_ms = 0;
    };

    void ScanSoon();
    void Scan();
    void CheckPending();
    bool Ignored(const std::string& path) const;
    static int64_t NowMs();

    WatchedFilesRecord& m_record;
    std::vector<WatchedFolder> m_folders;
    int m_generation = 0;  // counts the changes of m_folders
    std::string m_ignored; // canonical, empty when none
    int m_settle_ms = 3000;
    QFileSystemWatcher m_system_watcher;
    QTimer m_scan_soon; // a burst of folder events makes one scan
    QTimer m_rescan;
    QTimer m_pending_check; // runs while files are pending
    std::map<std::string, Pending> m_pending;
    std::set<FileIdentity> m_handed; // by identity: a file renamed after it was handed over is not new
};
