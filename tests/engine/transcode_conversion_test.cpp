// Every generated source container converted with each of the host's codec sets: the output must open,
// decode cleanly and carry the asked size, rate, codecs and audio layout, with the source's duration and
// picture and sound ending together.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace transcode_test;

struct CodecSet {
    const char* name;
    const char* vcodec;
    const char* acodec;
    const char* format;
    const char* extension;
    const char* video_codec; // as the libraries name the stream's codec
    const char* audio_codec;
};

const CodecSet codec_sets[] = {
    {"x264_aac", "libx264", "libfaac", "mp4", "mp4", "h264", "aac"},
    {"xvid_aac", "libxvid", "libfaac", "mp4", "mp4", "mpeg4", "aac"},
    {"wmv2_wma", "wmv2", "wmav2", "asf", "wmv", "wmv2", "wmav2"},
};

const char* const containers[] = {"avi", "divx", "xvid", "mpg", "dat", "vob", "wmv",
                                  "asf", "flv",  "swf",  "mov", "mp4", "rm"};

struct Case {
    const char* container;
    const CodecSet* set;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.container << " with " << c.set->name;
}

std::vector<Case> all_cases() {
    std::vector<Case> cases;
    for (const char* c : containers)
        for (const CodecSet& set : codec_sets)
            cases.push_back({c, &set});
    return cases;
}

class ContainerConversion : public ::testing::TestWithParam<Case> {};

TEST_P(ContainerConversion, GivesTheAskedStreamsWithTheSourceDuration) {
    const Case& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = c.container;
    spec.duration_seconds = 1.6;
    const std::string source = folder.source(spec);
    const std::string output = folder.path(std::string("out.") + c.set->extension);

    ASSERT_EQ(run_engine({"-y",      "-i",  source, "-coder", "0",     "-vcodec", c.set->vcodec, "-s",
                          "176X144", "-r",  "25",   "-b",     "400k",  "-acodec", c.set->acodec, "-ac",
                          "2",       "-ab", "96k",  "-ar",    "44100", "-f",      c.set->format, output}),
              0);

    const FileReport in = inspect(source);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    const StreamReport* v = out.video();
    const StreamReport* a = out.audio();
    EXPECT_EQ(v->codec, c.set->video_codec);
    EXPECT_EQ(a->codec, c.set->audio_codec);
    EXPECT_EQ(v->width, 176);
    EXPECT_EQ(v->height, 144);
    EXPECT_NEAR(av_q2d(v->frame_rate), 25.0, 0.01);
    EXPECT_EQ(a->sample_rate, 44100);
    EXPECT_EQ(a->channels, 2);

    const double frame = 1.0 / 25;
    ASSERT_TRUE(in.video());
    EXPECT_NEAR(v->end - v->start, in.video()->end - in.video()->start, frame + 1e-6);
    EXPECT_LT(v->start, 0.05); // ASF shifts every stream by the audio encoder's priming
    // Picture and sound end together as in the source (some generated sources end their sound a frame
    // of audio late).
    ASSERT_TRUE(in.audio());
    EXPECT_NEAR(a->end - v->end, in.audio()->end - in.video()->end, 0.050);
    EXPECT_NEAR(a->end, v->end, std::fabs(in.audio()->end - in.video()->end) + 0.050);
}

INSTANTIATE_TEST_SUITE_P(AllSources, ContainerConversion, ::testing::ValuesIn(all_cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.container) + "_" + info.param.set->name;
                         });

} // namespace
