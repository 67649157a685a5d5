// Subtitles burned in the picture path (shared by the conversion and the preview): a cue is drawn at its
// time and nowhere else, on the subtitle file's own clock; a file that holds no subtitles is refused with
// its reason, and a damaged or hostile one never stops the picture.
#include "engine/picture/picture_path.h"
#include "tools/mediagen/picture.h"
#include "tools/mediagen/track_clip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

struct Folder {
    std::string path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-burn-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string file(const std::string& name, const std::string& text) const {
        std::ofstream(path + "/" + name, std::ios::binary) << text;
        return path + "/" + name;
    }
};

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
    for (int y = 160; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            sum += std::abs(int(out->data[0][y * out->linesize[0] + x]) - int(picture->data[0][y * picture->linesize[0] + x]));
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
        EXPECT_LT(BurnedAt(path, 0.5), 0.5);
        EXPECT_GT(BurnedAt(path, 1.5), 4.0);
        EXPECT_LT(BurnedAt(path, 2.5), 0.5);
        // A source clock 10 s ahead of the subtitles' own.
        PicturePath shifted;
        ASSERT_TRUE(shifted.open(Plan(pictures ? dvd : srt, pictures, -10000000), &error)) << error;
        EXPECT_LT(BurnedAt(shifted, 1.5), 0.5);
        EXPECT_GT(BurnedAt(shifted, 11.5), 4.0);
    }
}

TEST(BurnedSubtitles, AFileWithoutSubtitlesIsRefusedWithItsReason) {
    Folder folder;
    std::mt19937 random(7);
    std::string noise(8192, '\0');
    for (char& c : noise)
        c = char(random() & 0xff);
    for (const std::string& file : {folder.file("noise.srt", noise), folder.path + "/missing.srt"}) {
        for (const bool pictures : {false, true}) {
            PicturePath path;
            std::string reason;
            EXPECT_FALSE(path.open(Plan(file, pictures), &reason));
            EXPECT_TRUE(path.subtitles_failed());
            EXPECT_NE(reason.find("subtitle"), std::string::npos) << reason;
        }
    }
}

TEST(BurnedSubtitles, HostileCuesNeverStopThePicture) {
    Folder folder;
    // Thousands of overlapping lines in huge type, broken lines among them.
    std::string srt;
    for (int i = 0; i < 2000; ++i)
        srt += std::to_string(i + 1) + "\n00:00:00,000 --> 00:00:03,000\n<font size=\"4000\">" + std::string(200, 'W') +
               "</font>\n\n" + (i % 100 == 0 ? "garbage --> line\n\n" : "");
    srt += "99999\n99:59:59,000 --> 99:59:59,999\nfar away\n\n";
    PicturePath path;
    std::string error;
    ASSERT_TRUE(path.open(Plan(folder.file("hostile.srt", srt)), &error)) << error;
    for (double t = 0; t < 3; t += 0.5)
        BurnedAt(path, t);
}

} // namespace
