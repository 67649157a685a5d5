// The settings of one task's conversion: its own output settings copied into the record the argument vector
// is built from.
#pragma once

#include "jobs/conversion_settings.h"
#include "profiles/output_settings.h"

// Writes every output field of `settings` from `output`, so nothing of the previous task remains; the files,
// the trim range and the title are the caller's.
void FillOutputFields(const OutputSettings& output, ConversionSettings& settings);
