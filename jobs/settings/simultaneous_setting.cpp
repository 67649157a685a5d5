#include "jobs/settings/simultaneous_setting.h"

#include "jobs/settings/program_settings.h"

namespace {

constexpr const char* simultaneous_key = "Conversion/Simultaneous Conversions";

} // namespace

int RememberedSimultaneousConversions() {
    bool ok = false;
    const int value = ProgramSettings().value(simultaneous_key, 0).toInt(&ok);
    return ok && value >= 0 && value <= max_simultaneous_conversions ? value : 0;
}

bool RememberSimultaneousConversions(int simultaneous) {
    QSettings settings = ProgramSettings();
    settings.setValue(simultaneous_key, simultaneous);
    settings.sync();
    return settings.status() == QSettings::NoError;
}
