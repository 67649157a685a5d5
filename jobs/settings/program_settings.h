// The settings file the window keeps from one start to the next (organisation and application "Quillon"),
// which quillon-batch reads too: one place opens it, so every setting lands in the same file.
#pragma once

#include <QSettings>

inline QSettings ProgramSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Quillon", "Quillon");
}
