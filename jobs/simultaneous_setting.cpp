/*
 * Reads and writes the simultaneous-conversions number through a QSettings opened per call; on
 * reading, only 0 to max_simultaneous_conversions is taken, anything else gives 0.
 */
#include "jobs/simultaneous_setting.h"

#include <QSettings>

namespace {

constexpr const char* simultaneous_key = "Conversion/Simultaneous Conversions";

QSettings WindowSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillon", "Quillon");
}

} // namespace

int RememberedSimultaneousConversions() {
    bool ok = false;
    // A stored value toInt cannot read leaves ok false and so gives 0, as does one out of range.
    const int value = WindowSettings().value(simultaneous_key, 0).toInt(&ok);
    return ok && value >= 0 && value <= max_simultaneous_conversions ? value : 0;
}

bool RememberSimultaneousConversions(int simultaneous) {
    QSettings settings = WindowSettings();
    settings.setValue(simultaneous_key, simultaneous);
    // sync writes at once so that status tells whether the write failed.
    settings.sync();
    return settings.status() == QSettings::NoError;
}
