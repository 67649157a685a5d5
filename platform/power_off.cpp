/*
 * Asks logind on the system bus, without waiting, to power off, to suspend, or to say whether
 * power-off would be allowed. PowerOff and Suspend share CallWithoutPrompt, which adds the
 * no-prompt flag. CanPowerOff sends no argument and checks logind's text answer. Each path calls
 * `done` once: at once when the bus is down, else from the reply's watcher.
 */
#include "platform/power_off.h"

#include "platform/login_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

LogindPowerOff::LogindPowerOff(QDBusConnection bus) : m_bus(std::move(bus)) {}

void LogindPowerOff::PowerOff(Done done) {
    CallWithoutPrompt("PowerOff", std::move(done));
}

void LogindPowerOff::Suspend(Done done) {
    CallWithoutPrompt("Suspend", std::move(done));
}

void LogindPowerOff::CallWithoutPrompt(const char* method, Done done) {
    if (!m_bus.isConnected()) {
        done(false, "the system bus is not reachable");
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(login_manager_service, login_manager_path,
                                                       login_manager_interface, method);
    call << false; // never prompt: the run ends unattended
    // The watcher has no parent and is also the connection's context, so it lives until the reply
    // arrives and then deletes itself through deleteLater.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // An empty reply type: only success, or the error's name and message,
                         // matter.
                         const QDBusPendingReply<> reply = *finished;
                         finished->deleteLater();
                         if (reply.isError())
                             done(false, reply.error().name() + ": " + reply.error().message());
                         else
                             done(true, QString());
                     });
}

void LogindPowerOff::CanPowerOff(Done done) {
    if (!m_bus.isConnected()) {
        done(false, "the system bus is not reachable");
        return;
    }
    const QDBusMessage call = QDBusMessage::createMethodCall(login_manager_service, login_manager_path,
                                                             login_manager_interface, "CanPowerOff");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                         // CanPowerOff answers with a string. Any answer but "yes", including
                         // "challenge", which would need a password, is reported as not ok with
                         // logind's word.
                         const QDBusPendingReply<QString> reply = *finished;
                         finished->deleteLater();
                         if (reply.isError())
                             done(false, reply.error().name() + ": " + reply.error().message());
                         else if (reply.value() != "yes")
                             done(false, "logind answers \"" + reply.value() + "\" to CanPowerOff");
                         else
                             done(true, QString());
                     });
}
