#include "shell/window_settings.h"

#include <QSettings>
#include <QWidget>

namespace {

constexpr const char* profile_key = "Window/Profile";
constexpr const char* setting_choices_key = "Window/Setting Boxes";
constexpr const char* shut_down_key = "Window/Shut Down";
constexpr const char* geometry_key = "Window/Geometry";
constexpr const char* track_languages_key = "Tracks/Languages";
constexpr const char* subtitle_rule_key = "Tracks/Subtitles";

// The same file as the output folder's.
QSettings Settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillon", "Quillon");
}

} // namespace

QString WindowSettings::Profile() const {
    return Settings().value(profile_key).toString();
}

void WindowSettings::SetProfile(const QString& name) {
    Settings().setValue(profile_key, name);
}

QStringList WindowSettings::SettingChoices() const {
    return Settings().value(setting_choices_key).toStringList();
}

void WindowSettings::SetSettingChoices(const QStringList& texts) {
    Settings().setValue(setting_choices_key, texts);
}

bool WindowSettings::ShutDown() const {
    return Settings().value(shut_down_key, false).toBool();
}

void WindowSettings::SetShutDown(bool checked) {
    Settings().setValue(shut_down_key, checked);
}

QString WindowSettings::TrackLanguages() const {
    return Settings().value(track_languages_key).toString();
}

QString WindowSettings::SubtitleRule() const {
    return Settings().value(subtitle_rule_key).toString();
}

void WindowSettings::SetTrackPreferences(const QString& languages, const QString& subtitle_rule) {
    QSettings settings = Settings();
    settings.setValue(track_languages_key, languages);
    settings.setValue(subtitle_rule_key, subtitle_rule);
}

void WindowSettings::RestoreGeometry(QWidget& window) const {
    const QByteArray geometry = Settings().value(geometry_key).toByteArray();
    if (!geometry.isEmpty()) window.restoreGeometry(geometry);
}

void WindowSettings::RememberGeometry(const QWidget& window) {
    Settings().setValue(geometry_key, window.saveGeometry());
}
