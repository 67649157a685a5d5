// The track choice rules (one table), the subtitle files found beside a video, the engine arguments a choice
// gives, and the choice kept in the queue.
#include "jobs/task/queue_file.h"
#include "jobs/tracks/sidecar_subtitles.h"
#include "jobs/arguments/task_arguments.h"
#include "jobs/tracks/track_choice.h"
#include "temp_folder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Builds a stereo mp2 sound track with the given stream index and language; only the default flag
// changes between calls.
SourceTrack Sound(int stream, const char* language, bool is_default = false) {
    SourceTrack track;
    track.stream_index = stream;
    track.kind = track_sound;
    track.language = language;
    track.codec = "mp2";
    track.channels = 2;
    track.is_default = is_default;
    return track;
}

// Subtitle tracks are text (subrip) unless `picture` is set, which also switches the codec to
// dvd_subtitle.
SourceTrack Subtitle(int stream, const char* language, bool forced = false, bool picture = false) {
    SourceTrack track;
    track.stream_index = stream;
    track.kind = track_subtitle;
    track.language = language;
    track.codec = picture ? "dvd_subtitle" : "subrip";
    track.forced = forced;
    track.picture_subtitle = picture;
    return track;
}

// A film: English (the default), German and French sound; English, forced German, German text and
// English picture subtitles.
std::vector<SourceTrack> Film() {
    // Streams 1 to 7 only, leaving 0 for the video stream that FilmTask names; vector position is
    // the stream index minus one, so Film()[6] is stream 7, the picture subtitle.
    return {Sound(1, "eng", true), Sound(2, "ger"),        Sound(3, "fre"),
            Subtitle(4, "eng"),    Subtitle(5, "deu", true), Subtitle(6, "de"), Subtitle(7, "eng", false, true)};
}

// "wmv" gives the wmv format, "today" an MP4 with a 1280x720 box, and any other kind, such as
// "zune", an MP4 with a fixed 320x240 size; the burn rows differ only by box versus fixed size.
OutputSettings Format(const char* kind) {
    OutputSettings settings;
    settings.format = std::string(kind) == "wmv" ? "wmv" : "mp4";
    settings.acodec = "libfaac";
    if (std::string(kind) == "today") settings.max_width = 1280, settings.max_height = 720;
    else settings.width = 320, settings.height = 240; // a Zune profile's fixed size
    return settings;
}

// One table row: preferred languages, subtitle rule, format kind and sidecar files, then the
// expected sound and subtitle streams (-1 for none), the sidecar path and the burn flag.
struct RuleCase {
    const char* languages;
    const char* rule;
    const char* format;
    std::vector<SidecarSubtitle> sidecars;
    int sound, subtitle;
    const char* file;
    bool burn;
};

TEST(TrackChoice, DefaultChoiceFollowsThePreferencesTable) {
    // The rows show that the language list ignores case and spaces ("IT , fr" finds fre), an empty
    // rule acts like none, "lang" picks the full German track 6 over the forced track 5, a sidecar
    // is used when no track matches, and "forced" burns in the forced track.
    const std::vector<RuleCase> cases = {
        {"", "none", "today", {}, 1, -1, "", false},               // nothing preferred: the default-flagged
        {"de, en", "", "today", {}, 2, -1, "", false},             // "de" finds "ger"
        {"IT , fr", "none", "today", {}, 3, -1, "", false},        // the first preferred language there is
        {"it", "none", "today", {}, 1, -1, "", false},             // none there: the default-flagged
        {"de", "forced", "today", {}, 2, 5, "", true},             // forced German for German sound, burned
        {"en", "forced", "today", {}, 1, -1, "", false},           // no forced English track
        {"en, de", "lang", "today", {}, 1, 4, "", false},          // kept as a track where the format can
        {"en, de", "lang", "zune", {}, 1, 4, "", true},            // burned where it cannot
        {"en", "lang", "wmv", {}, 1, 4, "", true},
        {"it, de", "lang", "today", {}, 2, 6, "", false},          // the full German track, not the forced one
        {"fi", "lang", "today", {{"/v/film.fi.srt", "fi"}}, 1, -1, "/v/film.fi.srt", false},
        {"fi", "lang", "zune", {{"/v/film.fi.srt", "fi"}}, 1, -1, "/v/film.fi.srt", true},
        {"ja, de", "lang", "today", {}, 2, 6, "", false},
        {"", "first", "today", {}, 1, 4, "", false},
        {"", "nonsense", "today", {}, 1, -1, "", false},           // an unknown rule is none
    };
    // Every row starts from a fresh Format and the same Film, so only the languages, the rule and
    // the sidecars vary.
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(std::string(c.languages) + " / " + c.rule + " / " + c.format);
        OutputSettings settings = Format(c.format);
        settings.track_languages = c.languages;
        settings.subtitle_rule = c.rule;
        // For every row the default choice has no second sound and is not marked as made by a
        // person.
        const TrackChoice choice = DefaultTrackChoice(Film(), c.sidecars, settings);
        EXPECT_EQ(choice.sound_stream, c.sound);
        EXPECT_EQ(choice.second_sound_stream, -1);
        EXPECT_EQ(choice.subtitle_stream, c.subtitle);
        EXPECT_EQ(choice.subtitle_file, c.file);
        EXPECT_EQ(choice.burn, c.burn);
        EXPECT_FALSE(choice.made_by_person);
    }
}

// With no preference and no default flag, the first sound (stream 1) is taken even though it has
// no language; under "first" with no subtitle tracks, the first listed sidecar wins over one that
// has a language.
TEST(TrackChoice, FirstSoundWithoutPreferenceOrDefaultAndFirstSubtitleFileWithoutTracks) {
    const std::vector<SourceTrack> tracks = {Sound(1, ""), Sound(2, "eng")};
    OutputSettings settings = Format("today");
    settings.subtitle_rule = "first";
    const TrackChoice choice = DefaultTrackChoice(tracks, {{"/v/a.srt", ""}, {"/v/a.en.srt", "en"}}, settings);
    EXPECT_EQ(choice.sound_stream, 1);
    EXPECT_EQ(choice.subtitle_file, "/v/a.srt");
    // Empty track and sidecar lists give no file and sound -1.
    EXPECT_TRUE(DefaultTrackChoice({}, {}, settings).subtitle_file.empty());
    EXPECT_EQ(DefaultTrackChoice({}, {}, settings).sound_stream, -1);
}

TEST(TrackChoice, AChoiceIsFittedToWhatTheFormatHolds) {
    // A person's choice is cut down to what the format can hold: a second sound survives only in
    // the boxed MP4, picture subtitles force burning, and a repeated stream, a stream of the wrong
    // kind or a missing stream is reset to -1.
    TrackChoice asked;
    asked.made_by_person = true;
    asked.sound_stream = 2;
    asked.second_sound_stream = 1;
    asked.subtitle_stream = 7; // picture subtitles
    asked.burn = false;
    const TrackChoice today = FittedTrackChoice(asked, Film(), Format("today"));
    EXPECT_EQ(today.second_sound_stream, 1);
    EXPECT_TRUE(today.burn) << "picture subtitles can only be burned in";
    // MustBurn judges the track itself: Film()[6] is the picture subtitle and Film()[3] a text
    // subtitle, in the same format.
    EXPECT_TRUE(MustBurn(Film()[6], Format("today")));
    EXPECT_FALSE(MustBurn(Film()[3], Format("today")));
    // The fixed-size MP4 drops the second sound.
    EXPECT_EQ(FittedTrackChoice(asked, Film(), Format("zune")).second_sound_stream, -1);
    asked.second_sound_stream = 2;
    // A second sound equal to the first is dropped.
    EXPECT_EQ(FittedTrackChoice(asked, Film(), Format("today")).second_sound_stream, -1) << "not twice";
    asked.sound_stream = 4;     // a subtitle stream is no sound track
    asked.subtitle_stream = 99; // nor is a stream the source does not have a subtitle track
    const TrackChoice wrong = FittedTrackChoice(asked, Film(), Format("today"));
    EXPECT_EQ(wrong.sound_stream, -1);
    EXPECT_EQ(wrong.subtitle_stream, -1);
    // With no subtitle left, burn is false.
    EXPECT_FALSE(wrong.burn);
}

TEST(TrackChoice, LanguageCodesOfEitherFormMatch) {
    // Two- and three-letter codes match across forms, including bibliographic ger and terminology
    // deu, with case ignored; an unknown code matches only itself and empty never matches.
    EXPECT_TRUE(SameLanguage("de", "ger"));
    EXPECT_TRUE(SameLanguage("DEU", "ger"));
    EXPECT_TRUE(SameLanguage("xx", "XX"));
    EXPECT_FALSE(SameLanguage("de", "eng"));
    EXPECT_FALSE(SameLanguage("", ""));
    // The result is the terminology form (fre becomes fra); an unknown three-letter code is passed
    // through, and text that is not a code, such as x1, gives empty.
    EXPECT_EQ(ThreeLetterLanguage("en"), "eng");
    EXPECT_EQ(ThreeLetterLanguage("fre"), "fra");
    EXPECT_EQ(ThreeLetterLanguage("xyz"), "xyz");
    EXPECT_EQ(ThreeLetterLanguage("x1"), "");
    // Descriptions join the language, the codec with channels or "pictures", then any flag, with "
    // - " between; an empty language reads as "unknown language".
    EXPECT_EQ(TrackDescription(Film()[0]), "eng - mp2, 2 channels - default");
    EXPECT_EQ(TrackDescription(Film()[4]), "deu - subrip - forced");
    EXPECT_EQ(TrackDescription(Subtitle(9, "", false, true)), "unknown language - dvd_subtitle, pictures");
}

TEST(SidecarSubtitles, FilesWithTheVideosBaseNameAndTheirLanguages) {
    TempFolder folder;
    // Only the video's base name, a dot, an optional language part and a subtitle extension
    // qualify, so film.part2.srt, film.txt, filmy.srt and other.srt must be left out.
    for (const char* name : {"film.mkv", "film.srt", "film.en.srt", "film.DE.ass", "film.pt-BR.vtt", "film.ssa",
                             "film.part2.srt", "film.txt", "filmy.srt", "other.srt", "film.en.forced.srt"})
        folder.Touch(name, "1\n00:00:00,500 --> 00:00:02,000\nWords\n");
    // An empty file beside the video holds no subtitles and is not offered.
    folder.Touch("film.es.srt");
    const std::vector<SidecarSubtitle> found = FindSidecarSubtitles(folder / "film.mkv");
    std::vector<std::pair<std::string, std::string>> names;
    for (const SidecarSubtitle& s : found)
        names.emplace_back(std::filesystem::path(s.path).filename().string(), s.language);
    // The expected list is in byte order of file names (upper-case DE first); languages are
    // lower-cased and cut at the region (pt-BR gives pt), a trailing "forced" part is skipped, and
    // a name with no language part gives empty.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"film.DE.ass", "de"}, {"film.en.forced.srt", "en"}, {"film.en.srt", "en"},
        {"film.pt-BR.vtt", "pt"}, {"film.srt", ""},         {"film.ssa", ""}};
    EXPECT_EQ(names, expected);
    // A video in a folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(FindSidecarSubtitles(folder / "missing/film.mkv").empty());
}

// The film with the video at stream 0 and the boxed MP4 format; each test sets its own track
// choice.
TaskRecord FilmTask() {
    TaskRecord task;
    task.source_path = "/videos/film.mkv";
    task.video_stream = 0;
    task.tracks = Film();
    task.settings = Format("today");
    return task;
}

// Runs the same two fill steps as a real job, output fields and then track fields (false: the
// source itself is read, not an intermediate), and drops the first entry.
std::vector<std::string> Arguments(const TaskRecord& task) {
    ConversionSettings settings;
    settings.input_file = task.source_path;
    settings.output_file = "/out/film.mp4";
    FillOutputFields(task.settings, settings);
    FillTrackFields(task, false, settings);
    settings.BuildArguments();
    return {settings.arguments.Entries().begin() + 1, settings.arguments.Entries().end()};
}

// The arguments from `first` on, as many as `expected` holds.
bool HasRun(const std::vector<std::string>& arguments, const std::vector<std::string>& expected) {
    return std::search(arguments.begin(), arguments.end(), expected.begin(), expected.end()) != arguments.end();
}

TEST(TrackArguments, TheChosenTracksAreMappedInTheEnginesStreamOrder) {
    TaskRecord task = FilmTask();
    // Field order, as the queue test confirms: made by a person, sound, second sound, subtitle
    // stream, subtitle file, burn.
    task.track_choice = {true, 3, 2, 4, "", false};
    std::vector<std::string> a = Arguments(task);
    // Video, first sound and subtitle are mapped before the output, with the subtitle converted to
    // mov_text and tagged eng; the second sound comes after the output path and is added with
    // -newaudio.
    EXPECT_TRUE(HasRun(a, {"-map", "0:0", "-map", "0:3", "-map", "0:4", "-scodec", "mov_text", "-slang", "eng",
                           "/out/film.mp4", "-map", "0:2", "-acodec", "libfaac", "-newaudio"}));

    // Burning drops the subtitle tracks with -sn and names the burned stream 0:5 instead of
    // mapping it.
    task.track_choice = {true, 2, -1, 5, "", true};
    a = Arguments(task);
    EXPECT_TRUE(HasRun(a, {"-map", "0:0", "-map", "0:2", "-sn", "-burn_subtitles", "0:5", "/out/film.mp4"}));

    // A subtitle file is read as the second input, before the trim start (which would seek it).
    task.begin_seconds = 0;
    // A sidecar file is input 1, so its only stream is mapped as 1:0, and its language en is
    // written as eng.
    task.track_choice = {true, 1, -1, -1, "/videos/film.en.srt", false};
    task.sidecar_subtitles = {{"/videos/film.en.srt", "en"}};
    a = Arguments(task);
    EXPECT_TRUE(HasRun(a, {"-i", "/videos/film.mkv", "-subtitle_input", "/videos/film.en.srt"}));
    EXPECT_TRUE(HasRun(a, {"-map", "1:0", "-scodec", "mov_text", "-slang", "eng", "/out/film.mp4"}));

    // Without a picture there is nothing to burn into; without a probe the engine chooses.
    task.settings.video_disabled = 1;
    task.track_choice = {true, 2, -1, 5, "", true};
    a = Arguments(task);
    EXPECT_TRUE(HasRun(a, {"-map", "0:2", "-sn", "/out/film.mp4"}));
    EXPECT_EQ(std::count(a.begin(), a.end(), "-burn_subtitles"), 0);
    // A task with no probed tracks gets no -map entries, leaving the choice of streams to the
    // engine.
    TaskRecord unprobed;
    unprobed.source_path = "/videos/old.avi";
    unprobed.settings = Format("today");
    a = Arguments(unprobed);
    EXPECT_EQ(std::count(a.begin(), a.end(), "-map"), 0);
    ConversionSettings from_intermediate;
    // true means the arguments read an intermediate file, which gets no track entries.
    FillTrackFields(FilmTask(), true, from_intermediate);
    EXPECT_TRUE(from_intermediate.track_arguments.empty());
}

TEST(TrackQueue, TheChoiceAndTracksComeBackAndAnOlderQueueTakesTheRules) {
    TaskRecord task = FilmTask();
    task.title = "film";
    task.output_name = "film";
    task.end_seconds = 4;
    task.duration_seconds = 4;
    task.settings.track_languages = "de, en";
    task.settings.subtitle_rule = "forced";
    task.sidecar_subtitles = {{"/videos/film.en.srt", "en"}};
    task.track_choice = {true, 2, 1, -1, "/videos/film.en.srt", true};
    TaskArray tasks{task};
    // The queue is written to text and read back; tracks, their flags, sidecars and the choice
    // must all come back unchanged.
    const QByteArray text = QueueFileText(tasks);
    TaskArray back;
    std::string error;
    ASSERT_TRUE(ReadQueueFileText(text, back, error)) << error;
    ASSERT_EQ(back.size(), 1u);
    const TaskRecord& read = back[0];
    EXPECT_EQ(read.settings.track_languages, "de, en");
    EXPECT_EQ(read.settings.subtitle_rule, "forced");
    ASSERT_EQ(read.tracks.size(), task.tracks.size());
    EXPECT_EQ(read.tracks[4].forced, true);
    EXPECT_EQ(read.tracks[6].picture_subtitle, true);
    EXPECT_EQ(read.tracks[1].language, "ger");
    EXPECT_EQ(read.video_stream, 0);
    ASSERT_EQ(read.sidecar_subtitles.size(), 1u);
    EXPECT_EQ(read.sidecar_subtitles[0].language, "en");
    const TrackChoice& choice = read.track_choice;
    EXPECT_TRUE(choice.made_by_person);
    EXPECT_EQ(choice.sound_stream, 2);
    EXPECT_EQ(choice.second_sound_stream, 1);
    EXPECT_EQ(choice.subtitle_file, "/videos/film.en.srt");
    EXPECT_TRUE(choice.burn);

    // The same list as a queue written before tasks had tracks.
    QJsonObject root = QJsonDocument::fromJson(text).object();
    // Removing the "tracks" key from the first task gives the text of a queue that has no tracks.
    QJsonArray list = root["tasks"].toArray();
    QJsonObject element = list[0].toObject();
    element.remove("tracks");
    list[0] = element;
    root["tasks"] = list;
    back.clear();
    ASSERT_TRUE(ReadQueueFileText(QJsonDocument(root).toJson(), back, error)) << error;
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].tracks.empty());
    // Without tracks the kept choice is not a person's, and the effective choice has no sound
    // stream (-1).
    EXPECT_FALSE(back[0].track_choice.made_by_person);
    EXPECT_EQ(EffectiveTrackChoice(back[0]).sound_stream, -1);
}

} // namespace
