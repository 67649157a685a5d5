#include "jobs/settings/simultaneous_setting.h"

#include "jobs/settings/remembered_setting.h"

namespace {

constexpr RememberedSetting<int> simultaneous_conversions{"Conversion/Simultaneous Conversions", 0};

} // namespace

int RememberedSimultaneousConversions() {
    const int value = simultaneous_conversions.Read();
    // A stored number outside 0 to max_simultaneous_conversions, such as 65 or -1, reads as Auto
    // rather than being clamped.
    return value >= 0 && value <= max_simultaneous_conversions ? value : 0;
}

bool RememberSimultaneousConversions(int simultaneous) {
    return simultaneous_conversions.Write(simultaneous);
}
