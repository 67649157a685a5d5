// Sources with several sound tracks, subtitles and chapters, as films people own come: an MKV or a TS with
// a tone of its own frequency per sound language (so a test can tell which one was written), text or picture
// subtitle tracks with their languages and forced flags, and chapters; and subtitle files to lay beside them.
#pragma once

extern "C" {
#include <libavutil/rational.h>
}

#include <string>
#include <vector>

namespace mediagen {

struct SubtitleCue {
    double start_seconds = 0, end_seconds = 0;
    std::string text; // text subtitles: the words (ASS override tags allowed in "ass"); picture ones: unused
};

struct SoundTrack {
    std::string language; // "eng", "deu", ...; empty: none stated
    double tone_hz = 440;
    bool is_default = false;
};

struct SubtitleTrack {
    std::string language;
    // "subrip" (SRT) or "ass" (with a style of its own: large yellow type) in mkv; "dvdsub" in mkv and
    // "dvbsub" in mkv and ts: a white box with a black edge across the lower part of the picture.
    std::string codec = "subrip";
    bool forced = false;
    bool is_default = false;
    std::vector<SubtitleCue> cues;
};

struct Chapter {
    double start_seconds = 0, end_seconds = 0;
    std::string title;
};

struct TrackClipSpec {
    std::string container = "mkv"; // mkv (MPEG-4 picture, MP2 sound) or ts (MPEG-2 picture, MP2 sound)
    double duration_seconds = 4.0;
    int width = 320, height = 240;
    AVRational frame_rate{25, 1};
    double start_time_seconds = 0; // every stream starts this late on the file's clock
    std::vector<SoundTrack> sounds;
    std::vector<SubtitleTrack> subtitles;
    std::vector<Chapter> chapters; // mkv only
};

// Writes the clip to `path`. False with a reason in *error (may be null).
bool make_track_clip(const std::string& path, const TrackClipSpec& spec, std::string* error = nullptr);

// The SRT text of `cues` (numbered from 1, times as hh:mm:ss,mmm), for a subtitle file beside a clip.
std::string srt_text(const std::vector<SubtitleCue>& cues);

} // namespace mediagen
