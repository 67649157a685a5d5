#include "platform/window_service.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

WindowService::WindowService(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus)) {}

WindowService::~WindowService() {
    if (!m_claimed) return;
    // Let the name go at once, so that a launch while this window closes opens its own window.
    m_bus.unregisterService(window_service_name);
    m_bus.unregisterObject(window_service_path);
}

bool WindowService::Claim() {
    if (m_claimed) return true;
    if (!m_bus.isConnected()) return false;
    if (!m_bus.registerObject(window_service_path, window_service_interface, this,
                              QDBusConnection::ExportScriptableSlots))
        return false;
    // Without queueing: the name is either ours now or another window's.
    if (!m_bus.registerService(window_service_name)) {
        m_bus.unregisterObject(window_service_path);
        return false;
    }
    m_claimed = true;
    return true;
}

void WindowService::AddFiles(const QStringList& files, const QString& activation_token) {
    emit FilesHanded(files, activation_token);
}

bool HandFilesToRunningWindow(const QStringList& files, const QString& activation_token, QDBusConnection bus,
                              int timeout_ms) {
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(window_service_name, window_service_path,
                                                       window_service_interface, "AddFiles");
    call << files << activation_token;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeout_ms);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QString ActivationTokenOfThisLaunch() {
    return qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
}

void UseActivationToken(const QString& token) {
    // The Wayland platform reads the token from here when a window asks to be activated, and uses it once.
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
}
