#include "profiles/output_settings.h"

OutputSettings output_settings;

void ResetOutputSettings(OutputSettings& settings) { settings = OutputSettings{}; }
