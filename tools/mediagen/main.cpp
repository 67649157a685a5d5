// quillon-mediagen: writes one test clip from the command line.
#include "tools/mediagen/command_line.h"
#include "tools/mediagen/mediagen.h"
#include "tools/mediagen/track_clip.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A film as people own them, to look at the Tracks dialog and burned subtitles by hand: a cue every few
// seconds in each subtitle track, a chapter every third of the way, and a subtitle file beside the video.
bool make_film(const std::string& path, const mediagen::ClipSpec& clip, std::string* error) {
    mediagen::TrackClipSpec spec;
    spec.duration_seconds = clip.duration_seconds;
    spec.width = clip.width;
    spec.height = clip.height;
    spec.frame_rate = clip.frame_rate;
    spec.sounds = {{"eng", 880, true}, {"deu", 440, false}};
    mediagen::SubtitleTrack english{"eng", "subrip", false, true, {}};
    mediagen::SubtitleTrack german{"deu", "dvdsub", false, false, {}};
    std::vector<mediagen::SubtitleCue> beside;
    // A cue every three seconds, two seconds long; a short film still gets one, cut to its end.
    for (double start = 0.5; start + 0.5 < spec.duration_seconds; start += 3) {
        const double end = std::min(start + 2, spec.duration_seconds);
        english.cues.push_back({start, end, "English words at " + std::to_string(int(start)) + " s"});
        german.cues.push_back({start, end, ""});
        beside.push_back({start, end, "Words from the file beside"});
    }
    spec.subtitles = {english, german};
    for (int part = 0; part < 3; ++part)
        spec.chapters.push_back({spec.duration_seconds * part / 3, spec.duration_seconds * (part + 1) / 3,
                                 "Part " + std::to_string(part + 1)});
    if (!mediagen::make_track_clip(path, spec, error)) return false;
    const size_t dot = path.rfind('.');
    const std::string base = path.substr(0, dot == std::string::npos ? path.size() : dot);
    std::ofstream(base + ".en.srt") << mediagen::srt_text(beside);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    mediagen::CommandLine command;
    std::string error;
    if (!mediagen::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), &command, &error)) {
        std::fprintf(stderr, "quillon-mediagen: %s\n%s", error.c_str(), mediagen::command_usage);
        return 1;
    }
    if (command.help) {
        std::fputs(mediagen::command_usage, stdout);
        return 0;
    }
    if (command.film ? !make_film(command.output, command.spec, &error)
                     : !mediagen::make_clip(command.output, command.spec, &error)) {
        std::fprintf(stderr, "quillon-mediagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
