// Output files and their streams, created while the argument vector is parsed.
#pragma once

#include "engine/engine_state.h"

// The handler of every non-option argument: creates the output file `name` with its streams.
void open_output_file(const char* name);
