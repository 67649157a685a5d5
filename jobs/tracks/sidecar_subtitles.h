// Subtitle files beside a video with the video's own base name ("film.srt", "film.en.srt", "film.ass",
// "film.ssa", "film.vtt"), as series and downloaded films come with them.
#pragma once

#include <string>
#include <vector>

struct SidecarSubtitle {
    std::string path;     // full path of the subtitle file
    std::string language; // the middle part of "film.en.srt" ("en"; "pt" of "pt-BR"), lower case; else empty
};

// The subtitle files beside `video_path`, sorted by name; none when the folder cannot be read. Only the
// names are looked at: whether a file can be read is found out when it is converted.
std::vector<SidecarSubtitle> FindSidecarSubtitles(const std::string& video_path);

// Whether `path` ends in one of the subtitle file extensions read here (.srt, .ass, .ssa, .vtt).
bool IsSubtitleFileName(const std::string& path);
