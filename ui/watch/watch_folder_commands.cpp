/*
 * Turns videos that settle in watched folders into task rows, and keeps the watch button in step
 * with the remembered watch settings. The constructor makes the record of taken files and a
 * FolderWatcher over it, then starts watching the remembered folders. ChangeWatchFolders edits a
 * copy of the settings in a dialog and, if accepted, stores it and applies it through
 * WatchFolders. Each VideoSettled signal reaches AddWatchedVideo. It probes the file, gives the
 * row its folder's profile and subfolder, and records the file as taken. It then joins the current
 * run, or starts one if the settings ask.
 */
#include "ui/watch/watch_folder_commands.h"

#include "jobs/arguments/conversion_settings.h"
#include "jobs/output/output_place.h"
#include "jobs/reports/failure_reasons.h"
#include "jobs/reports/task_log.h"
#include "jobs/run/conversion_driver.h"
#include "jobs/watch/folder_watcher.h"
#include "profiles/profile_catalog.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"
#include "ui/settings/combo_choice_box.h"
#include "ui/watch/watch_folders_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>

WatchFolderCommands::WatchFolderCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                                         ConversionSettings& settings, const ConversionDriver& driver,
                                         ProfileCatalog& catalog, PageCommands& page_commands)
    : QObject(&page), m_page(page), c(controls), m_tasks(tasks), m_settings(settings), m_driver(driver),
      m_catalog(catalog), m_page_commands(page_commands) {
    // The record must exist before the watcher, which is handed it by reference.
    m_watch_record = std::make_unique<WatchedFilesRecord>(WatchedFilesRecord::DefaultPath());
    m_folder_watcher = new FolderWatcher(*m_watch_record, this);
    connect(m_folder_watcher, &FolderWatcher::VideoSettled, this, &WatchFolderCommands::AddWatchedVideo);
    c.watch_folders->setIcon(m_page.style()->standardIcon(QStyle::SP_DirOpenIcon));
    connect(c.watch_folders, &QAbstractButton::clicked, this, &WatchFolderCommands::ChangeWatchFolders);
    m_watch = RememberedWatchSettings();
    WatchFolders();
}

WatchFolderCommands::~WatchFolderCommands() {
    // The watcher holds the record: it goes first.
    delete std::exchange(m_folder_watcher, nullptr);
}

void WatchFolderCommands::WatchFolders() {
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

void WatchFolderCommands::ChangeWatchFolders() {
    WatchFolders(); // the click turned the checkable button over: it shows the truth again
    WatchSettings watch = m_watch;
    const WatchProfiles profiles{m_catalog.ProfileNames(), m_catalog.ShippedCount(), c.profile->SelectedIndex()};
    // On cancel the copy is dropped; m_watch and the watcher stay as they were.
    if (!EditWatchSettings(&m_page, watch, profiles, c.output_folder->text().toStdString())) return;
    m_watch = std::move(watch);
    RememberWatchSettings(m_watch); // a settings file that cannot be written only loses the memory
    WatchFolders();
}

void WatchFolderCommands::AddWatchedVideo(const FileStamp& stamp, int folder_index) {
    // An index outside the current folder list adds nothing.
    if (folder_index < 0 || folder_index >= int(m_watch.folders.size())) return;
    const WatchedFolder& folder = m_watch.folders[size_t(folder_index)];
    MediaInfo info;
    TaskRecord task;
    // If probing fails, the row is built by hand as Failed, with a reason and a written log, in
    // place of a probed task.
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
        // An empty path means the log was not written; the row is still added, without a log.
        task.log_path = WriteTaskLog(TaskLogFolder(), entry, error);
        if (task.log_path.empty()) std::fprintf(stderr, "The task's log was not kept: %s\n", error.c_str());
    }
    // A profile gone since the folder was chosen leaves the user's own choices.
    const int profile = std::max(0, m_page_commands.ProfileIndexOf(folder.profile_name));
    task.settings = m_page_commands.SettingsOfProfile(profile);
    // Only a profile found above index 0 is named on the row; index 0 leaves the name empty.
    task.profile_name = profile > 0 ? folder.profile_name : std::string();
    task.output_subfolder = SubfolderInTree(folder.folder, stamp.path);
    // The row is appended before the file is recorded as taken. A failed record write is only
    // printed, so the file can be added again after a restart.
    const int row = AppendTask(m_tasks, task);
    std::string error;
    if (!m_watch_record->Add(stamp, error))
        std::fprintf(stderr, "%s is not remembered as taken: %s\n", stamp.path.c_str(), error.c_str());
    m_page_commands.RefreshTaskList();
    // A Failed row neither joins nor starts a run.
    if (task.status == task_failed) return;
    if (m_driver.Converting()) {
        // During a run the new row joins it, and output names are not refreshed here.
        m_page_commands.JoinRunningRun(row);
        return;
    }
    m_page_commands.RefreshOutputNames();
    // With no run going, output names are refreshed first, and a run starts only when
    // start_on_arrival is set.
    if (m_watch.start_on_arrival) m_page_commands.StartUnattendedRun();
}
