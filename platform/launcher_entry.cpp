/*
 * Broadcasts the run's progress over D-Bus for the launcher icon. ShowProgress and Clear remember
 * what was last shown and skip repeats. They pass a property map to Send, which emits the signal
 * from an object path derived from the application URI.
 */
#include "platform/launcher_entry.h"

#include <QCryptographicHash>
#include <QDBusMessage>

#include <algorithm>
#include <cmath>

LauncherEntry::LauncherEntry(const QString& desktop_id, QDBusConnection bus)
    : m_bus(std::move(bus)), m_uri("application://" + desktop_id) {
    // The listeners go by the application URI in the signal; the object path only has to be ours and stable.
    const QByteArray digest = QCryptographicHash::hash(m_uri.toUtf8(), QCryptographicHash::Md5).toHex();
    // Hex digits are all valid object path characters, which a desktop id's dot is not.
    m_path = "/com/canonical/unity/launcherentry/" + QString::fromLatin1(digest);
}

void LauncherEntry::ShowProgress(double fraction, int tasks_left) {
    // A NaN or infinite fraction counts as nothing done instead of reaching clamp and floor.
    if (!std::isfinite(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    tasks_left = std::max(tasks_left, 0);
    // Floor, so 0.999 shows 99 and only a finished run shows 100; 0.4267 gives 42, sent as 0.42.
    const int percent = int(std::floor(fraction * 100));
    if (percent == m_shown_percent && tasks_left == m_shown_count) return;
    m_shown_percent = percent;
    m_shown_count = tasks_left;
    Send({{"progress", percent / 100.0},
          {"progress-visible", true},
          {"count", qint64(tasks_left)},
          {"count-visible", tasks_left > 0}});
}

void LauncherEntry::Clear() {
    // Nothing has been shown since construction or the last Clear, so no signal is sent.
    if (m_shown_percent < 0) return;
    m_shown_percent = -1;
    m_shown_count = -1;
    Send({{"progress", 0.0}, {"progress-visible", false}, {"count", qint64(0)}, {"count-visible", false}});
}

void LauncherEntry::Send(const QVariantMap& properties) {
    if (!m_bus.isConnected()) return;
    QDBusMessage update = QDBusMessage::createSignal(m_path, "com.canonical.Unity.LauncherEntry", "Update");
    update << m_uri << properties;
    m_bus.send(update);
}
