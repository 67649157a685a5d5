/*
 * Builds a run's title and body text and sends them as a notification. The constructor picks
 * between the freedesktop notification service and the Flatpak portal, and subscribes to the
 * matching ActionInvoked signal. RunFinished stores the output folder first, so a click opens the
 * latest run's folder. Replies come back through watchers owned by the notifier; the service's
 * reply id is kept in m_last_id, both to replace the previous notification and to recognise clicks
 * on ours. A missing bus makes every step return quietly.
 */
#include "platform/run_notifier.h"

#include "platform/desktop_entry.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

namespace {

constexpr const char* notifications_service = "org.freedesktop.Notifications";
constexpr const char* notifications_path = "/org/freedesktop/Notifications";
constexpr const char* notifications_interface = "org.freedesktop.Notifications";

constexpr const char* portal_service = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* portal_interface = "org.freedesktop.portal.Notification";
constexpr const char* portal_notification_id = "run-finished";

constexpr const char* open_folder_action = "open-folder";
constexpr const char* open_folder_label = "Open Folder";

// Singular only for exactly one: 0 videos, 1 video, 2 videos.
QString Videos(int count) {
    return QString("%1 %2").arg(count).arg(count == 1 ? "video" : "videos");
}

} // namespace

QString RunNotificationTitle(const RunCounts& counts) {
    return counts.stopped ? "Conversion stopped" : "Conversion finished";
}

QString RunNotificationBody(const RunCounts& counts) {
    // The converted count is always stated, the others only when above zero: {3, 0, 2} gives "3
    // videos converted, 2 not converted".
    QString body = Videos(counts.converted) + " converted";
    if (counts.failed > 0) body += QString(", %1 failed").arg(counts.failed);
    if (counts.not_converted > 0) body += QString(", %1 not converted").arg(counts.not_converted);
    return body;
}

bool RunsSandboxed() {
    // Flatpak sandboxes have this file at their root; outside one it is absent.
    return QFileInfo::exists("/.flatpak-info");
}

RunNotifier::RunNotifier(QObject* parent, QDBusConnection bus, bool sandboxed)
    : QObject(parent), open_folder([](const QUrl& url) { QDesktopServices::openUrl(url); }),
      m_bus(std::move(bus)), m_sandboxed(sandboxed) {
    // Without a bus no signal is subscribed, and RunFinished returns early too.
    if (!m_bus.isConnected()) return;
    if (m_sandboxed)
        m_bus.connect(portal_service, portal_path, portal_interface, "ActionInvoked", this,
                      SLOT(OnPortalActionInvoked(QString, QString, QVariantList)));
    else
        m_bus.connect(notifications_service, notifications_path, notifications_interface, "ActionInvoked",
                      this, SLOT(OnActionInvoked(uint, QString)));
}

void RunNotifier::RunFinished(const RunCounts& counts, const QString& output_folder) {
    // The folder is kept first, so a click afterwards, even on the previous notification while
    // this one is being sent, opens this run's folder.
    m_output_folder = output_folder;
    if (!m_bus.isConnected()) return;
    if (m_sandboxed)
        NotifyPortal(counts);
    else
        NotifyService(counts);
}

void RunNotifier::NotifyService(const RunCounts& counts) {
    QDBusMessage call = QDBusMessage::createMethodCall(notifications_service, notifications_path,
                                                       notifications_interface, "Notify");
    // The default action (a click on the notification itself) opens the folder too.
    const QStringList actions = {"default", open_folder_label, open_folder_action, open_folder_label};
    const QVariantMap hints = {{"desktop-entry", QString(desktop_entry_name)},
                               {"category", QString("transfer.complete")}};
    // Notify's arguments in order: the application name; the id to replace (0 the first time,
    // which means a new notification); the icon name; the summary; the body; the actions as id and
    // label pairs; the hints; and -1 for the server's own timeout.
    call << QString("Quillon") << m_last_id << QString(desktop_entry_name) << RunNotificationTitle(counts)
         << RunNotificationBody(counts) << actions << hints << int(-1);
    // Parented to the notifier, and the lambda's context is the notifier too, so a pending reply
    // is dropped if the notifier goes first.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isError()) return; // no notification service: the message box is enough
        // Remembered so the next run replaces this notification and so OnActionInvoked can tell
        // our clicks from other programs'.
        m_last_id = reply.value();
        emit Shown(m_last_id);
    });
}

void RunNotifier::NotifyPortal(const RunCounts& counts) {
    // The list type must be registered with the D-Bus type system before it can be marshalled
    // inside the variant.
    qDBusRegisterMetaType<QList<QVariantMap>>(); // the buttons: aa{sv}
    const QList<QVariantMap> buttons = {
        {{"label", QString(open_folder_label)}, {"action", QString(open_folder_action)}}};
    const QVariantMap notification = {{"title", RunNotificationTitle(counts)},
                                      {"body", RunNotificationBody(counts)},
                                      {"default-action", QString(open_folder_action)},
                                      {"buttons", QVariant::fromValue(buttons)}};
    QDBusMessage call =
        QDBusMessage::createMethodCall(portal_service, portal_path, portal_interface, "AddNotification");
    // The same id every time: the portal replaces the previous run's notification.
    call << QString(portal_notification_id) << notification;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<> reply = *finished;
        finished->deleteLater();
        // The portal returns no id, so Shown carries 0.
        if (!reply.isError()) emit Shown(0);
    });
}

void RunNotifier::OnActionInvoked(uint id, const QString& action) {
    // Every program's notifications announce their actions on the same signal: only ours count.
    if (id == 0 || id != m_last_id) return;
    // Both the Open Folder button and a click on the notification's body open the last run's
    // folder; any other action is ignored.
    if (action == open_folder_action || action == "default")
        open_folder(QUrl::fromLocalFile(m_output_folder));
}

void RunNotifier::OnPortalActionInvoked(const QString& id, const QString& action, const QVariantList&) {
    // The portal names the notification by our fixed id. Only the button's action is checked,
    // which a click on the body sends too, since it is the default-action.
    if (id == portal_notification_id && action == open_folder_action)
        open_folder(QUrl::fromLocalFile(m_output_folder));
}
