// What the desktop shows of the window's runs: the run's progress and the count of tasks left on the
// launcher icon while it goes on, and one notification with its counts when it ends.
#pragma once

#include "jobs/run/conversion_driver.h"
#include "platform/launcher_entry.h"

#include <QDBusConnection>
#include <QObject>

class CQuillonDlg;
class RunNotifier;

class DesktopRunReport : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, following its runs; `bus` is the session bus (tests give a private one).
    explicit DesktopRunReport(CQuillonDlg& page, QDBusConnection bus = QDBusConnection::sessionBus());

    RunNotifier& Notifier() { return *m_notifier; }

  private:
    void OnRunProgressed(const RunProgress& progress);
    // The run is over: the launcher icon is cleared and the notification shown.
    void OnRunFinished(const RunSummary& summary);

    CQuillonDlg& m_page;
    RunNotifier* m_notifier; // a child
    LauncherEntry m_launcher;
};
