// The current task: selecting it by mouse or keyboard, and its trim range on the range slider.
#include "ui/page/quillon_dlg.h"

#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "ui/preview/preview_commands.h"

#include <QKeyEvent>

#include <algorithm>
#include <optional>

namespace {

constexpr int begin_column = 1;
constexpr int end_column = 2;
constexpr int list_page_rows = 3;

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

void CQuillonDlg::SelectTask(int index) {
    if (index < 0 || index >= int(m_tasks.size())) return;
    const TaskRecord& task = m_tasks[size_t(index)];
    slider_guard = true;
    c.slider->SetMinMax(0, task.duration_seconds);
    c.slider->SetSelection(task.begin_seconds, task.end_seconds);
    slider_guard = false;
    HighlightRow(current_row);
    m_preview->Seek(task.begin_seconds);
}

void CQuillonDlg::SelectClickedTask() {
    if (IsConverting()) return;
    const int mark = c.task_list->GetSelectionMark();
    if (mark != current_row && mark >= 0 && mark < int(m_tasks.size())) {
        current_row = mark;
        m_preview->ForgetSource();
        SelectTask(mark);
    } else if (current_row >= 0) {
        // A click on empty space or on the current row keeps the current row selected.
        HighlightRow(current_row);
    }
}

bool CQuillonDlg::HandleListKey(QKeyEvent* event) {
    const int key = event->key();
    // Enter and Escape do nothing on this page.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
    // Ctrl+Up and Ctrl+Down move the selected rows, during a run too: the run takes them in their new order.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && event->modifiers() == Qt::ControlModifier) {
        MoveSelectedRows(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    // During a run the list takes no key that could change its selection (Tab still moves the focus on).
    if (IsConverting()) return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    if (key == Qt::Key_Delete) {
        RemoveSelectedVideo();
        return true;
    }
    if (key == Qt::Key_Space) {
        std::vector<int> rows = c.task_list->SelectedRows();
        if (rows.empty() && current_row >= 0) rows.push_back(current_row);
        for (int row : rows)
            ToggleChecked(row);
        return true;
    }
    if (!IsListNavigationKey(key)) return false;
    const int count = int(m_tasks.size());
    const std::optional<int> target = KeyTarget(key, c.task_list->GetSelectionMark(), count);
    if (target && *target != current_row) {
        current_row = *target;
        m_preview->ForgetSource();
        SelectTask(current_row);
    }
    HighlightRow(current_row);
    return true;
}

void CQuillonDlg::OnRangeChanged(int which, bool finished) {
    if (IsConverting() || slider_guard) return;
    const int selected = c.task_list->GetSelectionMark();
    if (selected < 0 || selected >= int(m_tasks.size())) return;
    double left = 0, right = 0;
    c.slider->GetSelection(left, right);
    m_tasks[size_t(selected)].begin_seconds = left;
    m_tasks[size_t(selected)].end_seconds = right;
    const int first = std::min(current_row, selected), last = std::max(current_row, selected);
    c.task_list->RedrawCells(std::max(first, 0), last, begin_column);
    c.task_list->RedrawCells(std::max(first, 0), last, end_column);
    // The picture follows the moved thumb as it moves, by drag or key (the preview keeps only the newest
    // request while it decodes); the whole range shows its begin. The end of a drag asks once more, so the
    // picture left on screen is the one at the thumb's last place.
    (void)finished;
    m_preview->Seek(which == int(RangePart::Right) ? right : left);
}
