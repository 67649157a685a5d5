/*
 * Assigning a value-initialised OutputSettings restores each member's default.
 */
#include "profiles/output_settings.h"

void ResetOutputSettings(OutputSettings& settings) { settings = OutputSettings{}; }
