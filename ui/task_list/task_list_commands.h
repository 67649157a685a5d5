// What a user does with the rows themselves: the row menu (Remove, Convert again, Retry failed, Clear
// finished rows, Tracks…, Open output folder, Play output, Show log), a double click on a finished row, and
// the check boxes that choose which rows a run converts. During a run they act on the rows that are not
// converting: a waiting row can be unticked (the run then skips it), removed or given other tracks, a
// finished one played; a converting row's menu says why it offers less.
#pragma once

#include "jobs/task/task_list.h"

#include <QObject>

#include <functional>
#include <vector>

class AddRemoveCommands;
class ConversionDriver;
class PageCommands;
class PreviewCommands;
class QPoint;
class QUrl;
class QWidget;
struct PageControls;

class TaskListCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over which its menu and dialogs open. `open_url` asks the desktop to open a file or
    // folder (false when nothing opened it); it is read at each use, so the page may replace it.
    TaskListCommands(QWidget& page, const PageControls& controls, TaskArray& tasks, ConversionDriver& driver,
                     AddRemoveCommands& add_remove, PreviewCommands& preview, PageCommands& page_commands,
                     const std::function<bool(const QUrl&)>& open_url);

    // The row menu at `position` of the list's viewport.
    void ShowRowMenu(const QPoint& position);
    // A double click on `row`: a finished row's output plays.
    void OnRowDoubleClicked(int row);
    // The check box of `row` turned over: whether the next run, or the run going on, converts the row. A
    // converting row keeps its tick.
    void ToggleChecked(int row);

  private:
    void ConvertAgain(const std::vector<int>& rows);
    // Failed and stopped rows wait again, with their own settings, and a run starts.
    void RetryFailed();
    void ClearFinishedRows();
    void OpenOutputFolder(int row);
    void PlayOutput(int row);
    // The Tracks dialog of `row`; its preferences go to every row of `rows` and to videos added later.
    void ChooseTracks(int row, const std::vector<int>& rows);
    void RedrawColumn(int column);
    // Whether the run has started one of `rows`.
    bool AnyConverting(const std::vector<int>& rows) const;

    QWidget& m_page;
    const PageControls& c;
    TaskArray& m_tasks;
    ConversionDriver& m_driver;
    AddRemoveCommands& m_add_remove;
    PreviewCommands& m_preview;
    PageCommands& m_page_commands;
    const std::function<bool(const QUrl&)>& m_open_url;
};
