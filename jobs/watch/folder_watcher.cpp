/*
 * Turns watched folders into a stream of videos that have stopped changing. Folder events reach
 * Scan through a short single-shot timer, and a slower repeating timer calls Scan as well. Scan
 * watches each sub-folder it meets and puts every video that neither this watcher nor the shared
 * record took into m_pending, with its stamp, folder index and the time. CheckPending, polled
 * while anything is pending, hands each file over through VideoSettled once it stayed unchanged
 * for m_settle_ms, and remembers its identity in m_handed.
 */
#include "jobs/watch/folder_watcher.h"

#include "jobs/watch/folder_videos.h"

#include <QDateTime>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr int scan_delay_ms = 250;
// With the default settle time of 3000 ms, a file unchanged since it was first seen is handed over
// at the first check 3000 ms or more after that scan, so after about 3 to 3.5 s.
constexpr int pending_check_ms = 500;
constexpr int default_rescan_ms = 30000;

std::string Canonical(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// The '/' after the prefix keeps "/out" from holding "/outer/a.mkv", and the length test keeps a
// folder from holding itself.
bool Inside(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

} // namespace

FolderWatcher::FolderWatcher(WatchedFilesRecord& record, QObject* parent)
    : QObject(parent), m_record(record) {
    m_scan_soon.setSingleShot(true);
    m_scan_soon.setInterval(scan_delay_ms);
    connect(&m_scan_soon, &QTimer::timeout, this, &FolderWatcher::Scan);
    m_rescan.setInterval(default_rescan_ms);
    connect(&m_rescan, &QTimer::timeout, this, &FolderWatcher::Scan);
    m_pending_check.setInterval(pending_check_ms);
    connect(&m_pending_check, &QTimer::timeout, this, &FolderWatcher::CheckPending);
    connect(&m_system_watcher, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::ScanSoon);
}

// Pending files carry indexes into the old list, so they are dropped; m_handed stays, so a file
// handed over before is not handed over again. Every system watch is removed, and the scan at the
// end adds back the folders it finds.
void FolderWatcher::SetFolders(std::vector<WatchedFolder> folders) {
    m_folders = std::move(folders);
    ++m_generation;
    m_pending.clear();
    if (const QStringList watched = m_system_watcher.directories(); !watched.isEmpty())
        m_system_watcher.removePaths(watched);
    if (m_folders.empty()) {
        m_rescan.stop();
        m_scan_soon.stop();
        m_pending_check.stop();
        return;
    }
    m_rescan.start();
    Scan();
}

void FolderWatcher::SetIgnoredFolder(const std::string& folder) {
    m_ignored = folder.empty() ? std::string() : Canonical(folder);
}

void FolderWatcher::SetRescanMs(int milliseconds) {
    m_rescan.setInterval(milliseconds);
}

void FolderWatcher::ScanSoon() {
    // A running timer is not restarted, so a steady stream of events still leads to a scan every
    // 250 ms instead of putting it off for ever.
    if (!m_scan_soon.isActive()) m_scan_soon.start();
}

int64_t FolderWatcher::NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

bool FolderWatcher::Ignored(const std::string& path) const {
    return !m_ignored.empty() && Inside(Canonical(path), m_ignored);
}

void FolderWatcher::Scan() {
    QStringList folders_seen;
    for (size_t index = 0; index < m_folders.size(); ++index) {
        const std::string& root = m_folders[index].folder;
        std::error_code error;
        if (!fs::is_directory(root, error))
            continue; // a folder that is gone (or not mounted) is looked for again
        folders_seen << QString::fromStdString(root);
        for (fs::recursive_directory_iterator entry(root, fs::directory_options::skip_permission_denied,
                                                    error);
             !error && entry != fs::recursive_directory_iterator(); entry.increment(error)) {
            const std::string path = entry->path().string();
            std::error_code kind_error;
            // A link to a folder is neither entered, since the walk follows no links, nor watched;
            // it falls to the file tests below, which turn it away as no regular video file.
            if (entry->is_directory(kind_error) && !entry->is_symlink(kind_error)) {
                // The ignored folder's tree is neither walked nor watched, so outputs written
                // there wake no scan.
                if (!m_ignored.empty() && Canonical(path) == m_ignored)
                    entry.disable_recursion_pending();
                else
                    folders_seen << QString::fromStdString(path);
                continue;
            }
            // A pending file is left alone, so a rescan does not restart its clock.
            if (!HasVideoExtension(path) || m_pending.count(path) || Ignored(path)) continue;
            FileStamp stamp;
            // m_handed covers files already handed over that the receiver has not yet added to the
            // record.
            if (!StampOf(path, stamp) || m_handed.count(IdentityOf(stamp)) || m_record.Holds(stamp)) continue;
            m_pending[path] = Pending{stamp, int(index), NowMs()};
        }
    }
    // New sub-folders are watched from now on; the ones gone fall out of the system's watch by themselves.
    QStringList to_add;
    const QStringList watched = m_system_watcher.directories();
    for (const QString& folder : folders_seen)
        if (!watched.contains(folder)) to_add << folder;
    if (!to_add.isEmpty()) m_system_watcher.addPaths(to_add);
    if (!m_pending.empty() && !m_pending_check.isActive()) m_pending_check.start();
}

void FolderWatcher::CheckPending() {
    const int64_t now = NowMs();
    // Settled files are collected first and emitted after the loop, because a receiver may call
    // SetFolders, which clears m_pending under the iterator.
    std::vector<Pending> settled;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        Pending& pending = it->second;
        FileStamp stamp;
        if (!StampOf(it->first, stamp)) { // gone again, or renamed: its new name is scanned
            it = m_pending.erase(it);
            continue;
        }
        // Any change of size, modification time, device or inode restarts the clock: a download
        // that grows between two checks never settles.
        if (stamp != pending.stamp) {
            pending.stamp = stamp;
            pending.still_since_ms = now;
        } else if (now - pending.still_since_ms >= m_settle_ms) {
            settled.push_back(pending);
            it = m_pending.erase(it);
            continue;
        }
        ++it;
    }
    if (m_pending.empty()) m_pending_check.stop();
    const int generation = m_generation;
    for (const Pending& pending : settled) {
        // A receiver that changed the folders made the other indexes meaningless; what is still there is
        // found again by the new list's scan.
        if (m_generation != generation) break;
        // Checked again at delivery: another program sharing the record may have taken the file
        // meanwhile, and two names of one version settling together are handed over once.
        if (m_handed.count(IdentityOf(pending.stamp)) || m_record.Holds(pending.stamp)) continue;
        m_handed.insert(IdentityOf(pending.stamp));
        emit VideoSettled(pending.stamp, pending.folder_index);
    }
}
