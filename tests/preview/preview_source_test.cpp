// The sound a play hears, read straight from the preview's source: the played range only, in the output's
// format, with silence before sound that starts late.
#include "preview/preview_source.h"

#include "preview_clips.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>

namespace {

struct SoundCase {
    const char* container;
    double audio_start_seconds;
};

void PrintTo(const SoundCase& c, std::ostream* out) {
    *out << c.container << ", sound from " << c.audio_start_seconds << " s";
}

// Rising zero crossings per second of one channel of interleaved samples, from frame `first` on; a little
// hysteresis keeps coding noise near zero from counting.
double ToneHz(const std::vector<int16_t>& samples, int channels, int rate, size_t first) {
    const int hysteresis = 300;
    int crossings = 0;
    size_t first_crossing = 0, last_crossing = 0;
    bool below = false;
    for (size_t frame = first; frame < samples.size() / channels; ++frame) {
        const int sample = samples[frame * channels];
        if (below && sample > hysteresis) {
            below = false;
            if (crossings++ == 0) first_crossing = frame;
            last_crossing = frame;
        } else if (!below && sample < -hysteresis) {
            below = true;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * double(rate) / double(last_crossing - first_crossing);
}

class PreviewSound : public testing::TestWithParam<SoundCase> {};

TEST_P(PreviewSound, IsTheToneOfThePlayedRange) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.container = GetParam().container;
    spec.duration_seconds = 3.0;
    spec.audio_start_seconds = GetParam().audio_start_seconds;
    const QString path = clips.Make(std::string("sound.") + spec.container, spec);

    PreviewSource source;
    std::string error;
    ASSERT_TRUE(source.Open(path.toStdString(), &error)) << error;
    ASSERT_TRUE(source.HasAudio());
    const int rate = 48000, channels = 2;
    const double from = 0.4, to = 1.9;
    ASSERT_TRUE(source.StartAudio(from, to, rate, channels));
    const AVFrame* first = source.PictureAt(from);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mediagen::read_frame_index(first->data[0], first->linesize[0], first->width, first->height),
              10);

    std::vector<int16_t> samples;
    while (source.ReadAudio(&samples)) {
        // Pictures read in between, as a play does, take nothing away from the sound.
        source.NextPicture();
    }
    ASSERT_EQ(samples.size() % channels, 0u);
    const double heard_seconds = double(samples.size() / channels) / rate;
    EXPECT_NEAR(heard_seconds, to - from, 0.05);

    // Silence until the sound starts, then the tone.
    const double late_seconds = std::max(0.0, GetParam().audio_start_seconds - from);
    const size_t silent_frames = size_t(late_seconds * rate);
    if (silent_frames > 0) {
        const size_t quiet_end = size_t(std::max(0.0, late_seconds - 0.05) * rate);
        for (size_t frame = 0; frame < quiet_end; ++frame)
            ASSERT_LT(std::abs(samples[frame * channels]), 200) << "at frame " << frame;
    }
    EXPECT_NEAR(ToneHz(samples, channels, rate, silent_frames + rate / 20), mediagen::tone_hz, 4.0);
}

INSTANTIATE_TEST_SUITE_P(Containers, PreviewSound,
                         testing::Values(SoundCase{"avi", 0}, SoundCase{"mp4", 0}, SoundCase{"wmv", 0},
                                         SoundCase{"mp4", 0.9}),
                         [](const testing::TestParamInfo<SoundCase>& info) {
                             return std::string(info.param.container) +
                                    (info.param.audio_start_seconds > 0 ? "_late_sound" : "");
                         });

// Sound that starts long after the play's start is not played, rather than preceded by a long silence.
TEST(PreviewSound, SoundStartingFarLaterIsLeftOut) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = 1.0;
    spec.audio_start_seconds = 20.0;
    const QString path = clips.Make("far.mp4", spec);
    PreviewSource source;
    std::string error;
    ASSERT_TRUE(source.Open(path.toStdString(), &error)) << error;
    ASSERT_TRUE(source.StartAudio(0, 30, 44100, 1));
    ASSERT_NE(source.PictureAt(0), nullptr);
    std::vector<int16_t> samples;
    while (source.ReadAudio(&samples)) {
    }
    EXPECT_TRUE(samples.empty());
}

} // namespace

namespace {

// The sum of a picture's luma, to tell two pictures apart.
long long LumaSum(const AVFrame* picture) {
    long long sum = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x)
            sum += picture->data[0][y * picture->linesize[0] + x];
    return sum;
}

// A rested source lets its decoder go and shows the same pictures as before once asked again.
TEST(PreviewSourceRest, TheSamePictureComesBackAfterARest) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = 3;
    spec.pixel_format = "yuv420p10le";
    const QString path = clips.Make("deep.mp4", spec);
    PreviewSource source;
    std::string error;
    ASSERT_TRUE(source.Open(path.toStdString(), &error)) << error;
    for (const double seconds : {1.0, 2.2, 0.0}) {
        SCOPED_TRACE(seconds);
        const AVFrame* before = source.PictureAt(seconds);
        ASSERT_NE(before, nullptr);
        const int64_t pts = before->pts;
        const long long sum = LumaSum(before);
        source.Rest();
        const AVFrame* after = source.PictureAt(seconds);
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->pts, pts);
        EXPECT_EQ(LumaSum(after), sum);
        // And the walk on from there.
        ASSERT_NE(source.NextPicture(), nullptr);
    }
}

} // namespace
