#include "tests/platform/fake_desktop.h"

#include <QDBusArgument>
#include <QDBusMetaType>

uint FakeNotifications::Notify(const QString& application, uint replaces, const QString& icon,
                               const QString& title, const QString& body, const QStringList& actions,
                               const QVariantMap& hints, int timeout) {
    notices.push_back({application, icon, title, body, replaces, actions, hints, timeout});
    return uint(notices.size());
}

void FakeNotificationPortal::AddNotification(const QString& id, const QVariantMap& notification) {
    qDBusRegisterMetaType<QList<QVariantMap>>();
    Notice notice{id,
                  notification.value("title").toString(),
                  notification.value("body").toString(),
                  notification.value("default-action").toString(),
                  {}};
    notification.value("buttons").value<QDBusArgument>() >> notice.buttons;
    notices.push_back(notice);
}

LauncherListener::LauncherListener(QDBusConnection bus) {
    bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                SLOT(OnUpdate(QString, QVariantMap)));
}

void LauncherListener::OnUpdate(const QString& uri, const QVariantMap& properties) {
    updates.push_back({uri, properties});
}
