// Sources with tracks for the product-road tests, and what a test reads back from a written file with the
// libraries alone: the pictures' luma, the subtitle samples with their language, the chapters.
#pragma once

#include "tools/mediagen/track_clip.h"

#include <string>
#include <vector>

// A film of `seconds` (320x240, 25 frames a second): English (440 Hz, the default), German (660 Hz) and
// French (880 Hz) sound, and `subtitles`, with three chapters (0-1.5 "One", 1.5-3 "Two", 3-end "Three").
mediagen::TrackClipSpec FilmSpec(double seconds, std::vector<mediagen::SubtitleTrack> subtitles);

struct LumaPicture {
    double time_seconds = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> luma; // width * height
};
// Every picture of the first video stream of `path`, in presentation order.
std::vector<LumaPicture> ReadLuma(const std::string& path);
// The mean absolute difference of the lower third of two pictures of one size (the subtitles' place).
double LowerThirdDifference(const LumaPicture& a, const LumaPicture& b);
// The picture of `pictures` shown at `seconds`.
const LumaPicture* PictureAt(const std::vector<LumaPicture>& pictures, double seconds);

struct SubtitleSample {
    double start_seconds = 0, end_seconds = 0;
};
struct SubtitleReading {
    std::string codec, language;
    std::vector<SubtitleSample> samples; // non-empty ones
};
// The first subtitle stream of `path`.
SubtitleReading ReadSubtitles(const std::string& path);

struct ChapterReading {
    double start_seconds = 0, end_seconds = 0;
    std::string title;
};
std::vector<ChapterReading> ReadChapters(const std::string& path);

// The frequency of the tone of sound stream number `which` (0: the first) of `path`; 0 when none.
double ToneOfSound(const std::string& path, int which);
// The number of sound streams of `path`.
int SoundCount(const std::string& path);
