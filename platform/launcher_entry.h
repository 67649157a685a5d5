// The run's progress on the program's launcher or taskbar icon: the com.canonical.Unity.LauncherEntry
// "Update" signal, which docks and KDE Plasma's task manager follow, for "application://<desktop id>". It is
// a broadcast: without anybody listening it costs one message and changes nothing.
#pragma once

#include <QDBusConnection>
#include <QString>

class LauncherEntry {
  public:
    // `desktop_id` is the desktop entry's file name ("quillon.desktop").
    explicit LauncherEntry(const QString& desktop_id, QDBusConnection bus = QDBusConnection::sessionBus());

    const QString& ApplicationUri() const { return m_uri; }

    // Shows `fraction` (0 to 1) of the run done and the count of tasks left. Sent only when the whole
    // percentage or the count changed, so that a run's many progress reports do not flood the bus.
    void ShowProgress(double fraction, int tasks_left);
    // Takes the progress and the count off the icon.
    void Clear();

  private:
    void Send(const QVariantMap& properties);

    QDBusConnection m_bus;
    QString m_uri;
    QString m_path;
    int m_shown_percent = -1; // -1: nothing shown
    int m_shown_count = -1;
};
