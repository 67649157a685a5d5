// The benchmarks' source clips, written by the test-media generator.
#pragma once

#include "tools/mediagen/mediagen.h"

#include <cstdio>
#include <string>

// Writes the clip `spec` describes to `path`; false, with the generator's reason on standard error, when it
// cannot.
inline bool MakeSourceClip(const std::string& path, const mediagen::ClipSpec& spec) {
    std::string error;
    if (mediagen::make_clip(path, spec, &error)) return true;
    std::fprintf(stderr, "cannot make the source clip %s: %s\n", path.c_str(), error.c_str());
    return false;
}
