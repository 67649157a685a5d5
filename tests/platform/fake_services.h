// Stand-ins for logind and the screen saver on a private bus: they record what they were asked and answer
// as told, a refusal included.
#pragma once

#include <QDBusContext>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QStringList>

class FakeLoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
  public:
    QString refusal;           // an error name to answer with instead of success
    QString can_power_off = "yes"; // CanPowerOff's answer
    QStringList calls;         // "PowerOff(false)", "Suspend(false)", "Inhibit(idle,Quillon,...,block)"
    int inhibitor_reader = -1; // our end of the descriptor handed out by Inhibit

    ~FakeLoginManager() override;

  public slots:
    void PowerOff(bool interactive);
    QString CanPowerOff();
    void Suspend(bool interactive);
    QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                    const QString& mode);
};

class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
  public:
    QStringList calls; // "Inhibit(Quillon,...)", "UnInhibit(42)"

  public slots:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);
};
