/*
 * Relays the page's run signals to the desktop. Each progress report updates the launcher entry,
 * and a finished run clears it and gives the run's counts and output folder to the notifier.
 */
#include "ui/run/desktop_run_report.h"

#include "platform/desktop_entry.h"
#include "platform/run_notifier.h"
#include "ui/page/quillon_dlg.h"

#include <algorithm>

DesktopRunReport::DesktopRunReport(CQuillonDlg& page, QDBusConnection bus)
    : QObject(&page), m_page(page), m_notifier(new RunNotifier(this, bus)),
      m_launcher(QString(desktop_entry_name) + ".desktop", bus) {
    connect(&page, &CQuillonDlg::RunProgressed, this, &DesktopRunReport::OnRunProgressed);
    connect(&page, &CQuillonDlg::RunFinished, this, &DesktopRunReport::OnRunFinished);
}

void DesktopRunReport::OnRunProgressed(const RunProgress& progress) {
    // The launcher gets percent divided by 100 and the tasks not yet done, so 3 of 5 done shows 2.
    m_launcher.ShowProgress(progress.percent / 100, progress.task_count - progress.tasks_done);
}

void DesktopRunReport::OnRunFinished(const RunSummary& summary) {
    m_launcher.Clear();
    RunCounts counts;
    counts.converted = summary.finished;
    counts.failed = summary.failed;
    // The clamp keeps the count of untouched tasks from going below zero.
    counts.not_converted = std::max(summary.task_count - summary.finished - summary.failed, 0);
    counts.stopped = summary.stop_requested || summary.stopped > 0;
    m_notifier->RunFinished(counts, QString::fromStdString(m_page.OutputFolderText()));
}
