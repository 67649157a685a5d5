// Watched folders in the window: the button beside the list opens the "Watch folders" dialog; a video that
// has stopped growing in a watched folder becomes a row with its folder's profile, keeping its place in the
// folder's tree, and joins the run going on or starts one, which ends without a message box (nobody may be
// there to close it). It is written into the record of files taken as it becomes a row (the list itself is
// kept across restarts), so a restart does not add it again. A file that is no video becomes a Failed row
// with its reason and a log: nobody is there at night to answer a message.
#pragma once

#include "jobs/settings/watched_folders_setting.h"
#include "jobs/task/task_list.h"

#include <QObject>

#include <memory>

class ConversionDriver;
class ConversionSettings;
class FolderWatcher;
class PageCommands;
class ProfileCatalog;
class QWidget;
class WatchedFilesRecord;
struct FileStamp;
struct PageControls;

class WatchFolderCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over which its dialog opens; watches the remembered folders at once. Videos found
    // become rows of `tasks`, probed with `settings`; `page_commands` shows them and starts or joins a run.
    WatchFolderCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                        ConversionSettings& settings, const ConversionDriver& driver, ProfileCatalog& catalog,
                        PageCommands& page_commands);
    ~WatchFolderCommands() override;

    // The watcher of the folders the user chose to watch.
    FolderWatcher& Watcher() { return *m_folder_watcher; }
    // Watches the folders chosen, never the output folder shown now, and shows on the button which are.
    void WatchFolders();

  private:
    void ChangeWatchFolders();
    void AddWatchedVideo(const FileStamp& stamp, int folder_index);

    QWidget& m_page;
    const PageControls& c;
    TaskArray& m_tasks;
    ConversionSettings& m_settings;
    const ConversionDriver& m_driver;
    ProfileCatalog& m_catalog;
    PageCommands& m_page_commands;
    WatchSettings m_watch;
    std::unique_ptr<WatchedFilesRecord> m_watch_record;
    FolderWatcher* m_folder_watcher = nullptr; // a child
};
