/*
 * Reads and writes the window's remembered values, each getter and setter being a single Read or
 * Write on one RememberedSetting bound to its key. The exception is SetTrackPreferences, which
 * puts both track values into one ProgramSettings object and saves them together.
 */
#include "shell/window_settings.h"

#include "jobs/settings/remembered_setting.h"

#include <QWidget>

namespace {

const RememberedSetting<QString> profile{"Window/Profile"};
const RememberedSetting<QStringList> setting_choices{"Window/Setting Boxes"};
// This is the only key given an explicit default, so the box reads unticked until something is
// written.
constexpr RememberedSetting<bool> shut_down{"Window/Shut Down", false};
const RememberedSetting<QByteArray> geometry{"Window/Geometry"};
const RememberedSetting<QList<int>> column_widths{"Window/Column Widths"};
const RememberedSetting<QString> track_languages{"Tracks/Languages"};
const RememberedSetting<QString> subtitle_rule{"Tracks/Subtitles"};

} // namespace

QString WindowSettings::Profile() const {
    return profile.Read();
}

void WindowSettings::SetProfile(const QString& name) {
    profile.Write(name);
}

QStringList WindowSettings::SettingChoices() const {
    return setting_choices.Read();
}

void WindowSettings::SetSettingChoices(const QStringList& texts) {
    setting_choices.Write(texts);
}

bool WindowSettings::ShutDown() const {
    return shut_down.Read();
}

void WindowSettings::SetShutDown(bool checked) {
    shut_down.Write(checked);
}

QList<int> WindowSettings::ColumnWidths() const {
    return column_widths.Read();
}

void WindowSettings::SetColumnWidths(const QList<int>& widths) {
    column_widths.Write(widths);
}

QString WindowSettings::TrackLanguages() const {
    return track_languages.Read();
}

QString WindowSettings::SubtitleRule() const {
    return subtitle_rule.Read();
}

void WindowSettings::SetTrackPreferences(const QString& languages, const QString& rule) {
    // Both values go into the same settings object and are stored by one SaveSettings call rather
    // than one Write each.
    QSettings settings = ProgramSettings();
    track_languages.Put(settings, languages);
    subtitle_rule.Put(settings, rule);
    SaveSettings(settings);
}

void WindowSettings::RestoreGeometry(QWidget& window) const {
    const QByteArray saved = geometry.Read();
    // An empty value, as on a first start, leaves the window as it was built.
    if (!saved.isEmpty()) window.restoreGeometry(saved);
}

void WindowSettings::RememberGeometry(const QWidget& window) {
    geometry.Write(window.saveGeometry());
}
