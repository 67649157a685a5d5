// The room of tracks and subtitles: which sound and subtitles a task takes (this header), how tracks and a
// choice read for a person (track_labels), and the subtitle files beside a video (sidecar_subtitles).
//
// Which sound track and which subtitles a conversion takes: the person's preferences (languages in order
// and a subtitle rule, part of the output settings), the rules that turn them into one task's choice, and
// what each output format can hold. Pure rules, no window and no files.
#pragma once

#include "engine/engine.h"
#include "jobs/tracks/sidecar_subtitles.h"
#include "profiles/output_settings.h"

#include <string>
#include <vector>

enum class SubtitleRule {
    none,               // no subtitles
    forced_only,        // only a forced track (the parts in another language) of the chosen sound's language
    preferred_language, // the subtitles of the first preferred language that has some
    first,              // always the source's first subtitle track (or its first subtitle file)
};

struct TrackPreferences {
    std::vector<std::string> languages; // lower case, in order of preference ("de", "en")
    SubtitleRule subtitles = SubtitleRule::none;
};

// The preferences held in `settings` (track_languages "de, en" and subtitle_rule "none", "forced", "lang",
// "first"; an unknown word is "none").
TrackPreferences PreferencesOf(const OutputSettings& settings);
// The settings' word for `rule`, and back ("" and unknown words are none).
const char* SubtitleRuleWord(SubtitleRule rule);
SubtitleRule SubtitleRuleOf(const std::string& word);
// "de, EN ,fr" as {"de", "en", "fr"}: trimmed, lower case, empty parts dropped.
std::vector<std::string> LanguageList(const std::string& text);

// Whether two language codes name the same language, whichever ISO 639 form each uses ("de", "deu", "ger").
bool SameLanguage(const std::string& a, const std::string& b);
// The three-letter code (ISO 639-2/T) an MP4 track is labelled with: "en" gives "eng"; a code it does not
// know is given back as it is when it has three letters, else empty.
std::string ThreeLetterLanguage(const std::string& code);

// One task's choice. A choice the person has not made is decided by DefaultTrackChoice each time the task
// is converted (so a change of preferences reaches it).
struct TrackChoice {
    bool made_by_person = false;
    int sound_stream = -1;        // source stream index of the sound track; -1: the automatic choice
    int second_sound_stream = -1; // a second sound track, for formats that hold one; -1: none
    int subtitle_stream = -1;     // a subtitle stream of the source; -1: none (or the file below)
    std::string subtitle_file;    // a subtitle file (beside the video or chosen), used when subtitle_stream < 0
    bool burn = false;            // drawn into the picture rather than kept as a subtitle track
};

// Whether an output of `settings` holds a second sound track and kept text subtitles: MP4 for today's
// players, whose profiles fit the picture in a box (vmaxwidth/vmaxheight). The Zune profiles (a fixed
// picture size) and WMV keep one sound track and can only have subtitles burned in.
bool HoldsSecondSound(const OutputSettings& settings);
bool KeepsTextSubtitles(const OutputSettings& settings);
// Whether subtitle track `track` can only be burned into an output of `settings`: picture subtitles always
// (no player shows them as a track), text subtitles where the format keeps none.
bool MustBurn(const SourceTrack& track, const OutputSettings& settings);

// The choice the rules make for a source with `tracks` and subtitle files `sidecars`: the sound track of
// the first preferred language, else the default-flagged one, else the first; subtitles by the rule (a
// subtitle file counts after the source's own tracks); a forced track, picture subtitles, and subtitles in
// a format that keeps none are burned in.
TrackChoice DefaultTrackChoice(const std::vector<SourceTrack>& tracks, const std::vector<SidecarSubtitle>& sidecars,
                               const OutputSettings& settings);

// `choice` made fit for `settings` and `tracks`: streams that are not such tracks of the source are
// dropped, a second sound track only where the format holds one (and never the first again), burning where
// the subtitles cannot be kept.
TrackChoice FittedTrackChoice(const TrackChoice& choice, const std::vector<SourceTrack>& tracks,
                              const OutputSettings& settings);

// A line that tells the person which track it is, for a menu or the row: language (or "unknown language"),
// title, codec, channels and flags, e.g. "ger - Director's comments - mp2, 2 channels - default".
std::string TrackDescription(const SourceTrack& track);

// The track of `tracks` with stream index `stream`, or null.
const SourceTrack* TrackOfStream(const std::vector<SourceTrack>& tracks, int stream);
