/*
 * Holds an idle inhibition for the guard's lifetime, trying the session's screen saver first and
 * logind second. AskScreenSaver runs queued from the constructor. Its failure, or a missing
 * session bus, falls through to AskLogind. Each path ends by emitting Settled once. The screen
 * saver hands back a cookie that the destructor returns; logind hands back a descriptor that ends
 * the inhibitor when it closes.
 */
#include "platform/system_timeout_guard.h"

#include "platform/login_manager.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

constexpr const char* screen_saver_service = "org.freedesktop.ScreenSaver";
constexpr const char* screen_saver_path = "/org/freedesktop/ScreenSaver";
constexpr const char* screen_saver_interface = "org.freedesktop.ScreenSaver";
constexpr const char* application_name = "Quillon";
constexpr const char* reason = "Converting videos";

} // namespace

SystemTimeoutGuard::SystemTimeoutGuard(QObject* parent, QDBusConnection session_bus,
                                       QDBusConnection system_bus)
    : QObject(parent), m_session_bus(std::move(session_bus)), m_system_bus(std::move(system_bus)) {
    // From the event loop, so that whoever made the guard has connected to Settled before it can come.
    QMetaObject::invokeMethod(this, &SystemTimeoutGuard::AskScreenSaver, Qt::QueuedConnection);
}

SystemTimeoutGuard::~SystemTimeoutGuard() {
    // m_has_cookie, not a nonzero cookie, marks a grant, since the service may hand out any cookie
    // value.
    if (m_has_cookie && m_session_bus.isConnected()) {
        // Sent without waiting: the service drops the inhibition when it reads this, or when our
        // connection closes, whichever comes first.
        QDBusMessage release = QDBusMessage::createMethodCall(screen_saver_service, screen_saver_path,
                                                              screen_saver_interface, "UnInhibit");
        release << m_cookie;
        m_session_bus.send(release);
    }
    // m_inhibitor closes its descriptor, which ends logind's inhibitor.
}

bool SystemTimeoutGuard::IsHeld() const {
    // True for either grant. At most one is taken, since logind is asked only after the screen
    // saver failed.
    return m_has_cookie || m_inhibitor.isValid();
}

void SystemTimeoutGuard::AskScreenSaver() {
    if (!m_session_bus.isConnected()) {
        AskLogind();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(screen_saver_service, screen_saver_path,
                                                       screen_saver_interface, "Inhibit");
    // Inhibit takes the application name and the reason, and answers with a uint cookie.
    call << QString(application_name) << QString(reason);
    auto* watcher = new QDBusPendingCallWatcher(m_session_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        finished->deleteLater();
        if (reply.isError()) {
            // Any error, including no screen saver service on the bus, moves on to logind.
            AskLogind();
            return;
        }
        m_cookie = reply.value();
        m_has_cookie = true;
        emit Settled(true);
    });
}

void SystemTimeoutGuard::AskLogind() {
    if (!m_system_bus.isConnected()) {
        emit Settled(false);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(login_manager_service, login_manager_path,
                                                       login_manager_interface, "Inhibit");
    // What to block, who asks, why, and the mode: "block" holds idle off until released, unlike
    // "delay".
    call << QString("idle") << QString(application_name) << QString(reason) << QString("block");
    auto* watcher = new QDBusPendingCallWatcher(m_system_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *finished;
        finished->deleteLater();
        // On error m_inhibitor stays invalid, so IsHeld, and with it Settled, reports false.
        if (!reply.isError()) m_inhibitor = reply.value();
        emit Settled(IsHeld());
    });
}
