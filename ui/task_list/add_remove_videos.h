// Adding and removing videos: the file dialog, files dropped on the window or named on the command line,
// and the two remove buttons. Adding during a run joins the new rows to it; the buttons remove between runs,
// and the row menu removes rows that are not converting during one too.
#pragma once

#include "jobs/task/task_list.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class ConversionDriver;
class ConversionSettings;
class PageCommands;
class PreviewCommands;
class QMimeData;
class QWidget;
class TaskSelection;
struct PageControls;

class AddRemoveCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over which its dialogs open. Adds rows to `tasks`, probed with `settings`.
    AddRemoveCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                      ConversionSettings& settings, ConversionDriver& driver, TaskSelection& selection,
                      PreviewCommands& preview, PageCommands& page_commands);

    // Asks for video files and adds them.
    void AddVideos();
    // Asks for a folder and adds the videos in it and its sub-folders, as a dropped folder is added.
    void AddFolder();
    // Adds each file as a task, and the videos inside each folder (searched through its subfolders), then
    // shows the last one added. Whatever cannot be added is named with its reason in one message at the end.
    void AddVideoFiles(const QStringList& paths);
    // Whether `data` dropped on the window would bring local files.
    static bool BringsFiles(const QMimeData* data);
    // Adds the local files of `data` once the drop is over; false when it brings none.
    bool Drop(const QMimeData* data);
    // Removes the selected rows (or the row at the selection mark); not during a run.
    void RemoveSelectedVideo();
    // Removes `rows`; during a run only when none of them is converting, and the run follows the rows left.
    void RemoveRows(std::vector<int> rows);
    // Removes every row, after asking when some are not converted yet; not during a run.
    void RemoveAllVideos();

  private:
    // Adds one file; the reason it cannot be added, or empty.
    QString AddVideo(const QString& path);
    void ShowIdlePicture();

    QWidget& m_page;
    const PageControls& c;
    TaskArray& m_tasks;
    ConversionSettings& m_settings;
    ConversionDriver& m_driver;
    TaskSelection& m_selection;
    PreviewCommands& m_preview;
    PageCommands& m_page_commands;
};
