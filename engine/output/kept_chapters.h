// Chapters of the first input carried into the outputs that keep them (MP4), moved and cut with the trim.
#pragma once

#include "engine/engine_state.h"

// Gives every MP4 output the chapters of the first input, each on the output's time line: the start offset
// `ss_us` taken off, cut at 0 and at `limit_us` (the recording time; INT64_MAX for none), chapters wholly
// outside dropped. Before the headers are written. False when the library could not allocate them.
bool keep_chapters(std::vector<OutputFile>& outputs, const std::vector<InputFile>& inputs, int64_t ss_us,
                   int64_t limit_us);
