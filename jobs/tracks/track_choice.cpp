/*
 * Turns track preferences and a source's tracks into one task's TrackChoice, and checks a stored
 * choice against what the output format can hold. A table links each language's two- and
 * three-letter codes, so SameLanguage treats those forms as equal. DefaultTrackChoice picks the
 * sound first, because the forced-subtitle rules depend on the sound's language. It then picks
 * subtitles by rule and decides burning. FittedTrackChoice checks a stored choice again against
 * the current tracks and format.
 */
#include "jobs/tracks/track_choice.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The languages films are most often dubbed and subtitled in: ISO 639-1, 639-2/T, 639-2/B.
struct LanguageCodes {
    const char* two;
    const char* terminology;
    const char* bibliographic;
};
constexpr std::array<LanguageCodes, 44> language_codes{{
    {"ar", "ara", "ara"}, {"bg", "bul", "bul"}, {"ca", "cat", "cat"}, {"cs", "ces", "cze"}, {"da", "dan", "dan"},
    {"de", "deu", "ger"}, {"el", "ell", "gre"}, {"en", "eng", "eng"}, {"es", "spa", "spa"}, {"et", "est", "est"},
    {"eu", "eus", "baq"}, {"fa", "fas", "per"}, {"fi", "fin", "fin"}, {"fr", "fra", "fre"}, {"he", "heb", "heb"},
    {"hi", "hin", "hin"}, {"hr", "hrv", "hrv"}, {"hu", "hun", "hun"}, {"id", "ind", "ind"}, {"is", "isl", "ice"},
    {"it", "ita", "ita"}, {"ja", "jpn", "jpn"}, {"ko", "kor", "kor"}, {"lt", "lit", "lit"}, {"lv", "lav", "lav"},
    {"ms", "msa", "may"}, {"nb", "nob", "nob"}, {"nl", "nld", "dut"}, {"no", "nor", "nor"}, {"pl", "pol", "pol"},
    {"pt", "por", "por"}, {"ro", "ron", "rum"}, {"ru", "rus", "rus"}, {"sk", "slk", "slo"}, {"sl", "slv", "slv"},
    {"sr", "srp", "srp"}, {"sv", "swe", "swe"}, {"th", "tha", "tha"}, {"tr", "tur", "tur"}, {"uk", "ukr", "ukr"},
    {"vi", "vie", "vie"}, {"zh", "zho", "chi"}, {"cy", "cym", "wel"}, {"ga", "gle", "gle"},
}};

// Returns a pointer into the table, so two codes name the same language exactly when they give the
// same entry.
const LanguageCodes* CodesOf(const std::string& code) {
    const std::string lowered = Lowered(code);
    for (const LanguageCodes& codes : language_codes)
        if (lowered == codes.two || lowered == codes.terminology || lowered == codes.bibliographic) return &codes;
    return nullptr;
}

bool IsSound(const SourceTrack& track) {
    return track.kind == track_sound;
}
bool IsSubtitle(const SourceTrack& track) {
    return track.kind == track_subtitle;
}

// The first track that `wanted` accepts, or null.
template <typename Wanted>
const SourceTrack* FirstTrack(const std::vector<SourceTrack>& tracks, Wanted wanted) {
    // The returned pointer points into tracks and is valid only while that vector is unchanged.
    const auto found = std::find_if(tracks.begin(), tracks.end(), wanted);
    return found == tracks.end() ? nullptr : &*found;
}

const SourceTrack* ChosenSound(const std::vector<SourceTrack>& tracks, const TrackPreferences& preferences) {
    // Each preferred language is tried over the whole list before the next one. So with {de, en},
    // a German track wins even when an English track comes first.
    for (const std::string& language : preferences.languages)
        if (const SourceTrack* track = FirstTrack(tracks, [&](const SourceTrack& t) {
                return IsSound(t) && SameLanguage(t.language, language);
            }))
            return track;
    if (const SourceTrack* track = FirstTrack(tracks, [](const SourceTrack& t) { return IsSound(t) && t.is_default; }))
        return track;
    // Null only when the source has no sound track.
    return FirstTrack(tracks, IsSound);
}

// The forced subtitles for sound in `language` (any forced track when the sound's language is unknown).
const SourceTrack* ForcedSubtitles(const std::vector<SourceTrack>& tracks, const std::string& language) {
    return FirstTrack(tracks, [&](const SourceTrack& t) {
        // An empty language is tested separately because SameLanguage is false for an empty code,
        // which would reject every track.
        return IsSubtitle(t) && t.forced && (language.empty() || SameLanguage(t.language, language));
    });
}

} // namespace

const char* SubtitleRuleWord(SubtitleRule rule) {
    switch (rule) {
    case SubtitleRule::forced_only:
        return "forced";
    case SubtitleRule::preferred_language:
        return "lang";
    case SubtitleRule::first:
        return "first";
    case SubtitleRule::none:
        // none leaves the switch and shares the final return with any value not listed.
        break;
    }
    return "none";
}

SubtitleRule SubtitleRuleOf(const std::string& word) {
    // none is not in the loop: "none", "" and any unknown word all reach the return below.
    for (const SubtitleRule rule : {SubtitleRule::forced_only, SubtitleRule::preferred_language, SubtitleRule::first})
        if (word == SubtitleRuleWord(rule)) return rule;
    return SubtitleRule::none;
}

std::vector<std::string> LanguageList(const std::string& text) {
    std::vector<std::string> languages;
    size_t begin = 0;
    // The <= lets the last part be read, and begin ends at size + 1. Example: "de, EN ,fr" splits
    // into "de", " EN ", "fr".
    while (begin <= text.size()) {
        size_t end = text.find(',', begin);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(begin, end - begin);
        const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
        part.erase(part.begin(), std::find_if_not(part.begin(), part.end(), space));
        // base() of the reverse iterator points just past the last non-space, so only trailing
        // spaces are erased.
        part.erase(std::find_if_not(part.rbegin(), part.rend(), space).base(), part.end());
        if (!part.empty()) languages.push_back(Lowered(part));
        begin = end + 1;
    }
    return languages;
}

TrackPreferences PreferencesOf(const OutputSettings& settings) {
    return {LanguageList(settings.track_languages), SubtitleRuleOf(settings.subtitle_rule)};
}

bool SameLanguage(const std::string& a, const std::string& b) {
    // An empty code matches nothing, not even another empty code, so a track without a language is
    // never picked by preference.
    if (a.empty() || b.empty()) return false;
    const LanguageCodes* first = CodesOf(a);
    // A known code matches only codes of the same entry. An unknown a is compared with b in lower
    // case, so "xx" matches "XX".
    if (first) return first == CodesOf(b);
    return Lowered(a) == Lowered(b);
}

std::string ThreeLetterLanguage(const std::string& code) {
    // Every known form maps to the entry's terminology column, so "ger" gives "deu".
    if (const LanguageCodes* codes = CodesOf(code)) return codes->terminology;
    const std::string lowered = Lowered(code);
    const bool letters = std::all_of(lowered.begin(), lowered.end(), [](unsigned char c) { return std::isalpha(c); });
    // An unknown code of any other length, or one holding non-letters, gives empty.
    return lowered.size() == 3 && letters ? lowered : std::string();
}

bool HoldsSecondSound(const OutputSettings& settings) {
    // An mp4 output without max_width or max_height above 0 counts as holding neither a second
    // sound nor kept subtitles.
    return settings.format == "mp4" && (settings.max_width > 0 || settings.max_height > 0);
}

bool KeepsTextSubtitles(const OutputSettings& settings) {
    return HoldsSecondSound(settings);
}

bool MustBurn(const SourceTrack& track, const OutputSettings& settings) {
    // Picture subtitles are burned whatever the format is.
    return track.picture_subtitle || !KeepsTextSubtitles(settings);
}

std::string TrackDescription(const SourceTrack& track) {
    std::string text = track.language.empty() ? "unknown language" : track.language;
    if (!track.title.empty()) text += " - " + track.title;
    text += " - " + track.codec;
    // Channels are shown only for sound tracks with a known count: 2 gives ", 2 channels" and 1
    // gives ", 1 channel".
    if (track.kind == track_sound && track.channels > 0)
        text += ", " + std::to_string(track.channels) + (track.channels == 1 ? " channel" : " channels");
    if (track.picture_subtitle) text += ", pictures";
    if (track.is_default) text += " - default";
    if (track.forced) text += " - forced";
    return text;
}

const SourceTrack* TrackOfStream(const std::vector<SourceTrack>& tracks, int stream) {
    return FirstTrack(tracks, [stream](const SourceTrack& t) { return t.stream_index == stream; });
}

TrackChoice DefaultTrackChoice(const std::vector<SourceTrack>& tracks, const std::vector<SidecarSubtitle>& sidecars,
                               const OutputSettings& settings) {
    const TrackPreferences preferences = PreferencesOf(settings);
    TrackChoice choice;
    const SourceTrack* sound = ChosenSound(tracks, preferences);
    if (sound) choice.sound_stream = sound->stream_index;
    // An empty language, from no sound or an unlabelled sound, makes ForcedSubtitles accept any
    // forced track.
    const std::string sound_language = sound ? sound->language : std::string();

    const SourceTrack* subtitles = nullptr;
    const SidecarSubtitle* file = nullptr;
    switch (preferences.subtitles) {
    case SubtitleRule::none:
        break;
    case SubtitleRule::forced_only:
        subtitles = ForcedSubtitles(tracks, sound_language);
        break;
    case SubtitleRule::preferred_language:
        // For each language in turn, non-forced source tracks are tried before sidecar files. With
        // {de, en}, an English track and a German file, the German file wins.
        for (const std::string& language : preferences.languages) {
            subtitles = FirstTrack(tracks, [&](const SourceTrack& t) {
                return IsSubtitle(t) && !t.forced && SameLanguage(t.language, language);
            });
            if (subtitles) break;
            const auto beside = std::find_if(sidecars.begin(), sidecars.end(), [&](const SidecarSubtitle& s) {
                return SameLanguage(s.language, language);
            });
            if (beside != sidecars.end()) {
                file = &*beside;
                break;
            }
        }
        // No full subtitles in a preferred language: the parts of the film in another language still are.
        if (!subtitles && !file) subtitles = ForcedSubtitles(tracks, sound_language);
        break;
    case SubtitleRule::first:
        subtitles = FirstTrack(tracks, IsSubtitle);
        // A sidecar file is taken only when the source has no subtitle track at all.
        if (!subtitles && !sidecars.empty()) file = &sidecars.front();
        break;
    }
    if (subtitles) {
        choice.subtitle_stream = subtitles->stream_index;
        // A forced track is always burned, as is any track MustBurn requires.
        choice.burn = subtitles->forced || MustBurn(*subtitles, settings);
    } else if (file) {
        choice.subtitle_file = file->path;
        // Sidecar files are treated as text subtitles, so burning depends only on the format.
        choice.burn = !KeepsTextSubtitles(settings);
    }
    return choice;
}

TrackChoice FittedTrackChoice(const TrackChoice& choice, const std::vector<SourceTrack>& tracks,
                              const OutputSettings& settings) {
    TrackChoice fitted = choice;
    const SourceTrack* sound = TrackOfStream(tracks, choice.sound_stream);
    // A stream that is gone, or that is not sound, falls back to -1, the automatic choice.
    if (!sound || !IsSound(*sound)) fitted.sound_stream = -1;
    const SourceTrack* second = TrackOfStream(tracks, choice.second_sound_stream);
    // The second sound is dropped when the format holds none, when there is no first sound, or
    // when it repeats the first.
    if (!second || !IsSound(*second) || !HoldsSecondSound(settings) || fitted.sound_stream < 0 ||
        choice.second_sound_stream == fitted.sound_stream)
        fitted.second_sound_stream = -1;
    const SourceTrack* subtitles = TrackOfStream(tracks, choice.subtitle_stream);
    if (!subtitles || !IsSubtitle(*subtitles)) fitted.subtitle_stream = -1;
    if (fitted.subtitle_stream >= 0) {
        // A valid subtitle stream takes precedence over a file, so only one of them is ever used.
        fitted.subtitle_file.clear();
        // burn is only raised here, never cleared, so a choice to burn is kept.
        if (MustBurn(*subtitles, settings)) fitted.burn = true;
    } else if (!fitted.subtitle_file.empty() && !KeepsTextSubtitles(settings)) {
        fitted.burn = true;
    }
    // With no subtitles left, burn is cleared.
    if (fitted.subtitle_stream < 0 && fitted.subtitle_file.empty()) fitted.burn = false;
    return fitted;
}
