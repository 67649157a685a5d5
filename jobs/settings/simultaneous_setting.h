// The "Simultaneous conversions" setting the window remembers from one start to the next (QSettings,
// organisation and application "Quillon", key "Conversion/Simultaneous Conversions"): 0 is Auto, else the
// number of tasks converted at once. The batch command starts from it too.
#pragma once

// The remembered setting; 0 (Auto) when none was ever chosen or the stored value is not a sensible number.
int RememberedSimultaneousConversions();

// Remembers `simultaneous` (0 Auto) at once; false when the settings file could not be written.
bool RememberSimultaneousConversions(int simultaneous);

// The largest number the setting offers or takes.
inline constexpr int max_simultaneous_conversions = 64;
