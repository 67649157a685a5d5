// The generated clips the tests that run real conversions start from: small, so that they convert quickly.
#pragma once

#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Writes a clip of `seconds` at `width` x `height` with picture and sound into `container` at `path`; a
// failure says why the generator refused it.
inline ::testing::AssertionResult MakeTestClip(const std::string& path, const std::string& container,
                                               double seconds, int width, int height) {
    mediagen::ClipSpec spec;
    spec.container = container;
    spec.duration_seconds = seconds;
    spec.width = width;
    spec.height = height;
    std::string error;
    if (mediagen::make_clip(path, spec, &error)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << error;
}

// A 160x120 AVI clip of `seconds`.
inline ::testing::AssertionResult MakeSmallClip(const std::string& path, double seconds) {
    return MakeTestClip(path, "avi", seconds, 160, 120);
}

// A RealMedia clip (RealVideo 2 and RealAudio 1.0) of `seconds` at `width` x `height`.
inline ::testing::AssertionResult MakeRealMediaClip(const std::string& path, double seconds, int width = 160,
                                                    int height = 120) {
    return MakeTestClip(path, "rm", seconds, width, height);
}

// The intermediate files of pre-conversions under the cache folder `cache` (their folders' locks and the task
// logs aside): what must be gone once a task is over.
inline std::vector<std::string> IntermediatesUnder(const std::string& cache) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(cache, error);
         entry != std::filesystem::recursive_directory_iterator(); entry.increment(error))
        if (entry->is_regular_file() && entry->path().extension() != ".lock" &&
            entry->path().parent_path().filename() != "logs") // the task logs are kept on purpose
            files.push_back(entry->path());
    return files;
}
