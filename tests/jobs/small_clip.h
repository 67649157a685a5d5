// The generated clips the tests that run real conversions start from: small, so that they convert quickly.
#pragma once

#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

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

// Writes a RealMedia clip (RealVideo 2 and RealAudio 1.0) of `seconds` at `width` x `height` to `path`.
inline ::testing::AssertionResult MakeRealMediaClip(const std::string& path, double seconds, int width = 160,
                                                    int height = 120) {
    mediagen::ClipSpec spec;
    spec.container = "rm";
    spec.duration_seconds = seconds;
    spec.width = width;
    spec.height = height;
    std::string error;
    if (mediagen::make_clip(path, spec, &error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << error;
}

// The intermediate files of pre-conversions under the cache folder `cache` (their folders' locks aside):
// what must be gone once a task is over.
inline std::vector<std::string> IntermediatesUnder(const std::string& cache) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(cache, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        if (entry->is_regular_file() && entry->path().extension() != ".lock") files.push_back(entry->path());
    return files;
}
