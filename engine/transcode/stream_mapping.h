// Which input stream feeds each output stream: the maps the argument vector gave, else the best stream of
// each kind that no other output has taken; and the mapping as the run prints it.
#pragma once

#include "engine/engine_state.h"
#include "engine/transcode/setup_result.h"
#include "engine/transcode/transcode_state.h"

#include <vector>

// Builds run.outputs, one state per output stream, each with its source and sync inputs; fails with the
// reason printed when a map names no stream or no stream matches an output's kind.
SetupResult map_streams(TranscodeRun& run, const std::vector<StreamMapEntry>& maps);
// Prints the output files' formats and, unless the run is quiet, which input stream feeds which output.
void print_stream_mapping(TranscodeRun& run);
