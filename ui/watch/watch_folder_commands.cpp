// Watched folders in the window: the button beside the list opens the "Watch folders" dialog; a video that
// has stopped growing in a watched folder becomes a row with its folder's profile, keeping its place in the
// folder's tree, and joins the run going on or starts one. It is written into the record of files taken as it
// becomes a row (the list itself is kept across restarts), so a restart does not add it again. A file that is
// no video becomes a Failed row with its reason and a log: nobody is there at night to answer a message.
#include "ui/page/quillon_dlg.h"

#include "jobs/reports/failure_reasons.h"
#include "jobs/watch/folder_watcher.h"
#include "jobs/output/output_place.h"
#include "jobs/reports/task_log.h"
#include "shell/report_list_ctrl.h"
#include "ui/watch/watch_folders_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

#include <cstdio>

void CQuillonDlg::SetUpWatchFolders() {
    m_watch_record = std::make_unique<WatchedFilesRecord>(WatchedFilesRecord::DefaultPath());
    m_folder_watcher = new FolderWatcher(*m_watch_record, this);
    connect(m_folder_watcher, &FolderWatcher::VideoSettled, this, &CQuillonDlg::AddWatchedVideo);
    c.watch_folders->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(c.watch_folders, &QAbstractButton::clicked, this, &CQuillonDlg::ChangeWatchFolders);
    m_watch = RememberedWatchSettings();
    WatchFolders();
}

void CQuillonDlg::WatchFolders() {
    m_folder_watcher->SetIgnoredFolder(c.output_folder->text().toStdString());
    if (m_folder_watcher->Folders() != m_watch.folders) m_folder_watcher->SetFolders(m_watch.folders);
    // The button says whether folders are watched, and which.
    const bool watching = !m_watch.folders.empty();
    c.watch_folders->setCheckable(true);
    c.watch_folders->setChecked(watching);
    QStringList folders;
    for (const WatchedFolder& folder : m_watch.folders)
        folders << QDir::toNativeSeparators(QString::fromStdString(folder.folder));
    c.watch_folders->setToolTip(watching ? QString("Watching %1 for new videos").arg(folders.join(", "))
                                         : QString("Watch folders for new videos"));
}

void CQuillonDlg::ChangeWatchFolders() {
    WatchFolders(); // the click turned the checkable button over: it shows the truth again
    WatchSettings watch = m_watch;
    if (!EditWatchSettings(this, watch, m_catalog.ProfileNames(), c.output_folder->text().toStdString()))
        return;
    m_watch = std::move(watch);
    RememberWatchSettings(m_watch); // a settings file that cannot be written only loses the memory
    WatchFolders();
}

void CQuillonDlg::AddWatchedVideo(const FileStamp& stamp, int folder_index) {
    if (folder_index < 0 || folder_index >= int(m_watch.folders.size())) return;
    const WatchedFolder& folder = m_watch.folders[size_t(folder_index)];
    MediaInfo info;
    TaskRecord task;
    if (m_settings.ProbeFile(stamp.path, info)) {
        task = NewTaskFromProbe(stamp.path, info);
    } else {
        // Said the way a failed conversion says it, with a log; Retry failed tries it again.
        task.source_path = stamp.path;
        task.title = QFileInfo(QString::fromStdString(stamp.path)).completeBaseName().toStdString();
        task.status = task_failed;
        task.checked = false;
        task.failure_reason = PlainFailureReason({.stage = "source-open"});
        TaskLogEntry entry{stamp.path,
                           {},
                           "Failed: " + task.failure_reason,
                           "Found in the watched folder " + folder.folder +
                               "; it could not be opened as a video.\n"};
        std::string error;
        task.log_path = WriteTaskLog(TaskLogFolder(), entry, error);
        if (task.log_path.empty()) std::fprintf(stderr, "The task's log was not kept: %s\n", error.c_str());
    }
    // A profile gone since the folder was chosen leaves the user's own choices.
    const int profile = std::max(0, ProfileIndexOf(folder.profile_name));
    task.settings = SettingsOfProfile(profile);
    task.profile_name = profile > 0 ? folder.profile_name : std::string();
    task.output_subfolder = SubfolderInTree(folder.folder, stamp.path);
    const int row = AppendTask(m_tasks, task);
    std::string error;
    if (!m_watch_record->Add(stamp, error))
        std::fprintf(stderr, "%s is not remembered as taken: %s\n", stamp.path.c_str(), error.c_str());
    RefreshTaskList();
    if (task.status == task_failed) return;
    if (IsConverting()) {
        JoinRunningRun(row);
        return;
    }
    RefreshOutputNames();
    if (m_watch.start_on_arrival) StartConverting();
}
