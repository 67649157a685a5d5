// What a user does with the rows themselves: the row menu (Remove, Convert again, Tracks…, Open output folder, Play
// output, Show log), a double click on a finished row, the check boxes that choose which rows a run converts, and the
// Output column's names.
#include "ui/page/quillon_dlg.h"

#include "jobs/output/output_naming.h"
#include "shell/report_list_ctrl.h"
#include "ui/task_list/task_log_window.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int output_column = 3;
constexpr int progress_column = 4;

} // namespace

void CQuillonDlg::ShowRowMenu(const QPoint& position) {
    if (IsConverting()) return;
    const int row = c.task_list->rowAt(position.y());
    if (row < 0 || row >= int(m_tasks.size())) return;
    // The menu acts on the selected rows when the clicked one is among them, else on the clicked row alone.
    std::vector<int> rows = c.task_list->SelectedRows();
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) {
        c.task_list->SelectRow(row);
        rows = {row};
    }
    const TaskRecord& task = m_tasks[size_t(row)];
    const bool written = task.status != task_not_converted && !task.output_path.empty() &&
                         QFileInfo::exists(QString::fromStdString(task.output_path));
    const bool any_done = std::any_of(rows.begin(), rows.end(),
                                      [&](int r) { return m_tasks[size_t(r)].status != task_not_converted; });
    auto any_row = [this](auto wanted) { return std::any_of(m_tasks.begin(), m_tasks.end(), wanted); };
    const bool any_to_retry = any_row([](const TaskRecord& t) {
        return t.status == task_failed || t.status == task_stopped;
    });
    const bool any_finished = any_row([](const TaskRecord& t) { return t.status == task_finished; });

    QMenu menu(this);
    menu.setObjectName("row menu");
    QAction* remove = menu.addAction("Remove");
    QAction* again = menu.addAction("Convert again");
    again->setEnabled(any_done);
    QAction* retry = menu.addAction("Retry failed");
    retry->setEnabled(any_to_retry);
    QAction* clear = menu.addAction("Clear finished rows");
    clear->setEnabled(any_finished);
    menu.addSeparator();
    QAction* tracks = menu.addAction("Tracks\u2026");
    menu.addSeparator();
    QAction* folder = menu.addAction("Open output folder");
    QAction* play = menu.addAction("Play output");
    play->setEnabled(written);
    QAction* log = menu.addAction("Show log");
    log->setEnabled(!task.log_path.empty());
    QAction* chosen = menu.exec(c.task_list->viewport()->mapToGlobal(position));
    if (chosen == remove)
        RemoveRows(rows);
    else if (chosen == again)
        ConvertAgain(rows);
    else if (chosen == retry)
        RetryFailed();
    else if (chosen == clear)
        ClearFinishedRows();
    else if (chosen == tracks)
        ChooseTracks(row, rows);
    else if (chosen == folder)
        OpenOutputFolder(row);
    else if (chosen == play)
        PlayOutput(row);
    else if (chosen == log)
        ShowTaskLogWindow(this, QFileInfo(QString::fromStdString(task.source_path)).fileName(),
                          QString::fromStdString(task.log_path));
}

void CQuillonDlg::ConvertAgain(const std::vector<int>& rows) {
    if (IsConverting()) return;
    for (int row : rows) {
        if (row < 0 || row >= int(m_tasks.size())) continue;
        TaskRecord& task = m_tasks[size_t(row)];
        task.status = task_not_converted;
        task.output_kb = 0;
        task.done_seconds = 0;
        task.speed = 0;
        task.output_path.clear();
        task.failure_reason.clear();
        task.checked = true;
    }
    RefreshOutputNames(); // a new name beside the file the last run wrote
    RedrawColumn(0);
    RedrawColumn(progress_column);
}

void CQuillonDlg::RetryFailed() {
    if (IsConverting()) return;
    std::vector<int> rows;
    for (int row = 0; row < int(m_tasks.size()); ++row)
        if (m_tasks[size_t(row)].status == task_failed || m_tasks[size_t(row)].status == task_stopped)
            rows.push_back(row);
    if (rows.empty()) return;
    // Each takes part again with its own settings; the run writes over the file each left and takes the rows
    // that wait with them, as Start does.
    for (const int row : rows)
        m_tasks[size_t(row)].checked = true;
    RedrawColumn(0);
    StartConverting();
}

void CQuillonDlg::ClearFinishedRows() {
    if (IsConverting()) return;
    std::vector<int> rows;
    for (int row = 0; row < int(m_tasks.size()); ++row)
        if (m_tasks[size_t(row)].status == task_finished) rows.push_back(row);
    RemoveRows(rows);
}

void CQuillonDlg::OpenOutputFolder(int row) {
    QString folder = c.output_folder->text();
    if (row >= 0 && row < int(m_tasks.size()) && !m_tasks[size_t(row)].output_path.empty())
        folder = QFileInfo(QString::fromStdString(m_tasks[size_t(row)].output_path)).absolutePath();
    if (!m_open_url(QUrl::fromLocalFile(folder)))
        QMessageBox::warning(this, "information",
                             QString("No program of this desktop opens the folder %1.")
                                 .arg(QDir::toNativeSeparators(folder)));
}

void CQuillonDlg::PlayOutput(int row) {
    if (row < 0 || row >= int(m_tasks.size())) return;
    const QString path = QString::fromStdString(m_tasks[size_t(row)].output_path);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        QMessageBox::warning(this, "information", "This task has no output file to play.");
        return;
    }
    if (!m_open_url(QUrl::fromLocalFile(path)))
        QMessageBox::warning(this, "information",
                             QString("No program of this desktop plays %1.").arg(QDir::toNativeSeparators(path)));
}

void CQuillonDlg::ToggleChecked(int row) {
    if (IsConverting() || row < 0 || row >= int(m_tasks.size())) return;
    m_tasks[size_t(row)].checked = !m_tasks[size_t(row)].checked;
    RedrawCell(row, 0);
    RefreshOutputNames(); // a row left out promises no name
}

void CQuillonDlg::RefreshOutputNames() {
    // While a run goes on the driver names each task as it reaches it.
    if (IsConverting()) return;
    PlanOutputNames(m_tasks, c.output_folder->text().toStdString(), m_driver.Rules());
    RedrawColumn(output_column);
}
