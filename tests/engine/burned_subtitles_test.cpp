// Subtitles burned in the picture path (shared by the conversion and the preview): a cue is drawn at its
// time and nowhere else, on the subtitle file's own clock; a file that holds no subtitles is refused with
// its reason, and a damaged or hostile one never stops the picture.
#include "engine/picture/picture_path.h"
#include "tools/mediagen/picture.h"
#include "tools/mediagen/track_clip.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Each test gets a fresh temporary folder from mkdtemp, which fills in the XXXXXX suffix in place
// (hence pattern.data()). The run aborts if that fails, and the destructor removes the folder with
// everything written into it.
struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-burn-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    // The stream is a temporary, so it is flushed and closed before the full path is returned.
    std::string file(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
        return path + "/" + name;
    }
};

// Builds a 320x240 YUV420P plan, in and out, that burns subtitles from `file`: stream 0 for text,
// stream 1 when `pictures`, and -1 for an empty name. `shift_us` is the offset between the source
// clock and the subtitles' clock.
PicturePlan Plan(const std::string& file, bool pictures = false, int64_t shift_us = 0) {
    PicturePlan plan;
    plan.width = 320;
    plan.height = 240;
    plan.format = AV_PIX_FMT_YUV420P;
    plan.out_format = AV_PIX_FMT_YUV420P;
    plan.subtitles.file = file;
    plan.subtitles.stream_index = file.empty() ? -1 : (pictures ? 1 : 0);
    plan.subtitles.pictures = pictures;
    plan.subtitles.clock_shift_us = shift_us;
    return plan;
}

// The mean luma difference of the lower third between the path's picture at `seconds` and the picture it
// was given (the same source picture each time).
double BurnedAt(PicturePath& path, double seconds) {
    // Each call draws a fresh picture with the same draw_picture argument, so any difference at
    // the output comes from the path.
    FramePtr picture(av_frame_alloc()), out(av_frame_alloc());
    picture->format = AV_PIX_FMT_YUV420P;
    picture->width = 320;
    picture->height = 240;
    EXPECT_GE(av_frame_get_buffer(picture.get(), 0), 0);
    mediagen::draw_picture(picture.get(), 3);
    picture->pts = int64_t(seconds * 1e6);
    EXPECT_GE(path.send(picture.get()), 0);
    EXPECT_EQ(path.receive(out.get()), 0);
    EXPECT_EQ(out->pts, picture->pts) << "the picture leaves at its own time";
    double sum = 0;
    // Rows 160 to 239 are the lower third of the 240 rows. Dividing by 80*320 gives the mean
    // difference per pixel on the 0-255 luma scale.
    for (int y = 160; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            sum += std::abs(int(out->data[0][y * out->linesize[0] + x]) -
                            int(picture->data[0][y * picture->linesize[0] + x]));
    return sum / (80.0 * 320.0);
}

TEST(BurnedSubtitles, TextAndPictureCuesAreDrawnAtTheirTimeOnTheirOwnClock) {
    Folder folder;
    const std::string srt = folder.file("cues.srt", mediagen::srt_text({{1.0, 2.0, "HELLO THERE MMMM"}}));
    mediagen::TrackClipSpec spec;
    spec.duration_seconds = 3;
    mediagen::SubtitleTrack track;
    track.codec = "dvdsub";
    track.cues = {{1.0, 2.0, ""}};
    spec.subtitles = {track};
    const std::string dvd = folder.path + "/pictures.mkv";
    std::string error;
    ASSERT_TRUE(mediagen::make_track_clip(dvd, spec, &error)) << error;
    for (const bool pictures : {false, true}) {
        SCOPED_TRACE(pictures);
        PicturePath path;
        ASSERT_TRUE(path.open(Plan(pictures ? dvd : srt, pictures), &error)) << error;
        // Below 0.5 counts as nothing drawn and above 1.5 as a cue drawn; the cue runs from 1 to 2
        // s.
        EXPECT_LT(BurnedAt(path, 0.5), 0.5);
        EXPECT_GT(BurnedAt(path, 1.5), 1.5);
        EXPECT_LT(BurnedAt(path, 2.5), 0.5);
        // A source clock 10 s ahead of the subtitles' own.
        PicturePath shifted;
        // A shift of -10000000 us is -10 s. Source time 11.5 s then lands at 1.5 s, inside the
        // cue, while 1.5 s lands before it.
        ASSERT_TRUE(shifted.open(Plan(pictures ? dvd : srt, pictures, -10000000), &error)) << error;
        EXPECT_LT(BurnedAt(shifted, 1.5), 0.5);
        EXPECT_GT(BurnedAt(shifted, 11.5), 1.5);
    }
}

TEST(BurnedSubtitles, AFileWithoutSubtitlesIsRefusedWithItsReason) {
    Folder folder;
    // The fixed seed makes the same 8192 random bytes on every run; a name that does not exist is
    // the second file.
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise)
        c = char(random() & 0xff);
    for (const std::string& file : {folder.file("noise.srt", noise), folder.path + "/missing.srt"}) {
        for (const bool pictures : {false, true}) {
            PicturePath path;
            std::string reason;
            EXPECT_FALSE(path.open(Plan(file, pictures), &reason));
            // Both text and picture plans must set subtitles_failed and give a reason that
            // mentions "subtitle".
            EXPECT_TRUE(path.subtitles_failed());
            EXPECT_NE(reason.find("subtitle"), std::string::npos) << reason;
        }
    }
}

TEST(BurnedSubtitles, HostileCuesNeverStopThePicture) {
    Folder folder;
    // Thousands of short lines, a few overlapping ones in huge type, broken lines among them. (Hundreds of
    // huge lines shown at once would take libass minutes a picture.)
    const auto at = [](int ms) {
        char text[32];
        std::snprintf(text, sizeof text, "00:00:%02d,%03d", ms / 1000, ms % 1000);
        return std::string(text);
    };
    std::string srt;
    // Cue i runs from i*3/2 ms for 5 ms, so the last one (i = 1999) starts at 2998 ms. Every
    // hundredth cue is followed by a block whose time line is malformed.
    for (int i = 0; i < 2000; ++i)
        srt += std::to_string(i + 1) + "\n" + at(i * 3 / 2) + " --> " + at(i * 3 / 2 + 5) + "\nLine " +
               std::to_string(i) + "\n\n" + (i % 100 == 0 ? "garbage --> line\n\n" : "");
    // Three cues, numbered 90 to 92, cover 0-3 s in font sizes 2000, 2500 and 3000.
    for (int i = 0; i < 3; ++i)
        srt += "9" + std::to_string(i) + "\n00:00:00,000 --> 00:00:03,000\n<font size=\"" +
               std::to_string(2000 + 500 * i) + "\">HUGE</font>\n\n";
    // This cue lies far beyond the 3 s that are drawn.
    srt += "99999\n99:59:59,000 --> 99:59:59,999\nfar away\n\n";
    PicturePath path;
    std::string error;
    ASSERT_TRUE(path.open(Plan(folder.file("hostile.srt", srt)), &error)) << error;
    // Only passage is checked here: BurnedAt's own expectations fail if send or receive does.
    for (double t = 0; t < 3; t += 0.5)
        BurnedAt(path, t);
}

// A hostile text file is drawn from a copy held to what a screen shows, and the log says what was cut; an
// ordinary one is drawn from itself.
TEST(BoundedTextSubtitles, WhatNoScreenShowsIsCutAndSaid) {
    Folder folder;
    // Replaces the first character of srt_text's single-cue text with `number`, so the joined cues
    // carry distinct numbers.
    const auto cue = [](int number, double from, double to, const std::string& text) {
        return mediagen::srt_text({{from, to, text}}).replace(0, 1, std::to_string(number));
    };
    std::string many_lines = "line";
    for (int i = 0; i < 10000; ++i)
        many_lines += "\nline";
    std::string crowd;
    for (int i = 0; i < 40; ++i)
        crowd += cue(i + 1, 0.0, 2.0, "crowd " + std::to_string(i)) + "\n";
    std::string long_film;
    for (int i = 0; i < 30; ++i)
        long_film += cue(i + 1, i, i + 0.5, "cue " + std::to_string(i)) + "\n";
    // The Default style's font size is 900 on a 640x360 script.
    const std::string ass_header =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, Bold, "
        "Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, "
        "Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,Arial,900,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,"
        "10,10,1\n\n[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
        "Text\n";
    // `not_in_copy` is text that must be absent from the copy (null: not checked). In the last
    // case, cue i starts at i s, so cue 25 lies past the 20 s the warning names.
    struct Case {
        const char* name;
        std::string file;
        TextSubtitleBounds bounds;
        const char* said; // in the warnings; null: drawn from the file itself
        const char* not_in_copy;
    } cases[] = {
        {"ordinary", folder.file("plain.srt", cue(1, 1, 2, "Two lines\nof a film")), {}, nullptr, nullptr},
        {"ten thousand lines",
         folder.file("lines.srt", cue(1, 0, 4, many_lines)),
         {},
         "of more than 12 lines",
         "line\\Nline\\Nline\\Nline\\Nline\\Nline\\Nline\\Nline\\Nline\\Nline\\Nline\\Nline\\N"},
        {"blur and borders",
         folder.file("styled.ass", ass_header + "Dialogue: 0,0:00:00.00,0:00:04.00,Default,,0,0,0,,"
                                                "{\\blur80\\bord120\\t(\\fscx3000)}Glow\n"),
         {},
         "drawn smaller",
         "\\blur80"},
        {"a crowd at once",
         folder.file("crowd.srt", crowd),
         {},
         "more than 8 would be on the screen",
         nullptr},
        {"more than a film",
         folder.file("film.srt", long_film),
         {.cues = 20},
         "after 00:00:20 are left out",
         "cue 25"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundedTextSubtitles bounded;
        std::string error;
        // Loads stream 0 with the case's bounds; every case but the last uses default bounds.
        ASSERT_TRUE(bounded.load(c.file, 0, c.bounds, &error)) << error;
        if (!c.said) {
            EXPECT_EQ(bounded.file(), c.file);
            EXPECT_TRUE(bounded.warnings().empty());
            continue;
        }
        // A bounded case must give a different path, the copy, whose text holds Dialogue: event
        // lines even when the source was SRT.
        ASSERT_NE(bounded.file(), c.file);
        std::string said;
        for (const std::string& warning : bounded.warnings())
            said += warning + "\n";
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        std::ifstream copy(bounded.file());
        const std::string text((std::istreambuf_iterator<char>(copy)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("Dialogue:"), std::string::npos);
        if (c.not_in_copy) {
            EXPECT_EQ(text.find(c.not_in_copy), std::string::npos) << text.substr(0, 2000);
        }
        // What is drawn from the copy still shows.
        PicturePath path;
        // The path opens the original file. Every case that gets this far has a cue covering 0.25
        // s.
        PicturePlan plan = Plan(c.file);
        ASSERT_TRUE(path.open(plan, &error)) << error;
        EXPECT_GT(BurnedAt(path, 0.25), 0.1);
    }
    // The copy goes with its owner.
    std::string copy_name;
    {
        // This sits in its own scope so the copy's removal can be checked once its owner is gone.
        // cases[1] is the ten-thousand-line file, which makes a copy.
        BoundedTextSubtitles bounded;
        ASSERT_TRUE(bounded.load(cases[1].file, 0, {}, nullptr));
        copy_name = bounded.file();
        EXPECT_TRUE(std::filesystem::exists(copy_name));
    }
    EXPECT_FALSE(std::filesystem::exists(copy_name));
}

} // namespace
