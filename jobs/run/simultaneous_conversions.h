// How many tasks a run converts at once.
#pragma once

// The number of tasks converted at once when the setting says Auto, on a machine with `cores` processors.
int AutoSimultaneousConversions(int cores);
// How many tasks a run converts at once for the setting `simultaneous` (0: Auto).
int ResolveSimultaneousConversions(int simultaneous);
