// The transcode of one run: setup, main loop, decoding, audio and video output, progress report.
#pragma once

#include "engine/engine_state.h"

// Converts the parsed inputs into the created outputs. Returns 0 when the run reached its end (also after a
// stop), 1 after a setup failure, a negative library error after an allocation or header failure.
int transcode(std::vector<OutputFile>& output_files, std::vector<InputFile>& input_files,
              std::vector<StreamMapEntry>& stream_maps);
