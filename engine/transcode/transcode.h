// The room of the transcode: its state (transcode_state.h), the setup before the loop (transcode_setup,
// stream_mapping, codec_opening), the main loop (transcode_loop) and the progress report. Decoding, the
// picture and the sound each have a room of their own beside it.
//
// The transcode of one run: setup, main loop, decoding, audio and video output, progress report.
#pragma once

#include "engine/engine_state.h"

// Converts the parsed inputs into the created outputs. Returns 0 when the run reached its end (also after a
// stop), 1 after a setup failure, a negative library error after an allocation or header failure.
int transcode(std::vector<OutputFile>& output_files, std::vector<InputFile>& input_files,
              std::vector<StreamMapEntry>& stream_maps);
