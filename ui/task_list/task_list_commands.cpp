#include "ui/task_list/task_list_commands.h"

#include "jobs/run/conversion_driver.h"
#include "shell/report_list_ctrl.h"
#include "shell/window_settings.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"
#include "ui/preview/preview_commands.h"
#include "ui/task_list/add_remove_videos.h"
#include "ui/task_list/task_log_window.h"
#include "ui/task_list/track_choice_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

#include <algorithm>

namespace {

constexpr int progress_column = 4;
constexpr int profile_column = 5; // shows the row's sound and subtitles after its profile
constexpr const char* converting_now = "Not while this video is converting";
constexpr const char* run_going_on = "Not while a run goes on";

// Offered or not, with the reason it is not as the item's tooltip.
void Offer(QAction* action, bool offered, const char* reason) {
    action->setEnabled(offered);
    if (!offered && reason) action->setToolTip(reason);
}

} // namespace

TaskListCommands::TaskListCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                                   ConversionDriver& driver, AddRemoveCommands& add_remove,
                                   PreviewCommands& preview, PageCommands& page_commands,
                                   const std::function<bool(const QUrl&)>& open_url)
    : QObject(&page), m_page(page), c(controls), m_tasks(tasks), m_driver(driver), m_add_remove(add_remove),
      m_preview(preview), m_page_commands(page_commands), m_open_url(open_url) {}

void TaskListCommands::OnRowDoubleClicked(int row) {
    // A finished row is done with, whatever else the run converts.
    if (row >= 0 && row < int(m_tasks.size()) && m_tasks[size_t(row)].status == task_finished &&
        !m_driver.TaskStarted(row))
        PlayOutput(row);
}

bool TaskListCommands::AnyConverting(const std::vector<int>& rows) const {
    return std::any_of(rows.begin(), rows.end(), [this](int row) { return m_driver.TaskStarted(row); });
}

void TaskListCommands::RedrawColumn(int column) {
    if (!m_tasks.empty()) c.task_list->RedrawCells(0, int(m_tasks.size()) - 1, column);
}

void TaskListCommands::ShowRowMenu(const QPoint& position) {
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
    const bool run = m_driver.Converting();
    // The clicked row, or one of the rows the menu acts on, is being converted now.
    const bool row_converting = m_driver.TaskStarted(row);
    const bool rows_converting = AnyConverting(rows);
    const bool any_done = std::any_of(rows.begin(), rows.end(),
                                      [&](int r) { return m_tasks[size_t(r)].status != task_not_converted; });
    auto any_row = [this](auto wanted) { return std::any_of(m_tasks.begin(), m_tasks.end(), wanted); };
    const bool any_to_retry =
        any_row([](const TaskRecord& t) { return t.status == task_failed || t.status == task_stopped; });
    const bool any_finished = any_row([](const TaskRecord& t) { return t.status == task_finished; });

    QMenu menu(&m_page);
    menu.setObjectName("row menu");
    menu.setToolTipsVisible(true); // a disabled item says why
    QAction* remove = menu.addAction("Remove");
    Offer(remove, !rows_converting, converting_now);
    QAction* again = menu.addAction("Convert again");
    Offer(again, any_done && !run, run ? run_going_on : nullptr);
    QAction* retry = menu.addAction("Retry failed");
    Offer(retry, any_to_retry && !run, run ? run_going_on : nullptr);
    QAction* clear = menu.addAction("Clear finished rows");
    clear->setEnabled(any_finished);
    menu.addSeparator();
    QAction* tracks = menu.addAction("Tracks\u2026");
    Offer(tracks, !rows_converting, converting_now);
    menu.addSeparator();
    QAction* folder = menu.addAction("Open output folder");
    QAction* play = menu.addAction("Play output");
    Offer(play, written && !row_converting, row_converting ? converting_now : nullptr);
    QAction* log = menu.addAction("Show log");
    Offer(log, !task.log_path.empty() && !row_converting, row_converting ? converting_now : nullptr);
    QAction* chosen = menu.exec(c.task_list->viewport()->mapToGlobal(position));
    // The run goes on while the menu is open: a row it started meanwhile is converting now.
    if ((chosen == remove || chosen == tracks) && AnyConverting(rows)) return;
    if (chosen == remove)
        m_add_remove.RemoveRows(rows);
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
        ShowTaskLogWindow(&m_page, QFileInfo(QString::fromStdString(task.source_path)).fileName(),
                          QString::fromStdString(task.log_path));
}

void TaskListCommands::ConvertAgain(const std::vector<int>& rows) {
    if (m_driver.Converting()) return;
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
    m_page_commands.RefreshOutputNames(); // a new name beside the file the last run wrote
    RedrawColumn(0);
    RedrawColumn(progress_column);
}

void TaskListCommands::RetryFailed() {
    if (m_driver.Converting()) return;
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
    m_page_commands.StartConverting();
}

void TaskListCommands::ClearFinishedRows() {
    std::vector<int> rows;
    for (int row = 0; row < int(m_tasks.size()); ++row)
        if (m_tasks[size_t(row)].status == task_finished) rows.push_back(row);
    m_add_remove.RemoveRows(rows);
}

void TaskListCommands::OpenOutputFolder(int row) {
    QString folder = c.output_folder->text();
    if (row >= 0 && row < int(m_tasks.size()) && !m_tasks[size_t(row)].output_path.empty())
        folder = QFileInfo(QString::fromStdString(m_tasks[size_t(row)].output_path)).absolutePath();
    if (!m_open_url(QUrl::fromLocalFile(folder)))
        QMessageBox::warning(
            &m_page, "information",
            QString("No program of this desktop opens the folder %1.").arg(QDir::toNativeSeparators(folder)));
}

void TaskListCommands::PlayOutput(int row) {
    if (row < 0 || row >= int(m_tasks.size())) return;
    const QString path = QString::fromStdString(m_tasks[size_t(row)].output_path);
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        QMessageBox::warning(&m_page, "information", "This task has no output file to play.");
        return;
    }
    if (!m_open_url(QUrl::fromLocalFile(path)))
        QMessageBox::warning(
            &m_page, "information",
            QString("No program of this desktop plays %1.").arg(QDir::toNativeSeparators(path)));
}

void TaskListCommands::ToggleChecked(int row) {
    if (row < 0 || row >= int(m_tasks.size()) || m_driver.TaskStarted(row)) return;
    TaskRecord& task = m_tasks[size_t(row)];
    task.checked = !task.checked;
    c.task_list->RedrawCells(row, row, 0);
    // A waiting row leaves the run going on, or joins it again; one it has ended stays ended.
    if (task.checked)
        m_driver.JoinRun({row});
    else
        m_driver.LeaveRun({row});
    c.task_list->RedrawCells(row, row, progress_column);
    m_page_commands.RefreshOutputNames(); // a row left out promises no name
}

void TaskListCommands::ChooseTracks(int row, const std::vector<int>& rows) {
    if (row < 0 || row >= int(m_tasks.size()) || m_driver.TaskStarted(row)) return;
    TrackChoiceDialog dialog(m_tasks[size_t(row)], &m_page);
    // A row the run started while the dialog was open converts with the tracks it had.
    if (dialog.exec() != QDialog::Accepted || m_driver.TaskStarted(row)) return;
    m_tasks[size_t(row)].track_choice = dialog.Choice();
    for (const int each : rows) {
        if (each < 0 || each >= int(m_tasks.size()) || m_driver.TaskStarted(each)) continue;
        m_tasks[size_t(each)].settings.track_languages = dialog.Languages();
        m_tasks[size_t(each)].settings.subtitle_rule = dialog.SubtitleRule();
        c.task_list->RedrawCells(each, each, profile_column);
    }
    c.task_list->RedrawCells(row, row, profile_column);
    WindowSettings().SetTrackPreferences(QString::fromStdString(dialog.Languages()),
                                         QString::fromStdString(dialog.SubtitleRule()));
    // The preview draws burned subtitles as the file will have them.
    if (m_preview.Task() == &m_tasks[size_t(row)]) m_preview.Load();
}
