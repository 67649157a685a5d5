#include "ui/task_list/task_selection.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/task/task_order.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"
#include "ui/preview/preview_commands.h"

#include <algorithm>
#include <optional>

namespace {

constexpr int begin_column = 1;
constexpr int end_column = 2;
constexpr int list_page_rows = 3;
constexpr int last_column = 5;
// Said by the slider when a key would bring Begin and End nearer: an empty range converts nothing.
constexpr const char* keep_apart_hint = "Begin and End keep at least one frame apart";

// The row a navigation key moves the selection to from row `mark` in a list of `count` rows; nothing when
// the key moves nothing.
std::optional<int> KeyTarget(int key, int mark, int count) {
    switch (key) {
    case Qt::Key_PageDown:
        if (mark < count - 1) return std::min(mark + list_page_rows, count - 1);
        return std::nullopt;
    case Qt::Key_PageUp:
        if (mark > 0) return std::max(mark - list_page_rows, 0);
        return std::nullopt;
    case Qt::Key_End:
        if (count >= 1) return count - 1;
        return std::nullopt;
    case Qt::Key_Home:
        if (count >= 1) return 0;
        return std::nullopt;
    case Qt::Key_Up:
        if (count >= 1) return std::max(mark - 1, 0);
        return std::nullopt;
    case Qt::Key_Down:
        if (count >= 1) return std::min(mark + 1, count - 1);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

bool IsListNavigationKey(int key) {
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

TaskSelection::TaskSelection(const PageControls& controls, TaskArray& tasks, ConversionDriver& driver,
                             PreviewCommands& preview, PageCommands& page_commands, QObject* parent)
    : QObject(parent), c(controls), m_tasks(tasks), m_driver(driver), m_preview(preview),
      m_page_commands(page_commands) {}

void TaskSelection::ShowTask(int row) {
    m_current_row = row;
    m_preview.ForgetSource(); // the preview shows that task's source
    SelectTask(row);
}

void TaskSelection::SelectTask(int index) {
    if (index < 0 || index >= int(m_tasks.size())) return;
    const TaskRecord& task = m_tasks[size_t(index)];
    m_slider_guard = true;
    c.slider->SetMinGap(OneFrameSeconds(task), keep_apart_hint);
    c.slider->SetMinMax(0, task.duration_seconds);
    c.slider->SetSelection(task.begin_seconds, task.end_seconds);
    m_slider_guard = false;
    HighlightCurrent();
    m_preview.Seek(task.begin_seconds);
}

void TaskSelection::HighlightCurrent() {
    c.task_list->SelectRow(m_current_row);
    c.task_list->setFocus();
}

void TaskSelection::ShowWholeRange(double duration_seconds) {
    m_slider_guard = true;
    c.slider->SetMinMax(0, duration_seconds);
    c.slider->SetSelection(0, duration_seconds);
    m_slider_guard = false;
}

void TaskSelection::SelectClickedTask() {
    if (m_driver.Converting()) return;
    const int mark = c.task_list->GetSelectionMark();
    if (mark != m_current_row && mark >= 0 && mark < int(m_tasks.size())) {
        ShowTask(mark);
    } else if (m_current_row >= 0) {
        // A click on empty space or on the current row keeps the current row selected.
        HighlightCurrent();
    }
}

bool TaskSelection::NavigateByKey(int key) {
    if (!IsListNavigationKey(key)) return false;
    const int count = int(m_tasks.size());
    const std::optional<int> target = KeyTarget(key, c.task_list->GetSelectionMark(), count);
    if (target && *target != m_current_row) ShowTask(*target);
    HighlightCurrent();
    return true;
}

void TaskSelection::OnRangeChanged(int which, bool finished) {
    if (m_driver.Converting() || m_slider_guard) return;
    const int selected = c.task_list->GetSelectionMark();
    if (selected < 0 || selected >= int(m_tasks.size())) return;
    double left = 0, right = 0;
    c.slider->GetSelection(left, right);
    m_tasks[size_t(selected)].begin_seconds = left;
    m_tasks[size_t(selected)].end_seconds = right;
    const int first = std::min(m_current_row, selected), last = std::max(m_current_row, selected);
    c.task_list->RedrawCells(std::max(first, 0), last, begin_column);
    c.task_list->RedrawCells(std::max(first, 0), last, end_column);
    // The picture follows the moved thumb as it moves, by drag or key (the preview keeps only the newest
    // request while it decodes); the whole range shows its begin. The end of a drag asks once more, so the
    // picture left on screen is the one at the thumb's last place.
    (void)finished;
    m_preview.Seek(which == int(RangePart::Right) ? right : left);
}

void TaskSelection::MoveSelectedRows(int step) {
    std::vector<int> rows = c.task_list->SelectedRows();
    if (rows.empty()) return;
    const int before = step < 0 ? rows.front() - 1 : rows.back() + 2;
    MoveRows(rows, std::clamp(before, 0, int(m_tasks.size())));
}

void TaskSelection::MoveRows(const std::vector<int>& rows, int before) {
    const std::vector<int> order = MoveTaskRows(m_tasks, rows, before);
    if (order.empty()) return;
    m_driver.FollowMove(order);
    const MovedSelection moved = SelectionAfterMove(order, rows, m_current_row);
    m_current_row = moved.current_row;
    c.task_list->SelectRows(moved.rows);
    if (!m_tasks.empty())
        for (int column = 0; column <= last_column; ++column)
            c.task_list->RedrawCells(0, int(m_tasks.size()) - 1, column);
    m_page_commands.RefreshOutputNames(); // earlier rows take a name first
}
