// Time-related behaviour of the transcode: trimming (with and without the seek to the start), frame-rate
// sync by duplicating and dropping pictures, audio drift correction, volume, sources with a start time or
// a single kind of stream, and a stop requested through the host's message pump.
#include "tests/engine/transcode_support.h"

#include "engine/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using namespace transcode_test;

const std::vector<std::string> h264_aac = {"-coder",  "0",   "-vcodec", "libx264", "-b",    "300k", "-acodec",
                                           "libfaac", "-ac", "2",       "-ar",     "44100", "-f",   "mp4"};

struct TrimCase {
    const char* container;
    double clip_seconds;
    const char* ss;
    const char* t;
    int first_index; // the source's picture at ss (30 pictures a second)
    double length;
};

void PrintTo(const TrimCase& c, std::ostream* out) {
    *out << c.container << " -ss " << c.ss << " -t " << c.t;
}

class Trim : public ::testing::TestWithParam<TrimCase> {};

// The output starts with the source's picture at the trim start and lasts the trim length, with sound
// over the same range; a start late in the source is reached by seeking and gives the same result.
TEST_P(Trim, StartsAtTheAskedPictureAndLastsTheAskedTime) {
    const TrimCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(c.clip_seconds);
    spec.container = c.container;
    spec.frame_rate = {30, 1};
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source, "-ss", c.ss, "-t", c.t}, h264_aac, {output}})), 0);

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    const StreamReport* a = out.audio();
    ASSERT_FALSE(v->frame_indices.empty());
    EXPECT_EQ(v->frame_indices.front(), c.first_index);
    EXPECT_NEAR(v->start, 0.0, 1e-6);
    EXPECT_NEAR(v->end - v->start, c.length, 1.0 / 30 + 1e-6);
    EXPECT_NEAR(a->end, v->end, 0.050);
    EXPECT_NEAR(a->start, v->start, 0.005); // the sound starts with the picture
}

INSTANTIATE_TEST_SUITE_P(Sources, Trim,
                         ::testing::Values(TrimCase{"avi", 4.0, "1.50", "2.00", 45, 2.0},
                                           TrimCase{"mpg", 4.0, "1.50", "2.00", 45, 2.0},
                                           TrimCase{"mp4", 8.0, "6.00", "1.50", 180, 1.5},
                                           TrimCase{"wmv", 8.0, "6.00", "1.50", 180, 1.5},
                                           TrimCase{"flv", 8.0, "6.00", "1.50", 180, 1.5},
                                           TrimCase{"vob", 8.0, "6.00", "1.50", 180, 1.5}),
                         [](const ::testing::TestParamInfo<TrimCase>& info) {
                             return std::string(info.param.container) + "_at_" +
                                    std::to_string(int(std::atof(info.param.ss)));
                         });

struct RateCase {
    const char* name;
    int source_fps;
    const char* rate;
    const char* vsync;
    int expected_frames;        // over the 2 s clip
    int min_repeat, max_repeat; // how often each source picture may appear
    int min_step, max_step;     // step between the source pictures of consecutive output pictures
};

void PrintTo(const RateCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameRateSync : public ::testing::TestWithParam<RateCase> {};

TEST_P(FrameRateSync, DuplicatesOrDropsPicturesAgainstTheInputClock) {
    const RateCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(2.0);
    spec.frame_rate = {c.source_fps, 1};
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine({"-y", "-i", source, "-r", c.rate, "-vsync", c.vsync, "-vcodec", "libx264", "-f",
                          "mp4", output}),
              0);

    const FileReport out = inspect(output);
    ASSERT_TRUE(out.video());
    const std::vector<int>& indices = out.video()->frame_indices;
    EXPECT_EQ(int(indices.size()), c.expected_frames);
    ASSERT_FALSE(indices.empty());
    EXPECT_EQ(indices.front(), 0);
    // Runs of one source picture: the first starts on the output clock and is not repeated, the last is
    // held to the end of its duration; every run between is checked.
    int repeat = 1;
    bool first_run = true;
    for (size_t i = 1; i < indices.size(); ++i) {
        const int step = indices[i] - indices[i - 1];
        if (step == 0) {
            ++repeat;
            continue;
        }
        if (!first_run) {
            EXPECT_GE(repeat, c.min_repeat) << "before output picture " << i;
            EXPECT_LE(repeat, c.max_repeat) << "before output picture " << i;
        }
        first_run = false;
        repeat = 1;
        EXPECT_GE(step, c.min_step) << "at output picture " << i;
        EXPECT_LE(step, c.max_step) << "at output picture " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, FrameRateSync,
                         ::testing::Values(
                             // 10 -> 25: every picture shown two or three times, none skipped.
                             RateCase{"dup_10_to_25", 10, "25", "1", 50, 2, 3, 1, 1},
                             // 30 -> 15: every other picture dropped, the output as long as its input.
                             RateCase{"drop_30_to_15", 30, "15", "1", 30, 1, 1, 2, 2},
                             // vsync 0: each input picture once, at its own time.
                             RateCase{"vsync0_10_to_25", 10, "25", "0", 20, 1, 1, 1, 1}),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

TEST(FrameRateSync, VsyncZeroKeepsTheInputTimes) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(1.0);
    spec.frame_rate = {10, 1};
    spec.audio = false;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(
                  {"-y", "-i", source, "-r", "25", "-vsync", "0", "-vcodec", "libx264", "-f", "mp4", output}),
              0);
    const FileReport out = inspect(output);
    ASSERT_TRUE(out.video());
    const std::vector<double>& times = out.video()->frame_times;
    ASSERT_EQ(times.size(), 10u);
    // Each picture at its input time, rounded to the output's 1/25 s.
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[0], 0.1 * double(i), 0.021);
}

struct AsyncCase {
    const char* name;
    const char* offset; // itsoffset of the audio input
    const char* async;
    double audio_start;  // where the output's sound starts
    double silent_until; // the output's sound is silent before this time
    double audio_length; // of the output's sound
};

void PrintTo(const AsyncCase& c, std::ostream* out) {
    *out << c.name;
}

class AudioSync : public ::testing::TestWithParam<AsyncCase> {};

// Sound that starts late (gap) or early (overlap) against the picture: with async it is padded with
// silence or cut at the start; without async its timestamps simply follow the input.
TEST_P(AudioSync, CorrectsGapsAndOverlapsAtTheStart) {
    const AsyncCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec picture = small_clip(2.0);
    picture.audio = false;
    mediagen::ClipSpec sound;
    sound.duration_seconds = 1.5;
    sound.video = false;
    const std::string video = folder.clip("video.avi", picture);
    const std::string audio = folder.clip("audio.avi", sound);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine({"-y",      "-i",   video, "-itsoffset", c.offset, "-i",      audio,     "-map",
                          "0:0",     "-map", "1:0", "-async",     c.async,  "-vcodec", "libx264", "-acodec",
                          "libfaac", "-ac",  "2",   "-ar",        "44100",  "-f",      "mp4",     output}),
              0);
    const FileReport in = inspect(audio);
    const FileReport out = inspect(output);
    const StreamReport* a = out.audio();
    ASSERT_TRUE(a && in.audio());
    EXPECT_EQ(out.decode_errors, 0);
    EXPECT_NEAR(a->start, c.audio_start, 0.030);
    EXPECT_NEAR(a->end - a->start, c.audio_length + (in.audio()->end - 1.5), 0.060);
    for (const auto& [time, rms] : a->audio_rms) {
        if (time + 0.03 < c.silent_until) {
            EXPECT_LT(rms, 0.01) << "at " << time;
        } else if (time > std::max(c.silent_until, c.audio_start) + 0.05 && time < a->end - 0.1) {
            EXPECT_GT(rms, 0.05) << "at " << time;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioSync,
                         ::testing::Values(AsyncCase{"gap_filled", "0.5", "1", 0.0, 0.5, 2.0},
                                           // async above 1 works through the resampler, even at equal rates
                                           AsyncCase{"gap_filled_stretching", "0.5", "100", 0.0, 0.5, 2.0},
                                           AsyncCase{"overlap_cut", "-0.5", "1", 0.0, 0.0, 1.0},
                                           AsyncCase{"gap_kept_without_async", "0.5", "0", 0.5, 0.0, 1.5}),
                         [](const ::testing::TestParamInfo<AsyncCase>& info) { return info.param.name; });

double mean_rms(const StreamReport& audio) {
    double sum = 0;
    int count = 0;
    for (const auto& [time, rms] : audio.audio_rms)
        if (time > 0.1 && time < audio.end - 0.1) {
            sum += rms;
            ++count;
        }
    return count ? sum / count : 0;
}

TEST(Volume, ScalesTheSamples) {
    TempFolder folder;
    mediagen::ClipSpec sound;
    sound.duration_seconds = 1.0;
    sound.video = false;
    const std::string source = folder.clip("audio.avi", sound);
    const double source_end = inspect(source).audio()->end;
    double level[3] = {};
    const char* volumes[3] = {"256", "128", "512"};
    for (int i = 0; i < 3; ++i) {
        const std::string output = folder.path(std::string("out") + volumes[i] + ".wav");
        ASSERT_EQ(
            run_engine({"-y", "-i", source, "-vol", volumes[i], "-acodec", "pcm_s16le", "-f", "wav", output}),
            0);
        const FileReport out = inspect(output);
        ASSERT_TRUE(out.audio());
        EXPECT_NEAR(out.audio()->end, source_end, 0.03);
        level[i] = mean_rms(*out.audio());
    }
    ASSERT_GT(level[0], 0.01);
    EXPECT_NEAR(level[1] / level[0], 0.5, 0.01);
    // Doubling clips at full scale: the level rises, at most twofold.
    EXPECT_GT(level[2] / level[0], 1.2);
    EXPECT_LE(level[2] / level[0], 2.01);
}

struct SourceCase {
    const char* name;
    const char* container;
    bool video, audio;
    int channels;
    double start;
};

void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

class SourceKinds : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceKinds, ConvertWithTheirOwnStreamsAndTimes) {
    const SourceCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(1.5);
    spec.container = c.container;
    spec.video = c.video;
    spec.audio = c.audio;
    spec.channels = c.channels;
    spec.sample_rate = 48000;
    spec.start_time_seconds = c.start;
    const std::string source = folder.source(spec);
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y", "-i", source}, h264_aac, {output}})), 0);

    const FileReport in = inspect(source);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean(out));
    EXPECT_EQ(out.streams.size(), size_t(c.video) + size_t(c.audio));
    if (c.video) {
        ASSERT_TRUE(out.video());
        EXPECT_NEAR(out.video()->start, 0.0, 1e-6);
        EXPECT_NEAR(out.video()->end, in.video()->end - in.video()->start, 0.041);
        EXPECT_EQ(out.video()->frame_indices.front(), 0);
    }
    if (c.audio) {
        ASSERT_TRUE(out.audio());
        EXPECT_EQ(out.audio()->channels, 2);
        EXPECT_EQ(out.audio()->sample_rate, 44100);
        EXPECT_NEAR(out.audio()->end, in.audio()->end - in.audio()->start, 0.030);
        EXPECT_GT(mean_rms(*out.audio()), 0.01);
    }
    if (c.video && c.audio) {
        EXPECT_NEAR(out.audio()->end, out.video()->end, 0.050);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, SourceKinds,
                         ::testing::Values(SourceCase{"ac3_5_1_to_stereo", "vob", true, true, 6, 0.0},
                                           SourceCase{"non_zero_start", "mp4", true, true, 2, 5.0},
                                           SourceCase{"non_zero_start_mpeg", "mpg", true, true, 2, 3.0},
                                           SourceCase{"video_only", "avi", true, false, 2, 0.0},
                                           SourceCase{"audio_only", "avi", false, true, 2, 0.0}),
                         [](const ::testing::TestParamInfo<SourceCase>& info) { return info.param.name; });

// A stop requested from the host's message pump ends the run with 255 and a complete file.
TEST(Stop, FromThePumpLeavesACompleteFile) {
    TempFolder folder;
    const std::string source = folder.source(small_clip(3.0));
    const std::string output = folder.path("out.mp4");
    int pumps = 0;
    set_message_pump(
        [](void* context) {
            if (++*static_cast<int*>(context) == 60) request_engine_stop();
        },
        &pumps);
    const int result = run_engine(joined({{"-y", "-i", source}, h264_aac, {output}}));
    set_message_pump(nullptr, nullptr);
    EXPECT_EQ(result, 255);
    EXPECT_EQ(pumps, 60); // the loop ended at the packet that asked for the stop

    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    EXPECT_GT(out.video()->frames, 5);
    EXPECT_LT(out.video()->end, 2.5);
    EXPECT_NEAR(out.audio()->end, out.video()->end, 0.1);
}

TEST(Stop, RequestedBeforeTheRunDoesNotStopIt) {
    TempFolder folder;
    const std::string source = folder.source(small_clip(1.0));
    request_engine_stop();
    EXPECT_EQ(run_engine(joined({{"-y", "-i", source}, h264_aac, {folder.path("out.mp4")}})), 0);
    EXPECT_NEAR(inspect(folder.path("out.mp4")).video()->end, 1.0, 0.041);
}

} // namespace

namespace {

// A stop at the very first packet is still a stop (255), and the file is still complete.
TEST(Stop, AtTheFirstPacketIsReportedAsAStop) {
    TempFolder folder;
    const std::string source = folder.source(small_clip(1.0));
    set_message_pump([](void*) { request_engine_stop(); }, nullptr);
    const int result = run_engine(joined({{"-y", "-i", source}, h264_aac, {folder.path("out.mp4")}}));
    set_message_pump(nullptr, nullptr);
    EXPECT_EQ(result, 255);
    const FileReport out = inspect(folder.path("out.mp4"));
    EXPECT_TRUE(out.opened);
    EXPECT_EQ(out.decode_errors, 0);
}

} // namespace
