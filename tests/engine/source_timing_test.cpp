// What a player shows of sources whose timing other producers write their own way: the picture rate and
// shape come from the picture itself (not cover art, not a time base) and fit the player; a trim starts at
// the asked picture however far apart the key frames are; sound packets stamped further apart than they
// last stay with the picture; and a header that under-announces its file cuts nothing real off.
#include "tests/engine/transcode_support.h"

#include "engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

namespace {

using namespace transcode_test;

// The loudest audio frame from `from` to `to` seconds (RMS of the first channel).
double loudest(const StreamReport& audio, double from, double to) {
    double level = 0;
    for (const auto& [time, rms] : audio.audio_rms)
        if (time >= from && time < to) level = std::max(level, rms);
    return level;
}

const std::vector<std::string> h264_aac = {"-coder",  "0",   "-vcodec", "libx264", "-b",    "300k", "-acodec",
                                           "libfaac", "-ac", "2",       "-ar",     "44100", "-f",   "mp4"};

struct RateCase {
    const char* name;
    std::function<void(mediagen::ClipSpec&)> make; // on a 4 s 160x120 clip
    double source_rate, output_rate;
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

const RateCase rate_cases[] = {
    {"cover_art_mp4", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.cover_art = true;
     }, 25, 25},
    {"png_attachment_mkv", [](mediagen::ClipSpec& s) {
         s.container = "mkv";
         s.image_attachment = true;
     }, 25, 25},
    {"quicktime_600_time_base", [](mediagen::ClipSpec& s) {
         s.container = "mov";
         s.frame_rate = {30000, 1001};
         s.video_time_base = {1, 600};
     }, 29.97, 29.97},
    // A clock counting microseconds states 30 as 1000000/33333: that is 30, never a reason to halve.
    {"mjpeg_avi_1000000_33333", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.video_codec = "mjpeg";
         s.pixel_format = "yuvj420p";
         s.frame_rate = {1000000, 33333};
     }, 30.0003, 30},
    {"fps_60", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.frame_rate = {60, 1};
     }, 60, 30},
    {"fps_50", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.frame_rate = {50, 1};
     }, 50, 25},
    {"fps_59_94_ts", [](mediagen::ClipSpec& s) {
         s.container = "ts";
         s.frame_rate = {60000, 1001};
     }, 59.94, 29.97},
};

class OriginalRate : public ::testing::TestWithParam<RateCase> {};

// Without a rate of its own the output shows the source's pictures at the source's rate, halved until a
// player takes it; the probe tells the picture's rate, never the cover's.
TEST_P(OriginalRate, IsThePicturesRateUpToWhatThePlayerShows) {
    const RateCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(4.0);
    c.make(spec);
    const std::string source = folder.source(spec);
    MediaInfo info;
    ASSERT_EQ(probe_media_file(source, info), 1);
    EXPECT_NEAR(info.frame_rate, c.source_rate, 0.01);
    EXPECT_EQ(info.width, 160);
    EXPECT_NEAR(info.duration, 4.0, 0.05);

    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-s", "160x120"}, h264_aac, {output}})), 0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    // The source holds whole pictures: 240 at 59.94 a second last 4.004 s.
    const double source_seconds = std::round(4.0 * c.source_rate) / c.source_rate;
    EXPECT_NEAR(av_q2d(v->frame_rate), c.output_rate, 0.01);
    EXPECT_NEAR(v->frames, source_seconds * c.output_rate, 1.0);
    EXPECT_NEAR(v->end - v->start, source_seconds, 1.0 / c.output_rate + 0.002);
    EXPECT_NEAR(out.audio()->end, v->end, 0.050);
    EXPECT_LT(out.file_size, 2'000'000);
}

INSTANTIATE_TEST_SUITE_P(Sources, OriginalRate, ::testing::ValuesIn(rate_cases),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

struct FarKeyFrameCase {
    const char* name;
    const char* container;
    double start_time, key_frame_seconds;
};

void PrintTo(const FarKeyFrameCase& c, std::ostream* out) {
    *out << c.name;
}

class TrimOnFarKeyFrames : public ::testing::TestWithParam<FarKeyFrameCase> {};

// -ss 5.32 -t 2 on a 10 s source whose key frames lie seconds apart: the first picture is the source's at
// 5.32 s (index 133), and every picture of the range follows.
TEST_P(TrimOnFarKeyFrames, StartsAtTheAskedPicture) {
    const FarKeyFrameCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(10.0);
    spec.container = c.container;
    spec.start_time_seconds = c.start_time;
    spec.key_frame_seconds = c.key_frame_seconds;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    std::string printed;
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-ss", "5.32", "-t", "2", "-r", "25"}, h264_aac, {output}}),
                         &printed),
              0)
        << printed;
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    ASSERT_EQ(v->frame_indices.size(), 50u);
    for (size_t i = 0; i < v->frame_indices.size(); ++i)
        ASSERT_EQ(v->frame_indices[i], 133 + int(i)) << "picture " << i;
    EXPECT_NEAR(v->end, 2.0, 0.04 + 1e-6);
    EXPECT_NEAR(out.audio()->end, 2.0, 0.050);
    EXPECT_GT(loudest(*out.audio(), 0, 2.0), 0.05);
}

INSTANTIATE_TEST_SUITE_P(Sources, TrimOnFarKeyFrames,
                         ::testing::Values(FarKeyFrameCase{"ts_key_frames_4s", "ts", 1.45, 4.0},
                                           FarKeyFrameCase{"ts_from_an_hour", "ts", 3600, 3.0},
                                           FarKeyFrameCase{"vob_key_frames_4s", "vob", 0.52, 4.0},
                                           FarKeyFrameCase{"mp4_key_frames_4s", "mp4", 0, 4.0}),
                         [](const ::testing::TestParamInfo<FarKeyFrameCase>& info) { return info.param.name; });

// Sound packets of one frame each stamped 0.1 s apart (phones' AMR: 20 ms of sound every 100 ms): the sound
// keeps to its stamps, so it lasts as long as the picture and has sound in every stretch of it.
TEST(PacketSpacedSound, StaysWithThePicture) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(6.0);
    spec.container = "3gp";
    spec.audio_packet_spacing_seconds = 0.1;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-r", "25"}, h264_aac, {output}})), 0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* a = out.audio();
    EXPECT_NEAR(out.video()->end, 6.0, 0.04 + 1e-6);
    // The last packet is stamped 5.9 s; the sound may lie up to the drift bound (0.1 s) early.
    EXPECT_NEAR(a->end, 5.92, 0.1 + 0.01);
    // Every third of a second holds some of the tone: it is spread over the picture, not bunched at its start.
    for (double from = 0; from + 0.33 < a->end; from += 0.33) {
        EXPECT_GT(loudest(*a, from, from + 0.33), 0.05) << "silent from " << from << " s";
    }
}

// An AVI whose headers announce 4 s of the 8 s it holds: all 8 s of picture and sound are converted, and the
// probe that fills the task list says 8 s.
TEST(UnderAnnouncedAvi, KeepsAllItHolds) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(8.0);
    spec.container = "avi";
    spec.announced_seconds = 4.0;
    const std::string source = folder.source(spec);
    MediaInfo info;
    ASSERT_EQ(probe_media_file(source, info), 1);
    EXPECT_NEAR(info.duration, 8.0, 0.05);

    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-r", "25"}, h264_aac, {output}})), 0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    EXPECT_NEAR(out.video()->end, 8.0, 0.04 + 1e-6);
    EXPECT_EQ(out.video()->frame_indices.back(), 199);
    EXPECT_NEAR(out.audio()->end, 8.0, 0.050);
}

// The probe that fills the task list measures a source from its first picture or sound: a start time on
// the container's clock is no part of the length.
TEST(ProbedLength, RunsFromTheFirstPictureOrSound) {
    struct Case {
        const char* container;
        double start;
    };
    for (const Case& c : {Case{"vob", 0.52}, Case{"ts", 1.45}, Case{"ts", 3600}, Case{"mpg", 0}}) {
        SCOPED_TRACE(std::string(c.container) + " from " + std::to_string(c.start));
        TempFolder folder;
        mediagen::ClipSpec spec = small_clip(4.0);
        spec.container = c.container;
        spec.start_time_seconds = c.start;
        MediaInfo info;
        ASSERT_EQ(probe_media_file(folder.source(spec), info), 1);
        EXPECT_NEAR(info.start_time, c.start, 0.05);
        EXPECT_NEAR(info.duration, 4.0, 0.05);
    }
}

} // namespace
