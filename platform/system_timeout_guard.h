// Keeps the screen saver and the idle power-saving away while the main window exists, so that a long
// conversion is not interrupted by the machine going to sleep. The inhibition is asked of the session's
// screen saver (org.freedesktop.ScreenSaver.Inhibit), else of logind (an "idle" block inhibitor); both end
// by themselves when the process does, so nothing stays changed after a crash. Without either service the
// window works as before.
#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>

class SystemTimeoutGuard : public QObject {
    Q_OBJECT
  public:
    // Asks for the inhibition as soon as the event loop runs, without waiting for the answer.
    explicit SystemTimeoutGuard(QObject* parent = nullptr,
                                QDBusConnection session_bus = QDBusConnection::sessionBus(),
                                QDBusConnection system_bus = QDBusConnection::systemBus());
    // Releases whatever inhibition was granted.
    ~SystemTimeoutGuard() override;

    // Whether an inhibition is held now (for the window's diagnostics and the tests).
    bool IsHeld() const;

  signals:
    // Sent once the services have answered: `held` is whether one of them granted the inhibition.
    void Settled(bool held);

  private:
    void AskScreenSaver();
    void AskLogind();

    QDBusConnection m_session_bus;
    QDBusConnection m_system_bus;
    uint m_cookie = 0;
    bool m_has_cookie = false;
    QDBusUnixFileDescriptor m_inhibitor; // logind's inhibitor lasts while this descriptor is open
};
