// Picture side of the transcode: crop, pad and scale geometry with the pad colour, the H.264 profile the
// host's settings ask for, the video bit rate, and the disc and camcorder presets.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace transcode_test;

struct GeometryCase {
    const char* name;
    std::vector<std::string> options;
    int width, height;
    int corner_y, corner_u, corner_v; // colour of the top-left pixel; -1: picture content, not checked
    bool index_readable;              // the picture is whole (scaled at most), so its index can be read
};

void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.name;
}

class Geometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(Geometry, GivesTheAskedSizeAndPadColour) {
    const GeometryCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 1.0;
    spec.audio = false;
    const std::string source = folder.source(spec); // 320x240
    const std::string output = folder.path("out.mp4");
    // The case's geometry options go after the input and before the encoder settings, so every
    // case shares the same libx264, 3000k, MP4 output.
    const std::vector<std::string> arguments =
        joined({{"-y", "-i", source}, c.options, {"-vcodec", "libx264", "-b", "3000k", "-f", "mp4", output}});
    ASSERT_EQ(run_engine(arguments), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    ASSERT_TRUE(out.video());
    EXPECT_EQ(out.video()->width, c.width);
    EXPECT_EQ(out.video()->height, c.height);
    // A 1 s source gives 25 pictures in every case, so this count catches a dropped or duplicated
    // picture whatever the geometry.
    EXPECT_EQ(out.video()->frames, 25);
    // Each channel of the top-left pixel may differ by up to 4 levels, which allows for encoder
    // loss. Cases where that pixel shows picture content carry -1 and skip the check. In
    // pad_without_scaler the pixel lies in the top pad, so it is expected at 16, 128, 128.
    if (c.corner_y >= 0) {
        // The report must give exactly three corner values (Y, U, V) before they are indexed.
        ASSERT_EQ(out.video()->first_picture_corners.size(), 3u);
        EXPECT_NEAR(out.video()->first_picture_corners[0], c.corner_y, 4);
        EXPECT_NEAR(out.video()->first_picture_corners[1], c.corner_u, 4);
        EXPECT_NEAR(out.video()->first_picture_corners[2], c.corner_v, 4);
    }
    // The index is checked only when the picture is whole or only scaled. The last of the 25
    // pictures must then carry index 24, counting from 0.
    if (c.index_readable) {
        EXPECT_EQ(out.video()->frame_indices.back(), 24);
    }
}

// The expected sizes follow from the 320x240 source. Cropping 16 rows top and bottom gives
// 320x208. Padding 20 rows each way gives 320x280. Scaling to 320x180 and padding 30 rows each way
// gives 320x240. Padding 16 columns each side gives 352x240. Each case name becomes the test name,
// so it uses underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, Geometry,
    ::testing::Values(
        GeometryCase{"scale", {"-s", "176X144"}, 176, 144, -1, -1, -1, true},
        GeometryCase{
            "crop_without_scaler", {"-croptop", "16", "-cropbottom", "16"}, 320, 208, -1, -1, -1, false},
        GeometryCase{"crop_and_scale",
                     {"-cropleft", "32", "-cropright", "32", "-s", "160X120"},
                     160,
                     120,
                     -1,
                     -1,
                     -1,
                     false},
        GeometryCase{
            "pad_without_scaler", {"-padtop", "20", "-padbottom", "20"}, 320, 280, 16, 128, 128, false},
        GeometryCase{"scale_into_pad",
                     {"-s", "320X180", "-padtop", "30", "-padbottom", "30"},
                     320,
                     240,
                     16,
                     128,
                     128,
                     false},
        GeometryCase{"pad_colour",
                     {"-padleft", "16", "-padright", "16", "-padcolor", "FF0000"},
                     352,
                     240,
                     76,
                     85,
                     255,
                     false},
        GeometryCase{"deinterlace", {"-deinterlace", "-s", "176X144"}, 176, 144, -1, -1, -1, true}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return info.param.name; });

// The host's H.264 setting (libx264 with coder 0 and level 30) must give a stream the Zune plays:
// Constrained Baseline (profile_idc 66 with constraint_set1) at the asked level.
TEST(H264Profile, CoderZeroGivesConstrainedBaseline) {
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 1.0;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    // Coder 0, level 30 and 320x240 are the settings the test expects to come out as Constrained
    // Baseline at level 3.0.
    ASSERT_EQ(run_engine({"-y", "-i", source, "-level", "30", "-coder", "0", "-vcodec", "libx264", "-s",
                          "320X240", "-b", "768k", "-acodec", "libfaac", "-f", "mp4", output}),
              0);
    const FileReport out = inspect(output);
    ASSERT_TRUE(out.video());
    const std::vector<uint8_t>& avcc = out.video()->extradata;
    // The avcC record is read at bytes 1 to 3, so it must hold at least four bytes.
    ASSERT_GE(avcc.size(), 4u);
    EXPECT_EQ(avcc[1], 66);               // profile_idc: Baseline
    EXPECT_TRUE(avcc[2] & 0x40);          // constraint_set1: Constrained Baseline
    EXPECT_EQ(avcc[3], 30);               // level 3.0
    EXPECT_EQ(out.video()->profile, 578); // the libraries' name for Constrained Baseline
}

TEST(BitRate, H264At768kLandsWithinTenPercent) {
    TempFolder folder;
    mediagen::ClipSpec spec;
    // A 10 s clip gives rate control time to settle, so the average is checked within 10%, that is
    // 768 ± 76.8 kbps.
    spec.duration_seconds = 10.0;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine({"-y",      "-i",  source,    "-level", "30",  "-coder", "0",    "-vcodec",
                          "libx264", "-s",  "320X240", "-r",     "25",  "-b",     "768k", "-acodec",
                          "libfaac", "-ab", "128k",    "-f",     "mp4", output}),
              0);
    const FileReport out = inspect(output);
    ASSERT_TRUE(out.video());
    const double seconds = out.video()->end - out.video()->start;
    // The span must be 10 s within 50 ms before it is used as the divisor below. A wrong span
    // would skew the measured rate.
    EXPECT_NEAR(seconds, 10.0, 0.05);
    // Stream bytes times 8, divided by seconds and by 1000, give kbit/s. For example, 960000 bytes
    // over 10 s give 768.
    const double kbps = double(out.video()->bytes) * 8 / seconds / 1000;
    EXPECT_NEAR(kbps, 768, 76.8);
}

// For one -target preset, the container, codecs, picture size, frame rate and audio sample rate
// the output must have.
struct PresetCase {
    const char* target;
    const char* format;
    const char* video_codec;
    const char* audio_codec;
    int width, height;
    double fps;
    int sample_rate;
};

// Prints only the target name, so failure messages show the preset rather than raw bytes.
void PrintTo(const PresetCase& c, std::ostream* out) {
    *out << c.target;
}

class TargetPreset : public ::testing::TestWithParam<PresetCase> {};

TEST_P(TargetPreset, ConvertsIntoTheDiscOrCamcorderFormat) {
    const PresetCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 1.0;
    spec.sample_rate = 44100; // resampled for the DVD and DV presets
    const std::string source = folder.source(spec);
    // Every preset writes to a .mpg name, and the format is still checked per preset (dv for
    // ntsc-dv). The container therefore comes from -target.
    const std::string output = folder.path("out.mpg");
    ASSERT_EQ(run_engine({"-y", "-i", source, "-target", c.target, output}), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    EXPECT_EQ(out.format, c.format);
    const StreamReport* v = out.video();
    const StreamReport* a = out.audio();
    EXPECT_EQ(v->codec, c.video_codec);
    EXPECT_EQ(a->codec, c.audio_codec);
    EXPECT_EQ(v->width, c.width);
    EXPECT_EQ(v->height, c.height);
    EXPECT_NEAR(av_q2d(v->frame_rate), c.fps, 0.01);
    EXPECT_EQ(a->sample_rate, c.sample_rate);
    // The picture may be off by at most one frame, which is 0.04 s at 25 fps or about 0.0334 s at
    // 29.97 fps.
    EXPECT_NEAR(v->end - v->start, 1.0, 1.0 / c.fps + 1e-6);
    const FileReport in = inspect(source);
    // The gap between the sound's end and the picture's end must match the source's within 50 ms,
    // so the preset's resampling and frame-rate change keep them together.
    EXPECT_NEAR(a->end - v->end, in.audio()->end - in.video()->end, 0.050);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TargetPreset,
    ::testing::Values(PresetCase{"pal-vcd", "mpeg", "mpeg1video", "mp2", 352, 288, 25.0, 44100},
                      PresetCase{"ntsc-svcd", "mpeg", "mpeg2video", "mp2", 480, 480, 29.97, 44100},
                      PresetCase{"pal-dvd", "mpeg", "mpeg2video", "ac3", 720, 576, 25.0, 48000},
                      PresetCase{"ntsc-dv", "dv", "dvvideo", "pcm_s16le", 720, 480, 29.97, 48000}),
    [](const ::testing::TestParamInfo<PresetCase>& info) {
        // Test names cannot hold '-', so a name such as "pal-vcd" becomes "pal_vcd".
        std::string name = info.param.target;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

} // namespace

namespace {

// Bitstream filter chains run on every packet of their stream, re-encoded or copied, and the stream takes
// the parameters the chain gives.
TEST(BitstreamFilters, ChainsRunOnEncodedAndCopiedStreams) {
    TempFolder folder;
    const std::string source = folder.source(small_clip(1.0));
    const std::string encoded = folder.path("encoded.ts");
    // Two video filters run in order on the re-encoded H.264 stream, and one runs on the MP2
    // audio. Writing an MPEG-TS file from this chain must still give 25 clean pictures.
    ASSERT_EQ(run_engine({"-y", "-i", source, "-vbsf", "dump_extra", "-vbsf", "null", "-vcodec", "libx264",
                          "-absf", "null", "-acodec", "mp2", "-f", "mpegts", encoded}),
              0);
    const FileReport out = inspect(encoded);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    EXPECT_EQ(out.video()->frames, 25);

    const std::string copied = folder.path("copied.avi");
    // A filter also runs when the stream is copied. The copy must keep the source's mpeg4 codec
    // and all 25 pictures.
    ASSERT_EQ(run_engine({"-y", "-i", source, "-vbsf", "null", "-vcodec", "copy", "-acodec", "copy", "-f",
                          "avi", copied}),
              0);
    const FileReport copy = inspect(copied);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(copy));
    EXPECT_EQ(copy.video()->codec, "mpeg4");
    EXPECT_EQ(copy.video()->frames, 25);
    // A first index of 0 shows that no leading picture was lost while filtering the copied stream.
    EXPECT_EQ(copy.video()->frame_indices.front(), 0);
}

} // namespace

namespace {

// Pass 1 writes the encoder's statistics to "<passlogfile>-<stream>.log"; pass 2 reads them back and hits
// the bit rate.
TEST(TwoPass, SecondPassReadsTheFirstPassLog) {
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 2.0;
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string log = folder.path("stats");
    // The passes run in order and share one log prefix, because pass 2 reads what pass 1 wrote.
    // Each pass writes its own AVI.
    for (const char* pass : {"1", "2"}) {
        ASSERT_EQ(run_engine({"-y", "-i", source, "-pass", pass, "-passlogfile", log, "-vcodec", "mpeg4",
                              "-b", "400k", "-f", "avi", folder.path(std::string("pass") + pass + ".avi")}),
                  0);
        if (std::string(pass) == "1") {
            // With one video stream, pass 1 writes the log for stream 0 as "stats-0.log". More
            // than 100 bytes shows that statistics were actually written.
            ASSERT_TRUE(std::filesystem::exists(log + "-0.log"));
            EXPECT_GT(std::filesystem::file_size(log + "-0.log"), 100u);
        }
    }
    const FileReport out = inspect(folder.path("pass2.avi"));
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    ASSERT_TRUE(out.video());
    // Two seconds at 25 fps give 50 pictures in the second pass's output.
    EXPECT_EQ(out.video()->frames, 50);
    // (Rate control over two seconds is coarse; the second pass only opens with the first pass's text.)
    EXPECT_NEAR(double(out.video()->bytes) * 8 / 2.0 / 1000, 400, 100);
}

} // namespace
