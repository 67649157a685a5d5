// The generated clip the tests that run real conversions start from: small, so that it converts quickly.
#pragma once

#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <string>

// Writes a 160x120 clip of `seconds` with picture and sound to `path`; a failure says why the generator
// refused it.
inline ::testing::AssertionResult MakeSmallClip(const std::string& path, double seconds) {
    mediagen::ClipSpec spec;
    spec.duration_seconds = seconds;
    spec.width = 160;
    spec.height = 120;
    std::string error;
    if (mediagen::make_clip(path, spec, &error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << error;
}
