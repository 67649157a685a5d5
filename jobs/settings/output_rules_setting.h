// The output rules the window remembers from one start to the next (QSettings, organisation and application
// "Quillon", keys "Output/Existing Files", "Output/Name Pattern" and "Output/Keep Folder Tree").
#pragma once

#include "jobs/output/output_rules.h"

// The remembered rules; any value missing or not understood gives its default (number, "{name}", kept tree).
OutputRules RememberedOutputRules();

// Remembers `rules` at once; false when the settings file could not be written.
bool RememberOutputRules(const OutputRules& rules);
