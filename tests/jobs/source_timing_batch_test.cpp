// Whole sources whose timing other producers write their own way, through the product's own road: the task
// made by the task list's probe, converted by quillon-batch (a separate program) with a shipped profile, and
// the file it wrote read back with the libraries. What a player shows must be the whole source: its length
// within a picture, every picture, sound ending with the picture, and a rate the player takes; and a reader
// with parsers of its own finds the same length, rate and picture.
#include "batch_program.h"
#include "independent_reading.h"
#include "temp_folder.h"
#include "tools/decoded_clip.h"
#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

struct RoadCase {
    const char* name;
    std::function<void(mediagen::ClipSpec&)> make; // on a 320x240 clip at 25 pictures a second
    double seconds;                                 // how long the source presents its picture and sound
    std::vector<std::string> profile;               // the batch command's profile choice
    double rate;                                    // the output's rate
    double sound_end_tolerance = 0.05;              // how far the sound's end may lie from the picture's
};

void PrintTo(const RoadCase& c, std::ostream* out) {
    *out << c.name;
}

const std::vector<std::string> h264_320x240 = {"--profile", "Zune - H.264 320x240"};
const std::vector<std::string> original_rate = {"--profile", "0", "--set", "framerate=Original"};

const RoadCase road_cases[] = {
    {"dvd_vob_from_0_52", [](mediagen::ClipSpec& s) {
         s.container = "vob";
         s.start_time_seconds = 0.52;
     }, 4.0, h264_320x240, 29.97},
    {"ts_from_1_45", [](mediagen::ClipSpec& s) {
         s.container = "ts";
         s.start_time_seconds = 1.45;
     }, 4.0, h264_320x240, 29.97},
    {"broadcast_ts_from_an_hour", [](mediagen::ClipSpec& s) {
         s.container = "ts";
         s.start_time_seconds = 3600;
         s.key_frame_seconds = 2.0;
     }, 4.0, h264_320x240, 29.97},
    {"avi_announcing_half", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.duration_seconds = 8.0;
         s.announced_seconds = 4.0;
     }, 8.0, h264_320x240, 29.97},
    {"phone_3gp_spaced_sound", [](mediagen::ClipSpec& s) {
         s.container = "3gp";
         s.audio_packet_spacing_seconds = 0.1;
     }, 4.0, h264_320x240, 29.97, 0.2},
    {"mp4_60fps_cover_art_original_rate", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.frame_rate = {60, 1};
         s.cover_art = true;
     }, 4.0, original_rate, 30},
    {"mkv_50fps_attachment_original_rate", [](mediagen::ClipSpec& s) {
         s.container = "mkv";
         s.frame_rate = {50, 1};
         s.image_attachment = true;
     }, 4.0, original_rate, 25},
    // A camera's MJPEG at 1000000/33333 a second is 30 pictures a second, not 15. The source's MP3 ends
    // 0.05 s after its picture (its last frame's padding), and AAC's last frame adds a little more.
    {"mjpeg_avi_30_fps_original_rate", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.video_codec = "mjpeg";
         s.pixel_format = "yuvj420p";
         s.frame_rate = {1000000, 33333};
     }, 4.0, original_rate, 30, 0.08},
    // Damaged and unusual stamps: a hole in the sound kept, sound stamps that count packets, stray stamps
    // on two sound packets and on a disc's first picture, and pictures stated a tick long.
    {"ts_hole_in_the_sound", [](mediagen::ClipSpec& s) {
         s.container = "ts";
         s.audio_hole_at_seconds = 1.54;
         s.audio_hole_seconds = 0.08;
     }, 4.0, h264_320x240, 29.97},
    {"avi_sound_stamps_counting_packets", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.audio_tick_divisor = 100;
     }, 4.0, h264_320x240, 29.97},
    {"mkv_two_stray_sound_packets", [](mediagen::ClipSpec& s) {
         s.container = "mkv";
         s.stray_audio_packet = 30;
         s.stray_audio_count = 2;
         s.stray_audio_seconds = 8.2;
     }, 4.0, h264_320x240, 29.97},
    {"vob_first_picture_stamped_47_s", [](mediagen::ClipSpec& s) {
         s.container = "vob";
         s.stray_picture = 0;
         s.stray_dts_seconds = 47.1;
     }, 4.0, h264_320x240, 29.97},
    {"quicktime_pictures_a_tick_long", [](mediagen::ClipSpec& s) {
         s.container = "mov";
         s.duration_seconds = 7.345;
         s.frame_rate = {67, 4};
         s.video_time_base = {1, 600};
         s.tick_decoding_times = true;
     }, 123 / 16.75, h264_320x240, 29.97},
};

class WholeSourceThroughTheBatchCommand : public ::testing::TestWithParam<RoadCase> {};

TEST_P(WholeSourceThroughTheBatchCommand, GivesAllOfItAtARateThePlayerTakes) {
    const RoadCase& c = GetParam();
    TempFolder home, sources, out;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 4.0;
    c.make(spec);
    const std::string source = sources / ("clip." + spec.container);
    std::string error;
    ASSERT_TRUE(mediagen::make_clip(source, spec, &error)) << error;

    std::vector<std::string> arguments = c.profile;
    arguments.insert(arguments.end(), {"--output", out.Path(), source});
    ASSERT_EQ(WaitForExit(StartBatchProgram(home, arguments)), 0) << ReadAll(home / "stderr");
    const std::string output = out / "clip.mp4";
    const std::optional<DecodedClip> clip = decode_clip(output, &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->video && clip->audio);

    const DecodedVideo& video = *clip->video;
    ASSERT_FALSE(video.times_seconds.empty());
    const double rate = av_q2d(video.avg_frame_rate);
    EXPECT_NEAR(rate, c.rate, 0.01);
    EXPECT_LE(rate, 30.0 + 1e-9);
    const double frame = 1.0 / c.rate;
    const double picture_end = video.times_seconds.back() + frame;
    EXPECT_NEAR(video.times_seconds.front(), 0.0, 1e-3);
    EXPECT_NEAR(picture_end, c.seconds, frame + 1e-3);
    EXPECT_NEAR(double(video.times_seconds.size()), c.seconds * c.rate, 1.0);
    EXPECT_EQ(video.indexes.front(), 0);
    // The source's last picture is shown at the end.
    EXPECT_NEAR(video.indexes.back(), std::round(c.seconds * av_q2d(spec.frame_rate)) - 1, 1.0);

    const DecodedAudio& audio = *clip->audio;
    const double sound_end = audio.first_time_seconds + double(audio.first_channel.size()) / audio.sample_rate;
    EXPECT_NEAR(sound_end, picture_end, c.sound_end_tolerance);

    const std::optional<IndependentReading> other = ReadIndependently(output, &error);
    ASSERT_TRUE(other) << error;
    EXPECT_NEAR(other->duration_seconds, c.seconds, frame + c.sound_end_tolerance);
    EXPECT_EQ(other->video_format, "AVC");
    EXPECT_EQ(other->width, 320);
    EXPECT_EQ(other->height, 240);
    EXPECT_NEAR(other->frame_rate, c.rate, 0.01);
    EXPECT_EQ(other->chroma_subsampling, "4:2:0");
    EXPECT_EQ(other->bit_depth, 8);
    EXPECT_EQ(other->rotation_degrees, 0);
    EXPECT_EQ(other->audio_format, "AAC");
}

INSTANTIATE_TEST_SUITE_P(Sources, WholeSourceThroughTheBatchCommand, ::testing::ValuesIn(road_cases),
                         [](const ::testing::TestParamInfo<RoadCase>& info) { return info.param.name; });

} // namespace
