// Switching the computer off when a run has finished, through logind on the system bus
// (org.freedesktop.login1.Manager.PowerOff). The window holds a PowerOffAction, so that tests put their own
// in its place and no test ever switches a machine off.
#pragma once

#include <QDBusConnection>
#include <QString>

#include <functional>

class PowerOffAction {
  public:
    // `ok` is false when the computer will not go off; `reason` then says why (for developers).
    using Done = std::function<void(bool ok, const QString& reason)>;

    virtual ~PowerOffAction() = default;
    // Asks for the power-off without waiting; `done` runs on the calling thread, later from its event loop
    // (or at once when the request cannot even be sent).
    virtual void PowerOff(Done done) = 0;
    // Asks, without waiting and without switching anything off, whether a PowerOff would be granted;
    // `done` as for PowerOff (`ok` true: it would).
    virtual void CanPowerOff(Done done) = 0;
    // Asks for the computer to suspend, as PowerOff asks for it to go off.
    virtual void Suspend(Done done) = 0;
};

// The real action: logind's PowerOff, without an interactive authentication prompt. A refusal (no right
// to power off, another session's inhibitor) or an unreachable logind comes back as not ok.
class LogindPowerOff : public PowerOffAction {
  public:
    explicit LogindPowerOff(QDBusConnection bus = QDBusConnection::systemBus());
    void PowerOff(Done done) override;
    // logind's CanPowerOff: only "yes" counts, since the run's power-off never prompts for a password.
    void CanPowerOff(Done done) override;
    // logind's Suspend, without a prompt.
    void Suspend(Done done) override;

  private:
    // Calls logind's `method` with "no prompt" and tells `done` how it answered.
    void CallWithoutPrompt(const char* method, Done done);

    QDBusConnection m_bus;
};
