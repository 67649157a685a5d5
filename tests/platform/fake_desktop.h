// Stand-ins for the desktop's notification service and the portal's notification interface on a private
// bus, and a listener for the launcher signal: they record what the code under test sent.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Notice {
        QString application, icon, title, body;
        uint replaces = 0;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
    };
    std::vector<Notice> notices; // the n-th notice got id n + 1

  public slots:
    uint Notify(const QString& application, uint replaces, const QString& icon, const QString& title,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);
};

class FakeNotificationPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Notification")
  public:
    struct Notice {
        QString id, title, body, default_action;
        QList<QVariantMap> buttons;
    };
    std::vector<Notice> notices;

  public slots:
    void AddNotification(const QString& id, const QVariantMap& notification);
};

// Every launcher "Update" signal seen on the bus, from anybody.
class LauncherListener : public QObject {
    Q_OBJECT
  public:
    explicit LauncherListener(QDBusConnection bus);
    // The bus learns of a listener some time after it is made: sends probes from `sender` until one is
    // heard (true), then forgets them.
    bool WaitUntilHearing(QDBusConnection sender);
    struct Update {
        QString uri;
        QVariantMap properties;
    };
    std::vector<Update> updates;

  public slots:
    void OnUpdate(const QString& uri, const QVariantMap& properties);
};
