/*
 * Mirrors a conversion run on the desktop. During a run, every dataChanged of the task list's
 * model updates the launcher's progress fraction and tasks left. RunFinished clears that progress
 * and hands the run's counts and output folder to the notifier.
 */
#include "ui/desktop_run_report.h"

#include "jobs/task_list_progress.h"
#include "platform/desktop_entry.h"
#include "platform/run_notifier.h"
#include "shell/report_list_ctrl.h"
#include "ui/quillon_dlg.h"

#include <algorithm>

DesktopRunReport::DesktopRunReport(CQuillonDlg& page, QDBusConnection bus)
    : QObject(&page), m_page(page), m_notifier(new RunNotifier(this, bus)),
      m_launcher(QString(desktop_entry_name) + ".desktop", bus) {
    const QAbstractItemModel* model = page.Controls().task_list->model();
    connect(model, &QAbstractItemModel::dataChanged, this, &DesktopRunReport::OnListChanged);
}

void DesktopRunReport::OnListChanged() {
    if (!m_page.IsConverting()) return;
    const TaskListProgress progress = TaskListProgressOf(m_page.Tasks());
    m_launcher.ShowProgress(progress.fraction, progress.tasks_left);
}

void DesktopRunReport::RunFinished(const RunSummary& summary) {
    m_launcher.Clear();
    RunCounts counts;
    counts.converted = summary.finished;
    counts.failed = summary.failed;
    // With 10 tasks, 6 finished and 2 failed, 2 are not converted; the max keeps the count from
    // going below 0.
    counts.not_converted = std::max(summary.task_count - summary.finished - summary.failed, 0);
    counts.stopped = summary.stop_requested || summary.stopped > 0;
    m_notifier->RunFinished(counts, QString::fromStdString(m_page.OutputFolderText()));
}
