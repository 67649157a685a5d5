// The commands a user has over a run while it goes on: Pause and Resume (the button under the
// Simultaneous conversions box), "Stop after the current tasks" (its menu), moving rows with Ctrl+Up and
// Ctrl+Down or by dragging them, and videos added while the run goes on, which join it.
#include "ui/page/quillon_dlg.h"

#include "jobs/task/task_order.h"
#include "shell/report_list_ctrl.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int last_column = 5;

} // namespace

void CQuillonDlg::SetUpRunControl() {
    auto* menu = new QMenu(c.run_control);
    menu->setObjectName("run menu");
    QAction* pause = menu->addAction("Pause");
    QAction* finish = menu->addAction("Stop after the current tasks");
    connect(menu, &QMenu::aboutToShow, this, [this, pause, finish] {
        pause->setText(m_driver.Paused() ? "Resume" : "Pause");
        finish->setEnabled(!m_driver.StoppingAfterCurrent() && !m_driver.StopRequested());
    });
    connect(pause, &QAction::triggered, this, &CQuillonDlg::TogglePause);
    connect(finish, &QAction::triggered, this, [this] {
        m_driver.StopAfterCurrentTasks();
        ShowRunControlState();
    });
    c.run_control->setMenu(menu);
    connect(c.run_control, &QToolButton::clicked, this, &CQuillonDlg::TogglePause);
}

void CQuillonDlg::TogglePause() {
    if (!IsConverting()) return;
    if (m_driver.Paused())
        m_driver.ResumeRun();
    else
        m_driver.PauseRun();
    ShowRunControlState();
}

void CQuillonDlg::ShowRunControlState() {
    c.run_control->setVisible(m_run_shown);
    c.run_control->setText(m_driver.Paused() ? "Resume" : "Pause");
    c.run_control->setEnabled(!m_driver.StoppingAfterCurrent() && !m_driver.StopRequested());
}

void CQuillonDlg::MoveSelectedRows(int step) {
    std::vector<int> rows = c.task_list->SelectedRows();
    if (rows.empty()) return;
    const int before = step < 0 ? rows.front() - 1 : rows.back() + 2;
    MoveRows(rows, std::clamp(before, 0, int(m_tasks.size())));
}

void CQuillonDlg::MoveRows(const std::vector<int>& rows, int before) {
    const std::vector<int> order = MoveTaskRows(m_tasks, rows, before);
    if (order.empty()) return;
    m_driver.FollowMove(order);
    const MovedSelection moved = SelectionAfterMove(order, rows, current_row);
    current_row = moved.current_row;
    c.task_list->SelectRows(moved.rows);
    for (int column = 0; column <= last_column; ++column)
        RedrawColumn(column);
    RefreshOutputNames(); // earlier rows take a name first
}

void CQuillonDlg::JoinRunningRun(int first_new_row) {
    std::vector<int> rows;
    for (int row = first_new_row; row < int(m_tasks.size()); ++row)
        rows.push_back(row);
    m_driver.JoinRun(rows);
}
