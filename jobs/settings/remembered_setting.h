// The room of what the program remembers from one start to the next: the output folder and rules, the
// number of conversions at once, the watched folders, the when-done choice, the window's own choices, and
// where the user's own profiles are kept. Every value lives in the one settings file ProgramSettings opens,
// under a key of its own; RememberedSetting is the one shape every reader and writer of a single value takes,
// so a key, its type and its value when nothing was stored are written down once.
#pragma once

#include "jobs/settings/program_settings.h"

#include <QList>
#include <QVariant>

#include <optional>
#include <string>

// How a remembered value is stored and read back. A stored value that cannot be read as the type reads as
// nothing, so the setting's fallback takes its place.
template <typename T>
struct SettingCodec {
    static QVariant Store(const T& value) { return QVariant::fromValue(value); }
    static std::optional<T> Load(const QVariant& stored) { return stored.value<T>(); }
};

template <>
struct SettingCodec<int> {
    static QVariant Store(int value) { return value; }
    static std::optional<int> Load(const QVariant& stored) {
        bool ok = false;
        const int value = stored.toInt(&ok);
        return ok ? std::optional<int>(value) : std::nullopt;
    }
};

template <>
struct SettingCodec<std::string> {
    static QVariant Store(const std::string& value) { return QString::fromStdString(value); }
    static std::optional<std::string> Load(const QVariant& stored) { return stored.toString().toStdString(); }
};

// A list of numbers is kept as a list of values, the form the settings file shows as "1, 2, 3".
template <>
struct SettingCodec<QList<int>> {
    static QVariant Store(const QList<int>& values) {
        QVariantList stored;
        for (const int value : values)
            stored << value;
        return stored;
    }
    static std::optional<QList<int>> Load(const QVariant& stored) {
        QList<int> values;
        for (const QVariant& value : stored.toList())
            values << value.toInt();
        return values;
    }
};

// One value kept under `key` of the program's settings file; `fallback` is what it reads as when nothing (or
// nothing readable) was stored.
template <typename T>
struct RememberedSetting {
    const char* key;
    T fallback{};

    // The value in `settings`, or the fallback.
    T Read(const QSettings& settings) const {
        if (!settings.contains(key)) return fallback;
        return SettingCodec<T>::Load(settings.value(key)).value_or(fallback);
    }
    T Read() const { return Read(ProgramSettings()); }

    // Puts `value` into `settings`, for a caller that stores several values and then saves them at once
    // (SaveSettings).
    void Put(QSettings& settings, const T& value) const { settings.setValue(key, SettingCodec<T>::Store(value)); }
    // Stores `value` in the file at once; false when the file could not be written.
    bool Write(const T& value) const {
        QSettings settings = ProgramSettings();
        Put(settings, value);
        settings.sync();
        return settings.status() == QSettings::NoError;
    }
};

// Writes what was put into `settings` to the file now; false when the file could not be written.
inline bool SaveSettings(QSettings& settings) {
    settings.sync();
    return settings.status() == QSettings::NoError;
}
