// Whole engine runs on generated media: the host's H.264 vector end to end, and runs that fail at each stage
// of setting up (each must fail cleanly, leave existing files alone and leak nothing).
#include "media_fixture.h"

#include <fstream>

using engine_test::avi_clip;
using engine_test::NullStdin;
using engine_test::run_engine;
using engine_test::TempDir;

namespace {

std::vector<std::string> h264_vector(const std::string& source, const std::string& output) {
    // The host's H.264 profile as the engine receives it. "-ss" and "-t" come after "-i", and the
    // capital X in "320X240" and the rate "29.970000" are passed as written.
    return {"-y",       "-i",        source,    "-ss",  "0.2",     "-t",      "0.6",      "-title",
            "T",        "-bitexact", "-level",  "30",   "-coder",  "0",       "-bufsize", "2000k",
            "-maxrate", "2500k",     "-g",      "150",  "-vcodec", "libx264", "-s",       "320X240",
            "-r",       "29.970000", "-b",      "768k", "-bt",     "100k",    "-aspect",  "4:3",
            "-acodec",  "libfaac",   "-vol",    "256",  "-ac",     "2",       "-ab",      "128.000000k",
            "-ar",      "44100",     "-author", "A",    "-album",  "B",       "-comment", "C",
            "-year",    "2008",      "-track",  "3",    "-f",      "mp4",     output};
}

TEST(EngineRuns, HostH264VectorWritesAConstrainedBaselineMp4) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    TempDir dir;
    const std::string output = dir.file("out.mp4");
    std::string errors;
    ASSERT_EQ(run_engine(h264_vector(source, output), &errors), 0) << errors;
    // Every option in the host's vector must be known, so no "unrecognized" message may appear
    // anywhere.
    EXPECT_EQ(errors.find("unrecognized"), std::string::npos);

    AVFormatContext* raw = nullptr;
    ASSERT_EQ(avformat_open_input(&raw, output.c_str(), nullptr, nullptr), 0);
    InputContextPtr written(raw);
    ASSERT_GE(avformat_find_stream_info(written.get(), nullptr), 0);
    ASSERT_EQ(written->nb_streams, 2u);
    // The checks below expect video at stream index 0 and audio at index 1.
    const AVCodecParameters* video = written->streams[0]->codecpar;
    const AVCodecParameters* audio = written->streams[1]->codecpar;
    EXPECT_EQ(video->codec_id, AV_CODEC_ID_H264);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    EXPECT_EQ(video->profile, FF_PROFILE_H264_CONSTRAINED_BASELINE);
    EXPECT_EQ(video->level, 30);
    // avcC: version, profile_idc, constraint flags, level_idc.
    ASSERT_GE(video->extradata_size, 4);
    // In the H.264 standard, profile_idc 66 is Baseline, and bit 0x40 of the constraint byte is
    // constraint_set1. Together they mark Constrained Baseline.
    EXPECT_EQ(video->extradata[1], 66);
    EXPECT_TRUE(video->extradata[2] & 0x40);
    EXPECT_EQ(audio->codec_id, AV_CODEC_ID_AAC);
    EXPECT_EQ(audio->profile, FF_PROFILE_AAC_LOW);
    EXPECT_EQ(audio->sample_rate, 44100);
    EXPECT_EQ(audio->ch_layout.nb_channels, 2);
    const AVDictionaryEntry* title = av_dict_get(written->metadata, "title", nullptr, 0);
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(title->value, "T");
    // "-year 2008" is written under the "date" key, not under "year".
    const AVDictionaryEntry* date = av_dict_get(written->metadata, "date", nullptr, 0);
    ASSERT_NE(date, nullptr);
    EXPECT_STREQ(date->value, "2008");
    // -t 0.6 after the input limits the output.
    EXPECT_LT(written->duration, 1000000);
}

TEST(EngineRuns, RunsFailingWhileSettingUpFailCleanly) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    TempDir dir;
    const std::string out = dir.file("out.mp4");
    struct Case {
        std::vector<std::string> arguments;
        std::string message; // printed somewhere in the run's messages
    };
    // Each case fails at a different setup step. For example, wmav2 is a real codec but an audio
    // one, so giving it to -vcodec is a type error rather than an unknown name.
    const std::vector<Case> cases = {
        {{"-y", "-i", dir.file("missing.avi"), out}, ": no such file or directory\n"},
        {{"-y", "-i", source, dir.file("no/such/folder/out.mp4")}, "Could not open '"},
        {{"-y", "-i", source, "-vcodec", "nosuchcodec", out}, "Unknown codec 'nosuchcodec'\n"},
        {{"-y", "-i", source, "-vcodec", "wmav2", out}, "Invalid codec type 'wmav2'\n"},
        {{"-y", "-i", source, "-nosuchoption", "1", out}, "unrecognized option '-nosuchoption'\n"},
        {{"-y", "-i", source, "-croptop", "-2", out}, "Incorrect top crop size\n"},
        {{"-y", "-i", source, "-intra_matrix", "1,2,3", out}, "Syntax error in matrix"},
        {{"-y", "-i", source, "-vbsf", "nosuchfilter", out}, "Unknown bitstream filter nosuchfilter\n"},
        {{"-y", "-i", source, "-target", "pal-foo", out}, "Unknown target: foo\n"},
        {{"-y", "-i", source, "-rc_override", "1,2", "-vcodec", "mpeg4", out}, "error parsing rc_override\n"},
    };
    for (const Case& c : cases) {
        std::string errors;
        EXPECT_EQ(run_engine(c.arguments, &errors), 1) << c.message;
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
        // All the cases share one output path, so a file left behind by any case would also fail
        // this check for every later case.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
}

TEST(EngineRuns, WmvFormatNameWritesAsf) {
    // The host's WMV profiles pass "-f wmv": a WMV file is an ASF file, taken without a word.
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    TempDir dir;
    const std::string out = dir.file("out.wmv");
    std::string errors;
    EXPECT_EQ(
        run_engine({"-y", "-i", source, "-t", "0.4", "-vcodec", "wmv2", "-acodec", "wmav2", "-f", "wmv", out},
                   &errors),
        0)
        << errors;
    EXPECT_EQ(errors.find("Unknown input or output format"), std::string::npos) << errors;
    MediaInfo info;
    // probe_media_file returns 1 on success. The file reads back as "asf" even though "-f wmv" was
    // asked for.
    ASSERT_EQ(probe_media_file(out, info), 1);
    EXPECT_EQ(info.format_name, "asf");
    EXPECT_EQ(info.has_video, 1);
    EXPECT_EQ(info.has_audio, 1);
}

TEST(EngineRuns, ExistingOutputIsKeptWithoutOverwritePermission) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    TempDir dir;
    const std::string out = dir.file("exists.mp4");
    std::ofstream(out) << "keep me";
    std::string errors;
    int result = 0;
    {
        // There is no -y, so the engine asks before overwriting. NullStdin gives no answer, and
        // the engine refuses and exits with 1. The scope puts standard input back straight after
        // the run.
        const NullStdin no_answer;
        result = run_engine({"-i", source, out}, &errors);
    }
    EXPECT_EQ(result, 1);
    EXPECT_NE(errors.find("Not overwriting - exiting\n"), std::string::npos);
    // 7 bytes is the length of "keep me", so the file was left untouched.
    EXPECT_EQ(std::filesystem::file_size(out), 7u);
}

} // namespace
