// One desktop notification when a run ends, with its counts and a button that opens the output folder. It
// goes to the session's notification service (org.freedesktop.Notifications), or to the desktop portal's
// notification interface when the program runs in a sandbox. Without a service nothing is shown and nothing
// fails: the run's own message box still tells the user.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// How a run ended, as the notification tells it.
struct RunCounts {
    int converted = 0;
    int failed = 0;
    int not_converted = 0; // stopped, or never reached because of a stop
    bool stopped = false;  // the user stopped the run
};

// "Conversion finished" or "Conversion stopped".
QString RunNotificationTitle(const RunCounts& counts);
// "4 videos converted, 1 failed": the parts that are not zero, converted always.
QString RunNotificationBody(const RunCounts& counts);

// Whether this process runs inside a Flatpak sandbox, where only the portal's notifications reach the user.
bool RunsSandboxed();

class RunNotifier : public QObject {
    Q_OBJECT
  public:
    // `bus` is the session bus (tests give a private one); `sandboxed` picks the portal.
    explicit RunNotifier(QObject* parent = nullptr, QDBusConnection bus = QDBusConnection::sessionBus(),
                         bool sandboxed = RunsSandboxed());

    // Shows the notification of a finished run, replacing that of the run before, without waiting for the
    // service. `output_folder` is what the notification's button opens.
    void RunFinished(const RunCounts& counts, const QString& output_folder);

    // Opens a folder with the desktop's file manager; replaceable so that tests see what would open.
    std::function<void(const QUrl&)> open_folder;

  signals:
    // The service took the notification (`id` is its number; 0 from the portal).
    void Shown(uint id);

  private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnPortalActionInvoked(const QString& id, const QString& action, const QVariantList& parameter);

  private:
    void NotifyService(const RunCounts& counts);
    void NotifyPortal(const RunCounts& counts);

    QDBusConnection m_bus;
    bool m_sandboxed;
    uint m_last_id = 0; // the notification shown last, replaced by the next run's
    QString m_output_folder;
};
