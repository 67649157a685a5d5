// Sources whose stamps, headers or streams are damaged or unusual, as real producers and broken copies
// leave them: the output still holds every picture in its place and the sound where its stamps put it, and
// what the engine cannot convert it says.
#include "tests/engine/transcode_support.h"

#include "engine/engine.h"
#include "engine/ffmpeg_ptr.h"
#include "engine/picture/stated_pixel_aspect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace transcode_test;

const std::vector<std::string> h264_aac = {"-coder",  "0",   "-vcodec", "libx264", "-b",    "300k", "-acodec",
                                           "libfaac", "-ac", "2",       "-ar",     "44100", "-f",   "mp4"};

// The quietest audio frame from `from` to `to` seconds (RMS of the first channel); 1 when there is none.
double quietest(const StreamReport& audio, double from, double to) {
    double level = 1;
    for (const auto& [time, rms] : audio.audio_rms)
        if (time >= from && time < to) level = std::min(level, rms);
    return level;
}

// Every picture of the source once, in order: 0, 1, ..., count - 1.
void expect_every_picture_in_order(const StreamReport& video, int count) {
    ASSERT_EQ(int(video.frame_indices.size()), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(video.frame_indices[size_t(i)], i) << "picture " << i;
}

struct DamageCase {
    const char* name;
    std::function<void(mediagen::ClipSpec&)> make; // on a 4 s 160x120 clip
    double picture_seconds;                        // where the source's picture ends
    int pictures;                                  // pictures the output shows at 25 a second
    double sound_seconds;                          // where the source's sound ends
    std::vector<std::string> range;                // a trim, or none
    const char* rate = "25";                       // the output's: the source's own, one picture a picture
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

const DamageCase damage_cases[] = {
    // A disc's first picture stamped 47.1 s: once believed, it moved the whole picture stream.
    {"vob_first_picture_stamped_47_s", [](mediagen::ClipSpec& s) {
         s.container = "vob";
         s.stray_picture = 0;
         s.stray_dts_seconds = 47.1;
     }, 4.0, 100, 4.0, {}},
    // A disc's first picture presented at 47.1 s while decoded at 0.5 s, every other picture 0.04 s after
    // its decoding (with the sound): once believed, it made a 4 s film last 50 s. It goes out first, one
    // step before the next.
    {"vob_first_picture_presented_at_47_s", [](mediagen::ClipSpec& s) {
         s.container = "vob";
         s.start_time_seconds = 0.5;
         s.audio_start_seconds = 0.04;
         s.composition_offset_seconds = 0.04;
         s.stray_picture = 0;
         s.stray_pts_seconds = 46.6;
     }, 4.0, 100, 4.0, {}},
    // Two sound packets stamped 8.2 s at 0.7 s: the picture froze and 4.4 s of silence came in.
    {"mkv_two_sound_packets_stamped_8_2_s", [](mediagen::ClipSpec& s) {
         s.container = "mkv";
         s.stray_audio_packet = 30;
         s.stray_audio_count = 2;
         s.stray_audio_seconds = 8.2;
     }, 4.0, 100, 4.0, {}},
    // MP3 whose AVI header states a rate 100 times its own: its stamps count packets (8/30625 s each).
    {"avi_sound_stamps_counting_packets", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.audio_tick_divisor = 100;
     }, 4.0, 100, 4.0, {}},
    {"avi_sound_stamps_counting_packets_trimmed", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.audio_tick_divisor = 100;
     }, 1.6, 40, 1.6, {"-ss", "1", "-t", "1.6"}},
    // Every picture decoded a 1/600 s tick after the last and lasting a tick, shown where it belongs: the
    // last one lasts until the stream's end (7.343 s), not a tick.
    {"quicktime_pictures_a_tick_long", [](mediagen::ClipSpec& s) {
         s.container = "mov";
         s.duration_seconds = 7.345;
         s.frame_rate = {67, 4};
         s.video_time_base = {1, 600};
         s.tick_decoding_times = true;
     }, 123 / 16.75, 123, 123 / 16.75, {}, "67/4"},
    // One key frame and a pixel aspect no picture has: trims keep the picture.
    {"h264_ts_pixel_aspect_10000_to_1_trimmed", [](mediagen::ClipSpec& s) {
         s.container = "ts-h264";
         s.key_frame_seconds = 10;
         s.pixel_aspect = {10000, 1};
     }, 2.0, 50, 2.0, {"-ss", "1", "-t", "2"}},
    {"h264_ts_pixel_aspect_65535_to_1_trimmed", [](mediagen::ClipSpec& s) {
         s.container = "ts-h264";
         s.key_frame_seconds = 10;
         s.pixel_aspect = {65535, 1};
     }, 2.0, 50, 2.0, {"-ss", "1", "-t", "2"}},
};

class DamagedSource : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedSource, KeepsEveryPictureAndTheSoundInPlace) {
    const DamageCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(4.0);
    c.make(spec);
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    std::string printed;
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source}, c.range, {"-r", c.rate}, h264_aac, {output}}), &printed), 0)
        << printed;
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    EXPECT_NEAR(v->start, 0.0, 1e-3);
    const std::string rate = c.rate;
    const size_t slash = rate.find('/');
    const double frame_seconds = slash == std::string::npos
                                     ? 1 / std::stod(rate)
                                     : std::stod(rate.substr(slash + 1)) / std::stod(rate.substr(0, slash));
    EXPECT_NEAR(v->end, c.picture_seconds, frame_seconds + 0.002);
    EXPECT_EQ(v->frames, c.pictures);
    // No picture held while the rest waits, none shown twice in a row.
    for (size_t i = 1; i < v->frame_indices.size(); ++i)
        EXPECT_GT(v->frame_indices[i], v->frame_indices[i - 1]) << "picture " << i;
    if (c.range.empty() && c.pictures == 100) {
        EXPECT_NO_FATAL_FAILURE(expect_every_picture_in_order(*v, 100));
    }
    const StreamReport* a = out.audio();
    EXPECT_NEAR(a->end, c.sound_seconds, 0.05);
    // The tone plays throughout: nothing of it was dropped or replaced by silence.
    EXPECT_GT(quietest(*a, 0.1, c.sound_seconds - 0.1), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Sources, DamagedSource, ::testing::ValuesIn(damage_cases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// An MP2 sound in a TS with an 80 ms hole (three frames left out at 1.54 s): the hole stays silence and
// everything after it plays at its own time, as the stamps say; closing it played the rest 80 ms early.
TEST(SoundHole, StaysSilenceAndTheRestKeepsItsTime) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(4.0);
    spec.container = "ts";
    spec.audio_hole_at_seconds = 1.54;
    spec.audio_hole_seconds = 0.08;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-r", "25"}, h264_aac, {output}})), 0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* a = out.audio();
    EXPECT_NEAR(a->end, 4.0, 0.03);
    EXPECT_LT(quietest(*a, 1.55, 1.62), 0.01);
    EXPECT_GT(quietest(*a, 1.7, 3.9), 0.1);
}

// Sound with cover art and no picture converts with a profile that has video: the output holds the sound,
// and the run says why there is no picture.
TEST(SoundWithCoverArt, ConvertsTheSoundAndSaysThereIsNoPicture) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(3.0);
    spec.container = "mp4";
    spec.video = false;
    spec.cover_art = true;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    std::string printed;
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-s", "320x240", "-r", "25"}, h264_aac, {output}}), &printed), 0)
        << printed;
    EXPECT_NE(printed.find("only picture is cover art"), std::string::npos) << printed;
    const FileReport out = inspect(output);
    ASSERT_TRUE(out.opened);
    EXPECT_EQ(out.video(), nullptr);
    ASSERT_NE(out.audio(), nullptr);
    EXPECT_NEAR(out.audio()->end, 3.0, 0.05);
}

// A pixel aspect no picture has is said once and taken as square: the output's pixels are square.
TEST(AbsurdPixelAspect, IsSaidOnceAndTakenAsSquare) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(1.0);
    spec.container = "ts-h264";
    spec.pixel_aspect = {65535, 1};
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    std::string printed;
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source}, h264_aac, {output}}), &printed), 0) << printed;
    const std::string said = "states a pixel aspect of 65535:1";
    const size_t first = printed.find(said);
    ASSERT_NE(first, std::string::npos) << printed;
    EXPECT_EQ(printed.find(said, first + 1), std::string::npos);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const AVRational pixel = out.video()->sample_aspect;
    EXPECT_TRUE(pixel.num == 0 || pixel.num == pixel.den) << pixel.num << ":" << pixel.den;
}

// Sound packets of one AAC frame each stamped 8 ms apart: the output follows the stamps and so holds a
// third of the sound the input gave. The run completes, says so on standard error, and leaves the host a
// warning to show beside its result.
TEST(SoundShorterThanItsSource, IsAWarningBesideTheResult) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(4.0);
    spec.container = "mp4";
    spec.audio_packet_spacing_seconds = 0.008;
    const std::string source = folder.source(spec);
    std::string printed;
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-r", "25"}, h264_aac, {folder.path("out.mp4")}}), &printed), 0)
        << printed;
    EXPECT_NE(printed.find("Warning: output stream #0.1 (audio) holds"), std::string::npos) << printed;
    EXPECT_EQ(last_run_warning(), "the sound is shorter than the source");

    // A run that keeps all of its sound leaves no warning behind.
    ASSERT_EQ(run_engine(joined({{"-y", "-i", folder.source(small_clip(1.0)), "-r", "25"}, h264_aac,
                                 {folder.path("whole.mp4")}})),
              0);
    EXPECT_EQ(last_run_warning(), "");
}

} // namespace

namespace {

// The pixel aspect an H.264 header states, read from the header whatever the decoder makes of it.
TEST(StatedPixelAspect, IsReadFromTheSequenceHeader) {
    for (const AVRational aspect : {AVRational{10000, 1}, AVRational{65535, 1}, AVRational{4, 3}}) {
        SCOPED_TRACE(aspect.num);
        TempFolder folder;
        mediagen::ClipSpec spec = small_clip(0.2);
        spec.container = "ts-h264";
        spec.pixel_aspect = aspect;
        const std::string source = folder.source(spec);
        AVFormatContext* raw = nullptr;
        ASSERT_GE(avformat_open_input(&raw, source.c_str(), nullptr, nullptr), 0);
        InputContextPtr input(raw);
        ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
        const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ASSERT_GE(video, 0);
        const AVRational stated = stated_pixel_aspect(raw->streams[video]->codecpar);
        EXPECT_EQ(av_cmp_q(stated, aspect), 0) << stated.num << ":" << stated.den;
    }
    TempFolder folder;
    mediagen::ClipSpec plain = small_clip(0.2);
    plain.container = "ts-h264";
    AVFormatContext* raw = nullptr;
    const std::string source = folder.source(plain);
    ASSERT_GE(avformat_open_input(&raw, source.c_str(), nullptr, nullptr), 0);
    InputContextPtr input(raw);
    ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
    const AVRational stated = stated_pixel_aspect(raw->streams[0]->codecpar);
    EXPECT_TRUE(stated.num == 0 || av_cmp_q(stated, AVRational{1, 1}) == 0) << stated.num << ":" << stated.den;
}

} // namespace
