// Sound tracks, subtitles and chapters through quillon-batch with a shipped profile: the chosen sound track
// is the one written (its tone), burned subtitles are in the picture at their time and not outside it, kept
// text subtitles and chapters follow a trim, and hostile subtitles fail only their own task or nothing.
#include "batch_program.h"
#include "independent_reading.h"
#include "track_media.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

namespace {

using mediagen::SubtitleTrack;

// Both profile names are passed to --profile as they stand; the tests expect the Zune one to keep
// a single sound track and to burn text subtitles even without --burn.
constexpr const char* phone_profile = "Phone - H.264 480p";
constexpr const char* zune_profile = "Zune - H.264 320x240";

// The codec string alone sets the kind of track, so this helper also builds the picture tracks
// (dvdsub, dvbsub) from the same text cues; forced stays false unless asked.
SubtitleTrack Text(const char* language, const char* codec, std::vector<mediagen::SubtitleCue> cues,
                   bool forced = false) {
    SubtitleTrack track;
    track.language = language;
    track.codec = codec;
    track.forced = forced;
    track.cues = std::move(cues);
    return track;
}

// One cue over the middle of a four-second film.
std::vector<mediagen::SubtitleCue> MiddleCue() {
    return {{1.0, 2.0, "HELLO THERE MMMM"}};
}

struct BatchRun {
    int exit_code = -1;
    std::string stderr_text, stdout_text;
};

// Every run gets "--output <home>/out" put before its own arguments and that folder made first, so
// outputs of separate runs never meet; stderr and stdout are read back from the files the program
// left in home.
BatchRun RunBatch(const TempFolder& home, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--output", home / "out"});
    std::filesystem::create_directories(home / "out");
    BatchRun run;
    run.exit_code = WaitForExit(StartBatchProgram(home, arguments));
    run.stderr_text = ReadAll(home / "stderr");
    run.stdout_text = ReadAll(home / "stdout");
    return run;
}

std::string MakeSource(const TempFolder& folder, const std::string& name, const mediagen::TrackClipSpec& spec) {
    std::string error;
    const std::string path = folder / name;
    // EXPECT, not ASSERT: a clip that cannot be made is reported, yet the test goes on with the
    // path and fails later at the conversion.
    EXPECT_TRUE(mediagen::make_track_clip(path, spec, &error)) << error;
    return path;
}

TEST(TracksBatch, TheSoundTrackOfThePreferredLanguageIsTheOneWritten) {
    TempFolder sources;
    const std::string film = MakeSource(sources, "film.mkv", FilmSpec(3.0, {}));
    struct Case {
        const char* languages;
        double tone_hz;
    };
    // Empty languages adds no --audio-lang, so the default English track (440 Hz) is expected;
    // "de,en" picks German (660 Hz), the first listed language present; "it, fr" has no Italian,
    // so French (880 Hz) wins, and the space after the comma must not matter.
    for (const Case& c : {Case{"", 440}, Case{"de,en", 660}, Case{"it, fr", 880}}) {
        SCOPED_TRACE(c.languages);
        TempFolder home;
        std::vector<std::string> arguments = {"--profile", phone_profile};
        // True only for a non-empty string, as its first character is then non-zero.
        if (*c.languages) arguments.insert(arguments.end(), {"--audio-lang", c.languages});
        arguments.push_back(film);
        const BatchRun run = RunBatch(home, arguments);
        ASSERT_EQ(run.exit_code, 0) << run.stderr_text << run.stdout_text;
        const std::string out = home / "out/film.mp4";
        // Only the chosen track is written, whatever the source holds.
        EXPECT_EQ(SoundCount(out), 1);
        EXPECT_NEAR(ToneOfSound(out, 0), c.tone_hz, 8.0);
        std::string error;
        const auto reading = ReadIndependently(out, &error);
        ASSERT_TRUE(reading) << error;
        EXPECT_EQ(reading->audio_format, "AAC");
        EXPECT_NEAR(reading->duration_seconds, 3.0, 0.15);
    }
}

// Burned subtitles: the same film converted with and without them differs in the lower third while a cue
// is shown and nowhere else.
void ExpectBurnedOnlyDuringCue(const std::string& with, const std::string& without, double cue_start,
                               double cue_end) {
    // Both files must have as many pictures, so that PictureAt at one time compares the same
    // moment of the film.
    const std::vector<LumaPicture> burned = ReadLuma(with), plain = ReadLuma(without);
    ASSERT_FALSE(burned.empty());
    ASSERT_EQ(burned.size(), plain.size());
    // With the cue at 1.0-2.0 the times are 0.4, 1.2, 1.5, 1.8 and 2.4: one well before, three
    // inside 0.2 s from either edge, one 0.4 s after.
    for (const double at : {0.4, cue_start + 0.2, (cue_start + cue_end) / 2, cue_end - 0.2, cue_end + 0.4}) {
        SCOPED_TRACE(at);
        const LumaPicture* a = PictureAt(burned, at);
        const LumaPicture* b = PictureAt(plain, at);
        ASSERT_TRUE(a && b);
        const double difference = LowerThirdDifference(*a, *b);
        // No sampled time sits on an edge, so the strict comparisons put each clearly inside (mean
        // difference above 4) or outside (below 1).
        if (at > cue_start && at < cue_end)
            EXPECT_GT(difference, 4.0);
        else
            EXPECT_LT(difference, 1.0);
    }
}

TEST(TracksBatch, BurnedTextAndPictureSubtitlesAppearAtTheirTimeOnly) {
    TempFolder sources;
    SubtitleTrack picture = Text("eng", "dvdsub", MiddleCue());
    const std::string text_film = MakeSource(sources, "text.mkv", FilmSpec(3.0, {Text("eng", "subrip", MiddleCue())}));
    const std::string styled_film = MakeSource(sources, "styled.mkv", FilmSpec(3.0, {Text("eng", "ass", MiddleCue())}));
    const std::string picture_film = MakeSource(sources, "picture.mkv", FilmSpec(3.0, {picture}));
    // A broadcast recording: DVB subtitles in a TS whose clock starts at 1.4 s.
    mediagen::TrackClipSpec broadcast = FilmSpec(3.0, {Text("eng", "dvbsub", MiddleCue())});
    // A TS whose clock starts at 1.4 s; the test still expects the cue at 1.0-2.0 of the output,
    // so the cue's place must count from the film's start, not from that clock.
    broadcast.container = "ts";
    broadcast.chapters.clear();
    broadcast.start_time_seconds = 1.4;
    const std::string broadcast_film = MakeSource(sources, "broadcast.ts", broadcast);
    for (const std::string& film : {text_film, styled_film, picture_film, broadcast_film}) {
        SCOPED_TRACE(film);
        TempFolder burned_home, plain_home;
        // Each film is converted twice into separate homes, burned and with no subtitles, under
        // one profile, so the burned text should be the only difference.
        const BatchRun burned =
            RunBatch(burned_home, {"--profile", phone_profile, "--subtitles", "first", "--burn", film});
        ASSERT_EQ(burned.exit_code, 0) << burned.stderr_text << burned.stdout_text;
        const BatchRun plain = RunBatch(plain_home, {"--profile", phone_profile, "--subtitles", "none", film});
        ASSERT_EQ(plain.exit_code, 0) << plain.stderr_text;
        // The output keeps the source's stem with .mp4, so broadcast.ts becomes broadcast.mp4.
        const std::string name = std::filesystem::path(film).stem().string() + ".mp4";
        ExpectBurnedOnlyDuringCue(burned_home / ("out/" + name), plain_home / ("out/" + name), 1.0, 2.0);
        // An empty codec means the output holds no subtitle stream at all.
        EXPECT_TRUE(ReadSubtitles(burned_home / ("out/" + name)).codec.empty()) << "burned, not kept as well";
    }
}

TEST(TracksBatch, KeptTextSubtitlesAndChaptersFollowTheTrim) {
    TempFolder sources;
    const std::string film = MakeSource(
        sources, "film.mkv",
        FilmSpec(4.0, {Text("ger", "subrip", {{1.2, 1.8, "Eins"}, {2.5, 3.2, "Zwei"}}), Text("eng", "subrip", MiddleCue())}));
    TempFolder home;
    // "--subtitles lang" with "--audio-lang de" is expected to keep the German track. The trim
    // 1-3.5 moves the cues 1.2-1.8 and 2.5-3.2 to 0.2-0.8 and 1.5-2.2.
    const BatchRun run = RunBatch(home, {"--profile", phone_profile, "--audio-lang", "de", "--subtitles", "lang",
                                         "--from", "1", "--to", "3.5", film});
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text << run.stdout_text;
    const std::string out = home / "out/film.mp4";
    const SubtitleReading subtitles = ReadSubtitles(out);
    EXPECT_EQ(subtitles.codec, "mov_text");
    // The source says "ger"; the MP4 is expected to carry "deu" for the same language.
    EXPECT_EQ(subtitles.language, "deu");
    ASSERT_EQ(subtitles.samples.size(), 2u);
    EXPECT_NEAR(subtitles.samples[0].start_seconds, 0.2, 0.05);
    EXPECT_NEAR(subtitles.samples[0].end_seconds, 0.8, 0.05);
    EXPECT_NEAR(subtitles.samples[1].start_seconds, 1.5, 0.05);
    EXPECT_NEAR(ToneOfSound(out, 0), 660, 8.0);
    const std::vector<ChapterReading> chapters = ReadChapters(out);
    ASSERT_EQ(chapters.size(), 3u);
    // The chapters 0-1.5, 1.5-3 and 3-4 cut to 1-3.5 and moved back by 1 s become 0-0.5, 0.5-2.0
    // and 2.0-2.5.
    const double expected[3][2] = {{0, 0.5}, {0.5, 2.0}, {2.0, 2.5}};
    const char* titles[3] = {"One", "Two", "Three"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(chapters[i].title, titles[i]);
        EXPECT_NEAR(chapters[i].start_seconds, expected[i][0], 0.05);
        EXPECT_NEAR(chapters[i].end_seconds, expected[i][1], 0.06);
    }
}

TEST(TracksBatch, ZuneProfilesKeepOneSoundTrackAndBurnTextSubtitles) {
    TempFolder sources;
    const std::string film = MakeSource(sources, "film.mkv", FilmSpec(3.0, {Text("eng", "subrip", MiddleCue())}));
    TempFolder home;
    // No --burn here, yet the expectations are one sound stream and no subtitle stream, so the
    // profile itself burns.
    const BatchRun run = RunBatch(home, {"--profile", zune_profile, "--subtitles", "first", film});
    ASSERT_EQ(run.exit_code, 0) << run.stderr_text;
    EXPECT_EQ(SoundCount(home / "out/film.mp4"), 1);
    EXPECT_TRUE(ReadSubtitles(home / "out/film.mp4").codec.empty());
}

TEST(TracksBatch, ASubtitleFileThatCannotBeReadFailsItsOwnTaskOnly) {
    TempFolder sources;
    mediagen::TrackClipSpec spec = FilmSpec(2.0, {});
    spec.chapters.clear();
    const std::string broken = MakeSource(sources, "broken.mkv", spec);
    const std::string good = MakeSource(sources, "good.mkv", spec);
    // A fixed seed makes the 4096 noise bytes the same on each run.
    std::mt19937 random(24);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = char(random() & 0xff);
    // Each .srt sits beside the film of the same stem, and the error message is expected to name
    // broken.srt, so the program takes it as that film's subtitles.
    sources.Touch("broken.srt", noise);
    sources.Touch("good.srt", mediagen::srt_text({{0.5, 1.5, "Fine"}}));
    for (const bool burn : {false, true}) {
        SCOPED_TRACE(burn);
        TempFolder home;
        std::vector<std::string> arguments = {"--profile", phone_profile, "--subtitles", "first", broken, good};
        if (burn) arguments.insert(arguments.begin(), "--burn");
        const BatchRun run = RunBatch(home, arguments);
        // Exit code 1 for one failed task, while the good file is still written: a failure stops
        // only its own task.
        EXPECT_EQ(run.exit_code, 1) << run.stdout_text;
        EXPECT_FALSE(std::filesystem::exists(home / "out/broken.mp4"));
        ASSERT_TRUE(std::filesystem::exists(home / "out/good.mp4")) << run.stdout_text << run.stderr_text;
        EXPECT_NE(run.stderr_text.find("The subtitle file " + (sources / "broken.srt") + " cannot be read"),
                  std::string::npos)
            << run.stderr_text;
        if (!burn) {
            // Only when kept as a stream can the good file's single cue 0.5-1.5 be read back as
            // one sample.
            EXPECT_EQ(ReadSubtitles(home / "out/good.mp4").samples.size(), 1u);
        }
    }
}

TEST(TracksBatch, HostileSubtitlesNeverStopThePicture) {
    TempFolder sources;
    mediagen::TrackClipSpec spec = FilmSpec(2.0, {});
    spec.chapters.clear();
    // An ASS file of thousands of lines, a few of them in huge type over the whole clip, and an SRT with
    // overlapping cues. (Hundreds of huge outlined lines shown at once would take libass minutes a picture.)
    std::string ass =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n[V4+ Styles]\nFormat: Name, Fontname, "
        "Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, "
        "ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
        "Encoding\nStyle: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,"
        "0,1,1,0,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
        "Effect, Text\n";
    // Formats centiseconds as the ASS time "0:00:SS.CC"; 1999 gives "0:00:19.99". Values stay
    // below 6000, so the seconds field never passes 59.
    const auto centiseconds = [](int value) {
        char text[32];
        std::snprintf(text, sizeof text, "0:00:%02d.%02d", value / 100, value % 100);
        return std::string(text);
    };
    // Line i starts at i*2/3 centiseconds and lasts 5, so about seven or eight lines are shown at
    // once, and they run to about 20 s, far past the 2 s clip.
    for (int i = 0; i < 3000; ++i)
        ass += "Dialogue: 0," + centiseconds(i * 2 / 3) + "," + centiseconds(i * 2 / 3 + 5) + ",Default,,0,0,0,,Line " +
               std::to_string(i) + "\n";
    // Four lines in font sizes 2000, 2500, 3000 and 3500 over the whole clip.
    for (int i = 0; i < 4; ++i)
        ass += "Dialogue: 0,0:00:00.00,0:00:02.00,Default,,0,0,0,,{\\fs" + std::to_string(2000 + 500 * i) + "}HUGE\n";
    MakeSource(sources, "huge.mkv", spec);
    sources.Touch("huge.ass", ass);
    MakeSource(sources, "overlap.mkv", spec);
    sources.Touch("overlap.srt", mediagen::srt_text({{0.2, 1.8, "A"}, {0.4, 1.0, "B"}, {0.5, 0.6, "C"}}));
    // A subtitle track whose packets lie far outside the video.
    mediagen::TrackClipSpec far = FilmSpec(2.0, {Text("eng", "subrip", {{0.5, 1.0, "near"}, {5000, 5001, "far"}})});
    far.chapters.clear();
    MakeSource(sources, "far.mkv", far);
    TempFolder home;
    const BatchRun run = RunBatch(home, {"--profile", phone_profile, "--subtitles", "first", "--burn",
                                         sources / "huge.mkv", sources / "overlap.mkv", sources / "far.mkv"});
    // All three files must convert, each about 2 s long with about 50 pictures (2 s at 25 a
    // second, within 2).
    EXPECT_EQ(run.exit_code, 0) << run.stdout_text << run.stderr_text;
    for (const char* name : {"huge.mp4", "overlap.mp4", "far.mp4"}) {
        SCOPED_TRACE(name);
        std::string error;
        const auto reading = ReadIndependently(home / (std::string("out/") + name), &error);
        ASSERT_TRUE(reading) << error;
        EXPECT_NEAR(reading->duration_seconds, 2.0, 0.15);
        EXPECT_NEAR(double(ReadLuma(home / (std::string("out/") + name)).size()), 50.0, 2.0);
    }
}

} // namespace
