// Sources written the way other producers write them (composition offsets, streams starting apart or
// absurdly far from each other, audio stamped by its byte position, ...) converted with each of the host's
// codec sets: the output lasts as long as the source presents, picture and sound end together as in the
// source, the sound has no gap, and a trim starts at the asked picture.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace transcode_test;

struct CodecSet {
    const char* name;
    std::vector<std::string> options;
    const char* extension;
};

const CodecSet codec_sets[] = {
    {"x264_aac",
     {"-coder", "0", "-vcodec", "libx264", "-acodec", "libfaac", "-ac", "2", "-ar", "44100", "-f", "mp4"},
     "mp4"},
    {"xvid_aac", {"-vcodec", "libxvid", "-acodec", "libfaac", "-ac", "2", "-ar", "44100", "-f", "mp4"}, "mp4"},
    {"wmv2_wma", {"-vcodec", "wmv2", "-acodec", "wmav2", "-ac", "2", "-ar", "44100", "-f", "asf"}, "wmv"},
};

struct Quirk {
    const char* name;
    std::function<void(mediagen::ClipSpec&)> make; // the quirk, on a 3 s 25 fps 160x120 clip
    // Where the output's picture and sound end (seconds on the output's time line).
    double video_end, audio_end;
};

// The picture starts where the source presents it: a late picture is led in by its first picture.
const Quirk quirks[] = {
    {"composition_offset_flv", [](mediagen::ClipSpec& s) {
         s.container = "flv-h264";
         s.composition_offset_seconds = 0.5;
     }, 3.5, 3.0},
    {"composition_offset_mp4", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.composition_offset_seconds = 2.0;
     }, 5.0, 3.0},
    {"late_video_mp4", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.video_start_seconds = 1.0;
     }, 4.0, 3.0},
    {"far_video_asf", [](mediagen::ClipSpec& s) {
         s.container = "wmv";
         s.video_start_seconds = 3600000;
     }, 3.0, 3.0},
    {"far_audio_flv", [](mediagen::ClipSpec& s) {
         s.container = "flv";
         s.audio_start_seconds = 40000;
     }, 3.0, 3.0},
    {"byte_stamped_mp3_avi", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.byte_based_audio = true;
     }, 3.0, 3.0},
    {"hours_in_ts", [](mediagen::ClipSpec& s) {
         s.container = "ts";
         s.start_time_seconds = 36000;
     }, 3.0, 3.0},
    {"across_the_wrap_mpg", [](mediagen::ClipSpec& s) {
         s.container = "mpg";
         s.start_time_seconds = 95443.0; // the 33-bit clock wraps at 95443.7 s
     }, 3.0, 3.0},
    {"multi_bitrate_asf", [](mediagen::ClipSpec& s) {
         s.container = "asf";
         s.multi_bitrate_video = true;
     }, 3.0, 3.0},
    {"edit_list_b_frames_mp4", [](mediagen::ClipSpec& s) {
         s.container = "mp4";
         s.b_frames = true;
         s.hidden_lead_in_seconds = 2.0;
     }, 3.0, 3.0},
    {"edit_list_coarse_3gp", [](mediagen::ClipSpec& s) {
         s.container = "3gp";
         s.b_frames = true;
         s.hidden_lead_in_seconds = 2.0;
         s.movie_timescale = 1;
     }, 3.0, 3.0},
    {"no_index_avi", [](mediagen::ClipSpec& s) {
         s.container = "avi";
         s.no_index = true;
         s.byte_based_audio = true;
     }, 3.0, 3.0},
    {"stray_pts_vob", [](mediagen::ClipSpec& s) {
         s.container = "vob";
         s.composition_offset_seconds = 0.08;
         s.stray_pts_seconds = 20;
     }, 3.08, 3.0},
    {"stray_dts_mpg", [](mediagen::ClipSpec& s) {
         s.container = "mpg";
         s.stray_dts_seconds = -11929;
     }, 3.0, 3.0},
};

struct Case {
    const Quirk* quirk;
    const CodecSet* set;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.quirk->name << " with " << c.set->name;
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const Quirk& q : quirks)
        for (const CodecSet& set : codec_sets)
            cases.push_back({&q, &set});
    return cases;
}

// The sound's frames follow each other without a hole, and their samples fill the time they span.
void expect_continuous_sound(const StreamReport& a) {
    ASSERT_GE(a.audio_rms.size(), 2u);
    std::vector<double> steps;
    for (size_t i = 1; i < a.audio_rms.size(); ++i)
        steps.push_back(a.audio_rms[i].first - a.audio_rms[i - 1].first);
    std::vector<double> sorted = steps;
    std::sort(sorted.begin(), sorted.end());
    const double typical = sorted[sorted.size() / 2];
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_LE(steps[i], typical * 1.5 + 1e-6) << "hole after " << a.audio_rms[i].first << " s";
    EXPECT_NEAR(double(a.samples) / a.sample_rate, a.end - a.start, 0.050); // up to a padded last frame
}

mediagen::ClipSpec quirky_clip(const Quirk& quirk) {
    mediagen::ClipSpec spec = small_clip(3.0);
    quirk.make(spec);
    return spec;
}

class QuirkyConversion : public ::testing::TestWithParam<Case> {};

TEST_P(QuirkyConversion, LastsAsTheSourcePresentsWithSoundAndPictureTogether) {
    const Case& c = GetParam();
    TempFolder folder;
    const std::string source = folder.source(quirky_clip(*c.quirk));
    const std::string output = folder.path(std::string("out.") + c.set->extension);
    std::string printed;
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-s", "160x120", "-r", "25", "-b", "300k"}, c.set->options,
                                 {output}}),
                         &printed),
              0)
        << printed;

    // Some sources' sound runs a frame past their picture (a WMA encoder's last frame): so does the output's.
    const FileReport in = inspect(source);
    ASSERT_TRUE(in.audio());
    const double own_overhang = std::max(0.0, in.audio()->end - in.audio()->start - 3.0);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    const StreamReport* a = out.audio();
    // ASF shifts every stream by the audio encoder's priming.
    EXPECT_LT(v->start, 0.07);
    EXPECT_NEAR(v->end - v->start, c.quirk->video_end, 0.04 + 1e-6);
    EXPECT_NEAR(a->end - v->start, c.quirk->audio_end + own_overhang, 0.050);
    EXPECT_NO_FATAL_FAILURE(expect_continuous_sound(*a));
    ASSERT_FALSE(v->frame_indices.empty());
    EXPECT_EQ(v->frame_indices.back(), 74); // the source's last picture ends the output
}

INSTANTIATE_TEST_SUITE_P(Quirks, QuirkyConversion, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.quirk->name) + "_" + info.param.set->name;
                         });

class QuirkyTrim : public ::testing::TestWithParam<const Quirk*> {};

// -ss 1 -t 1.5: the picture the source presents at 1 s comes first, and no stream passes the trim's end.
TEST_P(QuirkyTrim, StartsAtTheAskedPictureAndEndsWithTheTrim) {
    const Quirk& quirk = *GetParam();
    TempFolder folder;
    const mediagen::ClipSpec spec = quirky_clip(quirk);
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-ss", "1", "-t", "1.5", "-r", "25"}, codec_sets[0].options,
                                 {output}})),
              0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    const StreamReport* a = out.audio();
    // The source's pictures start at video_end - 3 on its time line.
    const double picture_start = quirk.video_end - 3.0;
    const int first = std::max(0, int(std::lround((1.0 - picture_start) * 25)));
    ASSERT_FALSE(v->frame_indices.empty());
    EXPECT_EQ(v->frame_indices.front(), first);
    EXPECT_NEAR(v->end, 1.5, 0.04 + 1e-6);
    EXPECT_LE(a->end, 1.5 + 0.030);
    EXPECT_NEAR(a->end, std::min(1.5, quirk.audio_end - 1.0), 0.050);
}

INSTANTIATE_TEST_SUITE_P(Quirks, QuirkyTrim,
                         ::testing::Values(&quirks[0], &quirks[2], &quirks[3], &quirks[5], &quirks[6],
                                           &quirks[8], &quirks[9], &quirks[11], &quirks[13]),
                         [](const ::testing::TestParamInfo<const Quirk*>& info) { return info.param->name; });

} // namespace

namespace {

// A video stream mapped from a copy that holds no picture (a multi-bit-rate file's empty stream) gives a
// file without a picture: the run fails and says which stream got nothing, instead of finishing.
TEST(EmptyMappedStream, FailsTheRun) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(2.0);
    spec.container = "asf";
    spec.multi_bitrate_video = true; // stream 0 holds no picture, stream 1 every picture, stream 3 the sound
    const std::string source = folder.source(spec);
    std::string printed;
    EXPECT_EQ(run_engine(joined({{"-y", "-i", source, "-map", "0:0", "-map", "0:3"}, codec_sets[2].options,
                                 {folder.path("empty.wmv")}}),
                         &printed),
              1);
    EXPECT_NE(printed.find("Output stream #0.0 (video) received nothing from its input"), std::string::npos)
        << printed;
    EXPECT_EQ(run_engine(joined({{"-y", "-i", source, "-map", "0:1", "-map", "0:3"}, codec_sets[2].options,
                                 {folder.path("full.wmv")}})),
              0);
}

} // namespace
