// CQuillonDlg: the main window page. It shows the task list, the output folder, the preview area with its
// range slider, the output settings and the Start, Stop and Help buttons; it owns the task list, the
// conversion driver and the controllers, and routes every command to the controller that handles it: the
// task list's (ui/task_list/), the run's (ui/run/), the settings' (ui/settings/), the preview's
// (ui/preview/) and the watch's (ui/watch/). A run converts in child processes
// while this thread stays free; during it the rows that are not converting can still be unticked, removed,
// reordered and given other settings (the run reads a task's settings when it starts it), and the finished
// ones played; the folder and the preview wait for its end.
#pragma once

#include "jobs/arguments/conversion_settings.h"
#include "jobs/run/conversion_driver.h"
#include "jobs/settings/watched_folders_setting.h"
#include "jobs/task/task_list.h"
#include "profiles/profile_catalog.h"
#include "shell/frame_page.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"

#include <QDBusConnection>
#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QUrl;

class AddRemoveCommands;
class CVideoEdit;
class OutputFolderCommands;
class OwnProfileCommands;
class PageLayout;
class PowerOffAction;
class PreviewCommands;
class RunCommands;
class RunControlCommands;
class SettingBoxCommands;
class SkinEngine;
class SystemTimeoutGuard;
class TaskListCommands;
class TaskSelection;
class WatchFolderCommands;
class WhenDoneCommands;

class CQuillonDlg : public QWidget, public FramePage, public ConversionWindow, private PageCommands {
    Q_OBJECT
  public:
    // `setting_folder` holds the profile and choice-list files. `power_off` switches the computer off when a
    // run asks for it (tests give their own). The skin's per-control calls are made here.
    CQuillonDlg(const std::filesystem::path& setting_folder, std::unique_ptr<PowerOffAction> power_off,
                SkinEngine& skin, QWidget* parent = nullptr);
    ~CQuillonDlg() override;

    const PageControls& Controls() const { return c; }
    const TaskArray& Tasks() const { return m_tasks; }
    ConversionDriver& Driver() { return m_driver; }
    int CurrentRow() const;

    // Adds each file as a task, and the videos inside each folder (searched through its subfolders), then
    // shows the last one added. Whatever cannot be added is named with its reason in one message at the end.
    // The road of the file dialog, of files dropped on the window and of the command line; refused while
    // converting.
    void AddVideoFiles(const QStringList& paths);
    // The watcher of the folders the user chose to watch.
    FolderWatcher& Watcher();
    // Puts the list kept from the last start into the list while it is still empty (QueueKeeper).
    void RestoreTasks(const TaskArray& tasks);

    // How the page asks the desktop to open a file or folder (the help book, an output, its folder); false
    // when nothing could be asked. The desktop's own opener unless a test puts another in its place; when
    // that opener fails after it started, the help book shows in a window of our own and anything else
    // says it could not be opened.
    using DesktopOpener = std::function<bool(const QUrl&)>;
    void SetDesktopOpener(DesktopOpener opener) { m_open_url = std::move(opener); }
    // The window showing the help book when the desktop has no browser for it; null until then.
    QWidget* HelpWindow() const { return m_help_window; }
    // The settings a video added now takes: the selected rows' when they share one set, else the profile
    // and boxes chosen last.
    OutputSettings ShownOutputSettings();
    // The same, with the name of their profile ("" for the user's own choices in the boxes).
    OutputSettings NextTaskSettings(std::string& profile_name) override;
    // The catalog of profiles the profile box lists, the user's own included.
    ProfileCatalog& Catalog() { return m_catalog; }
    // Where the user's own profiles are kept (the XDG config folder), and the message about a damaged file
    // found there at start, or empty.
    std::filesystem::path OwnProfileFile() const;
    const std::string& OwnProfileProblem() const;

    // FramePage
    QWidget* PageWidget() override { return this; }
    bool IsConverting() const override { return m_driver.Converting(); }
    void StopConverting() override { m_driver.StopConverting(); }
    // During a run, asks whether to stop and quit (the frame closes once the children have finished their
    // files) or keep converting.
    bool CloseRequested() override;
    void PreviewRefresh() override;
    void ShowHelp() override;

    // ConversionWindow
    std::string OutputFolderText() override;
    void ShowConvertingButtons(bool converting) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    // The run's last message, with the failed files and their reasons, and a button that opens the output
    // folder.
    void ShowFinalMessage(const std::string& text, const std::string& caption, const std::string& details,
                          const std::string& output_folder) override;
    void TaskStarting(int row) override;
    void RedrawCell(int row, int column) override;
    void RedrawColumn(int column) override;
    bool ShutdownChecked() override;
    void ShutDownComputer() override;
    // The choice beside the shut-down box, after its countdown.
    bool TakeOverRunEnd(const RunSummary& summary) override;
    void PreviewStop() override;
    CVideoEdit& VideoEdit() override { return *m_video_edit; }

    // What the end of a run does now (a WhenDone), and the command it would start.
    int WhenDoneChoice() const;
    QString WhenDoneCommand() const;

  signals:
    // The run has come further: a task's position, or a task started or ended.
    void RunProgressed(const RunProgress& progress);
    // A run has ended, before its final message shows (or the computer goes off).
    void RunFinished(const RunSummary& summary);
    // A power-off was asked for and refused; the warning has been shown.
    void ShutdownRefused(const QString& reason);
    // The run's end did what was chosen: `what` is the action's setting word; `problem` empty when it went.
    void RunEndActionDone(const QString& what, const QString& problem);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The help book in a window of our own, for a desktop without a browser that can show it.
    void ShowOwnHelpWindow();
    // The desktop's opener ended without opening `url`.
    void DesktopCouldNotOpen(const QUrl& url);
    void ConnectCommands();
    // The commands of the page's buttons and list, each handed to its controller.
    void AddVideos();
    void AddFolder();
    void RemoveSelectedVideo();
    void RemoveAllVideos();
    void BrowseOutputFolder();
    void ChangeOutputRules();
    void StartConverting() override;
    void StartUnattendedRun() override;
    void PreviewPlay();
    void PreviewPause();
    void OnProfileChanged(int index);
    void ShowProfileMenu();
    void ShowRowMenu(const QPoint& position);
    void ToggleChecked(int row);
    void MoveRows(const std::vector<int>& rows, int before);
    // The list's keys: Delete, Space (the check boxes), Ctrl+Up and Ctrl+Down (the order) and navigation.
    bool HandleListKey(QKeyEvent* event);
    // The run has ended and the window stays: the row it ended on becomes the current task.
    void OnRunOver();
    // The controls a run leaves alone are enabled only outside one.
    void UpdateControlStates();

    // PageCommands, for the controllers.
    void RefreshTaskList() override;
    void RefreshOutputNames() override;
    void JoinRunningRun(int first_new_row) override;
    OutputSettings SettingsOfProfile(int index) override;
    int ProfileIndexOf(const std::string& profile_name) const override;

    PageControls c;
    ProfileCatalog m_catalog;
    TaskArray m_tasks;
    ConversionSettings m_settings;
    ConversionDriver m_driver;
    // Keeps the machine awake while a run goes on, and only then (an idle window must not keep a laptop up);
    // a child, null between runs. The buses are reached once, at start: connecting (or failing to, without a
    // bus) takes the window tens of milliseconds, which a run's start should not wait.
    SystemTimeoutGuard* m_timeout_guard = nullptr;
    QDBusConnection m_session_bus = QDBusConnection::sessionBus();
    QDBusConnection m_system_bus = QDBusConnection::systemBus();
    CVideoEdit* m_video_edit; // control 1064, never shown: a child, released with the page
    QPixmap m_background;     // the background picture at the page's size and scale
    DesktopOpener m_open_url;
    QWidget* m_help_window = nullptr; // a child window, made the first time the desktop cannot show the help
    bool m_run_shown = false;         // the page shows a run: Stop, and the run's controls locked
    // The controllers, children of the page.
    OutputFolderCommands* m_output_folder = nullptr;
    TaskSelection* m_selection = nullptr;
    AddRemoveCommands* m_add_remove = nullptr;
    TaskListCommands* m_task_list = nullptr;
    PageLayout* m_layout = nullptr;
    SettingBoxCommands* m_boxes = nullptr;
    OwnProfileCommands* m_own_profiles = nullptr;
    PreviewCommands* m_preview = nullptr;
    RunCommands* m_run = nullptr;
    RunControlCommands* m_run_control = nullptr;
    WhenDoneCommands* m_when_done = nullptr;
    WatchFolderCommands* m_watch = nullptr;
};
