#include "tests/platform/fake_desktop.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QTest>

uint FakeNotifications::Notify(const QString& application, uint replaces, const QString& icon,
                               const QString& title, const QString& body, const QStringList& actions,
                               const QVariantMap& hints, int timeout) {
    notices.push_back({application, icon, title, body, replaces, actions, hints, timeout});
    // Ids count up from 1 with the stored notices, so the third notice answers 3.
    return uint(notices.size());
}

void FakeNotificationPortal::AddNotification(const QString& id, const QVariantMap& notification) {
    // Buttons arrive as an array of dicts wrapped in a QDBusArgument; the list type must be
    // registered before >> can unpack it.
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
    // Empty service and path match Update signals from any sender and object.
    bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", this,
                SLOT(OnUpdate(QString, QVariantMap)));
}

void LauncherListener::OnUpdate(const QString& uri, const QVariantMap& properties) {
    updates.push_back({uri, properties});
}

bool LauncherListener::WaitUntilHearing(QDBusConnection sender) {
    bool heard = false;
    // Up to 100 probes of 200 ms each, about 20 seconds; clearing afterwards leaves updates empty
    // for the test.
    for (int attempt = 0; attempt < 100 && !heard; ++attempt) {
        QDBusMessage probe =
            QDBusMessage::createSignal("/probe", "com.canonical.Unity.LauncherEntry", "Update");
        probe << QString("application://probe") << QVariantMap();
        sender.send(probe);
        heard = QTest::qWaitFor([&] { return !updates.empty(); }, 200);
    }
    QTest::qWait(200); // probes still on their way
    updates.clear();
    return heard;
}
