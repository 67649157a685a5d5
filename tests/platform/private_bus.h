// A D-Bus daemon of the test's own, so that stand-ins for logind and the screen saver can answer the code
// under test without touching the machine's real buses (and no test ever powers the machine off).
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class PrivateBus {
  public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // A new connection to the bus under `name` (each name is its own client of the bus).
    QDBusConnection Connect(const QString& name);
    bool IsRunning() const { return !m_address.isEmpty(); }
    // The bus's address, for a program the test starts (as DBUS_SESSION_BUS_ADDRESS).
    const QString& Address() const { return m_address; }

  private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
    QStringList m_connections;
};
