// The current task: selecting it by mouse or keyboard, its trim range on the range slider, and the list's
// order (Ctrl+Up and Ctrl+Down or dragging rows), which a run going on follows. During a run a click or a key
// selects rows (to move them, or to give waiting ones other settings) but does not change the current task.
#pragma once

#include "jobs/task/task_list.h"

#include <QObject>

#include <vector>

class ConversionDriver;
class PageCommands;
class PreviewCommands;
struct PageControls;

class TaskSelection : public QObject {
    Q_OBJECT
  public:
    // Follows the list and the slider of `controls` over `tasks`; the preview shows the current task. A child
    // of `parent`.
    TaskSelection(const PageControls& controls, TaskArray& tasks, ConversionDriver& driver,
                  PreviewCommands& preview, PageCommands& page_commands, QObject* parent);

    // The current task's row, or -1.
    int CurrentRow() const { return m_current_row; }
    void SetCurrentRow(int row) { m_current_row = row; }
    // Row `row` becomes the current task: the slider shows its range and the preview its picture at its
    // begin.
    void ShowTask(int row);
    // The slider, the selection and the preview show the task at `index`; the current row stays.
    void SelectTask(int index);
    // The list's selection shows the current row, and the list has the focus.
    void HighlightCurrent();
    // The slider shows the whole of a video `duration_seconds` long, without trimming any task.
    void ShowWholeRange(double duration_seconds);
    // The row the list's click left at the selection mark becomes the current task (not during a run).
    void SelectClickedTask();
    // A navigation key (Up, Down, Page Up, Page Down, Home, End) moves the current task; false for any other.
    bool NavigateByKey(int key);
    // Moves the selected rows one place up (-1) or down (1).
    void MoveSelectedRows(int step);
    // Moves `rows` before row `before`; the run, the selection and the current row follow them.
    void MoveRows(const std::vector<int>& rows, int before);

    // The slider's range was moved (`which` a RangePart): the task at the selection mark takes it, and the
    // preview shows the picture at the moved thumb. Nothing during a run.
    void OnRangeChanged(int which, bool finished);

  private:
    const PageControls& c;
    TaskArray& m_tasks;
    ConversionDriver& m_driver;
    PreviewCommands& m_preview;
    PageCommands& m_page_commands;
    int m_current_row = -1;
    bool m_slider_guard = false; // the slider is set here: no task's range changes
};
