// One window for every launch in a desktop session. The first window owns a name of our own on the session
// bus; a later `quillon FILE…` hands its files to that window through it, the window adds them and comes to
// the front, and the later launch ends. Without a session bus every launch has its own window.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

inline constexpr const char* window_service_name = "org.quillon.Quillon";
inline constexpr const char* window_service_path = "/org/quillon/Quillon";
inline constexpr const char* window_service_interface = "org.quillon.Quillon.Window";

class WindowService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.quillon.Quillon.Window")
  public:
    explicit WindowService(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~WindowService() override;

    // Makes this process the session's window: true when it now owns the name; false without a bus or
    // when another window owns it already.
    bool Claim();

  public slots:
    // The bus method a later launch calls: `files` are absolute paths (none: just come to the front);
    // `activation_token` is the later launch's permission to bring a window to the front, or empty.
    Q_SCRIPTABLE void AddFiles(const QStringList& files, const QString& activation_token);

  signals:
    // A later launch asked for `files` to be added and for the window to come to the front.
    void FilesHanded(const QStringList& files, const QString& activation_token);

  private:
    QDBusConnection m_bus;
    bool m_claimed = false;
};

// Hands `files` (absolute paths) to the window that owns the name; true when it took them. Waits at most
// `timeout_ms` for the answer (it runs before this launch shows any window, so nothing waits on it).
bool HandFilesToRunningWindow(const QStringList& files, const QString& activation_token,
                              QDBusConnection bus = QDBusConnection::sessionBus(), int timeout_ms = 10000);

// The token the desktop gave this launch for bringing a window to the front (Wayland's
// XDG_ACTIVATION_TOKEN), or empty. A compositor that prevents focus stealing raises only a window that
// shows such a token, so a later launch passes its own to the window it hands its files to.
QString ActivationTokenOfThisLaunch();
// Makes the window system use `token` (when not empty) for the next window this process activates.
void UseActivationToken(const QString& token);
