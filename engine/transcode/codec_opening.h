// Opening the run's codecs: every encoder the outputs need (with the sample format and channel layout it
// takes), the decoders of the streams that are decoded, and a text subtitle's decoder before its encoder.
#pragma once

#include "engine/transcode/setup_result.h"
#include "engine/transcode/transcode_state.h"

// Opens every encoder and decoder the run uses; fails with the reason printed at the first that cannot open.
SetupResult open_codecs(TranscodeRun& run);
