// Generated source clips shared by the engine tests that open media; made once per test program.
#pragma once

#include "engine_test_support.h"

#include "tools/mediagen/mediagen.h"

#include <map>
#include <memory>

namespace engine_test {

// Makes (once) and returns the path of a clip made from `spec`, keyed by `name`; empty when the generator
// failed (the test then fails with its reason).
inline std::string clip(const std::string& name, const mediagen::ClipSpec& spec) {
    static TempDir dir;
    static std::map<std::string, std::string> made;
    auto found = made.find(name);
    if (found != made.end()) return found->second;
    const std::string path = dir.file(name);
    std::string error;
    if (!mediagen::make_clip(path, spec, &error)) {
        ADD_FAILURE() << "could not make " << name << ": " << error;
        return {};
    }
    made[name] = path;
    return path;
}

inline mediagen::ClipSpec spec(const char* container, AVRational rate = {25, 1}) {
    mediagen::ClipSpec s;
    s.container = container;
    s.duration_seconds = 1.0;
    s.frame_rate = rate;
    return s;
}

// A 25 fps AVI with MPEG-4 video and MP3 audio, 320x240, one second.
inline std::string avi_clip() {
    return clip("source.avi", spec("avi"));
}

// An MPEG program stream whose streams start at 0.5 s, one second long.
inline std::string late_start_clip() {
    mediagen::ClipSpec late = spec("mpg");
    late.start_time_seconds = 0.5;
    return clip("late-start.mpg", late);
}

} // namespace engine_test
