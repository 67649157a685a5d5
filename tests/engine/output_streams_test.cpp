// Output files and streams made from the host's argument vectors: encoders, their settings, metadata, and
// every check of the output opener.
#include "media_fixture.h"

#include "engine/input/input_file.h"
#include "engine/options/option_handlers.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <fstream>

using namespace engine_test;

namespace {

// The vector the host builds for an H.264 profile, with the encoders and container swapped in.
std::vector<std::string> host_vector(const std::string& source, const std::string& output, const char* vcodec,
                                     const char* acodec, const char* format) {
    // This is the host's argument list. Output options follow -i, so -ss and -t limit the output.
    // -s has an upper-case X, -r and -ab carry decimal text, and the list includes the -title,
    // -author, -album, -comment, -year and -track metadata options.
    return {"-y",       "-i",        source,    "-ss",  "1",       "-t",   "2",        "-title",
            "T",        "-bitexact", "-level",  "30",   "-coder",  "0",    "-bufsize", "2000k",
            "-maxrate", "2500k",     "-g",      "150",  "-vcodec", vcodec, "-s",       "320X240",
            "-r",       "29.970000", "-b",      "768k", "-bt",     "100k", "-aspect",  "4:3",
            "-acodec",  acodec,      "-vol",    "256",  "-ac",     "2",    "-ab",      "128.000000k",
            "-ar",      "44100",     "-author", "A",    "-album",  "B",    "-comment", "C",
            "-year",    "2008",      "-track",  "3",    "-f",      format, output};
}

std::string metadata(const AVDictionary* dictionary, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(dictionary, key, nullptr, 0);
    return entry ? entry->value : "<none>";
}

int64_t private_int(const AVCodecContext* context, const char* name) {
    // The value starts at -12345 so a read that writes nothing can never pass as the expected 0.
    int64_t value = -12345;
    av_opt_get_int(context->priv_data, name, 0, &value);
    return value;
}

// profile_idc, constraint flags and level_idc of the first sequence parameter set in Annex B extradata.
struct SpsHeader {
    // -1 in every field means that no sequence parameter set was found.
    int profile = -1, constraints = -1, level = -1;
};
SpsHeader first_sps(const AVCodecContext* context) {
    const uint8_t* data = context->extradata;
    // The loop looks for a 00 00 01 start code whose next byte has NAL type 7 in its low five
    // bits. The three bytes after that header are profile, constraints and level. The bound i + 6
    // < size keeps every byte read in range, and null extradata skips the loop.
    for (int i = 0; data && i + 6 < context->extradata_size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (data[i + 3] & 0x1F) == 7)
            return {data[i + 4], data[i + 5], data[i + 6]};
    return {};
}

// The fixture gives each test its own TempDir and ParsedRun for the whole test.
class HostVector : public ::testing::Test {
  protected:
    TempDir dir;
    ParsedRun run;
};

TEST_F(HostVector, H264ProfileParsesAndEveryStreamCarriesItsSettings) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    const std::string errors =
        run.parse_capturing(host_vector(source, dir.file("out.mp4"), "libx264", "libfaac", "mp4"));
    // The 'unrecognized' check runs first, so an unknown option gets a pointed failure before the
    // full comparison with an empty string.
    EXPECT_EQ(errors.find("unrecognized"), std::string::npos) << errors;
    EXPECT_EQ(errors, "");
    ASSERT_EQ(engine.input_files.size(), 1u);
    ASSERT_EQ(engine.output_files.size(), 1u);
    const OutputFile& output = engine.output_files[0];
    EXPECT_EQ(output.file_opened, 1);
    ASSERT_EQ(output.streams.size(), 2u);

    // -ss and -t after the input do not seek it: they limit the output.
    EXPECT_EQ(engine.settings.ss, 1000000);
    // Times are in microseconds: -ss 1 is 1000000 and -t 2 is 2000000. The input keeps offset 0
    // because nothing was seeked.
    EXPECT_EQ(engine.settings.t, 2000000);
    EXPECT_EQ(engine.input_files[0].ts_offset, 0);

    const AVCodecContext* video = output.streams[0].encoder.get();
    ASSERT_NE(video->codec, nullptr);
    EXPECT_STREQ(video->codec->name, "libx264");
    EXPECT_EQ(video->codec_type, AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(video->width, 320);
    EXPECT_EQ(video->height, 240);
    // -r 29.970000 becomes the fraction 2997/100, and the time base is its inverse, 100/2997.
    EXPECT_EQ(av_cmp_q(video->time_base, AVRational{100, 2997}), 0);
    EXPECT_EQ(av_cmp_q(video->framerate, AVRational{2997, 100}), 0);
    EXPECT_EQ(video->bit_rate, 768000);
    EXPECT_EQ(video->bit_rate_tolerance, 100000);
    // The k suffix means thousands of bits: 2000k is 2000000 and 2500k is 2500000.
    EXPECT_EQ(video->rc_buffer_size, 2000000);
    EXPECT_EQ(video->rc_max_rate, 2500000);
    // 1500000 is three quarters of the 2000000 buffer.
    EXPECT_EQ(video->rc_initial_buffer_occupancy, 1500000);
    EXPECT_EQ(video->gop_size, 150);
    EXPECT_EQ(video->level, 30);
    EXPECT_EQ(video->max_b_frames, 0);
    EXPECT_EQ(video->pix_fmt, AV_PIX_FMT_YUV420P);
    // -aspect 4:3 on a 320x240 frame gives square pixels: 4/3 * 240/320 = 1/1.
    EXPECT_EQ(av_cmp_q(video->sample_aspect_ratio, AVRational{1, 1}), 0);
    EXPECT_TRUE(video->flags & AV_CODEC_FLAG_BITEXACT);
    EXPECT_TRUE(video->flags & AV_CODEC_FLAG_GLOBAL_HEADER); // MP4 keeps the parameter sets in the header
    EXPECT_EQ(video->thread_count, 0);                       // automatic without -threads
    // -coder 0 reaches x264's private option. The 8x8dct and weightp options are expected to be
    // off as well.
    EXPECT_EQ(private_int(video, "coder"), 0);
    EXPECT_EQ(private_int(video, "8x8dct"), 0);
    EXPECT_EQ(private_int(video, "weightp"), 0);

    const AVCodecContext* audio = output.streams[1].encoder.get();
    ASSERT_NE(audio->codec, nullptr);
    // -acodec libfaac ends up on the encoder named aac, because find_codec_id maps that name to
    // the AAC ID.
    EXPECT_STREQ(audio->codec->name, "aac");
    EXPECT_EQ(audio->bit_rate, 128000);
    EXPECT_EQ(audio->sample_rate, 44100);
    EXPECT_EQ(audio->ch_layout.nb_channels, 2);
    EXPECT_EQ(audio->sample_fmt, AV_SAMPLE_FMT_FLTP);
    EXPECT_EQ(av_cmp_q(audio->time_base, AVRational{1, 44100}), 0);
    EXPECT_TRUE(audio->flags & AV_CODEC_FLAG_BITEXACT);
    // The -vol value is kept in the engine settings, not on the audio encoder.
    EXPECT_EQ(engine.settings.vol, 256);

    const AVFormatContext* oc = output.context.get();
    EXPECT_STREQ(oc->oformat->name, "mp4");
    // -bitexact reaches the output format context as well as both encoders.
    EXPECT_TRUE(oc->flags & AVFMT_FLAG_BITEXACT);
    // -author is stored under artist and -year under date, while the other keys keep their own
    // names.
    EXPECT_EQ(metadata(oc->metadata, "title"), "T");
    EXPECT_EQ(metadata(oc->metadata, "artist"), "A");
    EXPECT_EQ(metadata(oc->metadata, "album"), "B");
    EXPECT_EQ(metadata(oc->metadata, "comment"), "C");
    EXPECT_EQ(metadata(oc->metadata, "date"), "2008");
    EXPECT_EQ(metadata(oc->metadata, "track"), "3");
}

TEST_F(HostVector, CavlcX264StreamOpensAsConstrainedBaseline) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    run.parse(host_vector(source, dir.file("out.mp4"), "libx264", "libfaac", "mp4"));
    ASSERT_EQ(engine.output_files.size(), 1u);
    ASSERT_FALSE(engine.output_files[0].streams.empty());
    AVCodecContext* video = engine.output_files[0].streams[0].encoder.get();
    // The open must succeed, because the parameter sets are scanned only from the extradata it
    // writes.
    ASSERT_EQ(avcodec_open2(video, video->codec, nullptr), 0);
    const SpsHeader sps = first_sps(video);
    EXPECT_EQ(sps.profile, 66);                             // Baseline
    EXPECT_TRUE(sps.constraints & 0x40) << sps.constraints; // constraint_set1: Constrained Baseline
    EXPECT_EQ(sps.level, 30);
}

// Players that decode only Baseline get it whatever the run says about the coder, unless it asks for CABAC.
TEST_F(HostVector, X264IsConstrainedBaselineUnlessCabacIsAskedFor) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    struct Case {
        std::vector<std::string> coder;
        bool baseline;
    };
    // The first case passes no -coder option; the second and third ask for 0 and 1.
    const Case cases[] = {{{}, true}, {{"-coder", "0"}, true}, {{"-coder", "1"}, false}};
    for (const Case& c : cases) {
        ParsedRun one;
        std::vector<std::string> arguments = {"-y", "-i", source};
        // The -coder pair goes before the encoder options; in the first case it adds nothing.
        arguments.insert(arguments.end(), c.coder.begin(), c.coder.end());
        for (const char* text : {"-vcodec", "libx264", "-s", "320x240", "-f", "mp4"})
            arguments.push_back(text);
        // Every case writes the same file name; -y lets each case replace the file from the case
        // before.
        arguments.push_back(dir.file("coder.mp4"));
        one.parse(arguments);
        ASSERT_EQ(engine.output_files.size(), 1u);
        AVCodecContext* video = engine.output_files[0].streams[0].encoder.get();
        ASSERT_EQ(avcodec_open2(video, video->codec, nullptr), 0);
        const SpsHeader sps = first_sps(video);
        // Constrained Baseline means profile 66 with constraint_set1. The failure message prints
        // the number of coder arguments to show which case failed.
        const bool constrained_baseline = sps.profile == 66 && (sps.constraints & 0x40);
        EXPECT_EQ(constrained_baseline, c.baseline) << c.coder.size() << " profile " << sps.profile;
    }
}

TEST_F(HostVector, XvidAndWindowsMediaEncoders) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    struct Case {
        const char* vcodec;
        const char* acodec;
        const char* format;
        const char* file;
        const char* audio_encoder;
    };
    // With mp4, libfaac is expected to give the aac encoder, while wmav2 keeps its own name in
    // ASF.
    const Case cases[] = {{"libxvid", "libfaac", "mp4", "xvid.mp4", "aac"},
                          {"wmv2", "wmav2", "asf", "out.wmv", "wmav2"}};
    for (const Case& c : cases) {
        ParsedRun one;
        const std::string errors =
            one.parse_capturing(host_vector(source, dir.file(c.file), c.vcodec, c.acodec, c.format));
        EXPECT_EQ(errors, "") << c.vcodec;
        ASSERT_EQ(engine.output_files.size(), 1u);
        const OutputFile& output = engine.output_files[0];
        ASSERT_EQ(output.streams.size(), 2u);
        EXPECT_EQ(output.file_opened, 1);
        const AVCodecContext* video = output.streams[0].encoder.get();
        const AVCodecContext* audio = output.streams[1].encoder.get();
        ASSERT_NE(video->codec, nullptr);
        ASSERT_NE(audio->codec, nullptr);
        EXPECT_STREQ(video->codec->name, c.vcodec);
        EXPECT_STREQ(audio->codec->name, c.audio_encoder);
        EXPECT_EQ(video->bit_rate, 768000);
        EXPECT_EQ(audio->bit_rate, 128000);
        EXPECT_EQ(video->gop_size, 150);
        EXPECT_EQ(video->max_b_frames, 0);
        EXPECT_EQ(audio->sample_rate, 44100);
        EXPECT_EQ(audio->ch_layout.nb_channels, 2);
        EXPECT_NE(video->pix_fmt, AV_PIX_FMT_NONE);
        // Both encoders open with these settings.
        AVCodecContext* video_encoder = output.streams[0].encoder.get();
        AVCodecContext* audio_encoder = output.streams[1].encoder.get();
        // Opening both encoders shows that the parsed settings are accepted, not only stored.
        EXPECT_EQ(avcodec_open2(video_encoder, video_encoder->codec, nullptr), 0) << c.vcodec;
        EXPECT_EQ(avcodec_open2(audio_encoder, audio_encoder->codec, nullptr), 0) << c.acodec;
    }
}

TEST_F(HostVector, AudioOnlySourceGetsNoVideoStream) {
    mediagen::ClipSpec audio_only = spec("mp4");
    audio_only.video = false;
    // This clip has its own name, separate from mono.mp4, because clip() returns the file it
    // already made under a name.
    const std::string source = clip("audio-only.mp4", audio_only);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(run.parse_capturing({"-y", "-i", source, "-vcodec", "libx264", "-acodec", "libfaac", "-f",
                                   "mp4", dir.file("out.mp4")}),
              "");
    ASSERT_EQ(engine.output_files.size(), 1u);
    // Only one stream is made, for audio, even though -vcodec was given.
    ASSERT_EQ(engine.output_files[0].streams.size(), 1u);
    EXPECT_EQ(engine.output_files[0].streams[0].encoder->codec_type, AVMEDIA_TYPE_AUDIO);
    // The unused video codec name is not consumed by the audio stream.
    EXPECT_EQ(engine.settings.vcodec.name, "libx264");
}

TEST(OutputStreams, UnknownOrWrongTypeCodecLeavesTheStreamWithoutEncoder) {
    TempDir dir;
    struct Case {
        const char* vcodec;
        const char* message;
    };
    const Case cases[] = {{"nosuchcodec", "Unknown codec 'nosuchcodec'\n"},
                          {"mp2", "Invalid codec type 'mp2'\n"}};
    for (const Case& c : cases) {
        ParsedRun run;
        // An unknown name and an audio codec given to -vcodec each print one line. The video
        // stream is still made, with no codec.
        EXPECT_EQ(run.parse_capturing({"-y", "-vcodec", c.vcodec, "-an", dir.file("out.mp4")}), c.message);
        ASSERT_EQ(engine.output_files.size(), 1u);
        ASSERT_EQ(engine.output_files[0].streams.size(), 1u);
        const AVCodecContext* video = engine.output_files[0].streams[0].encoder.get();
        EXPECT_EQ(video->codec, nullptr);
        EXPECT_EQ(video->codec_id, AV_CODEC_ID_NONE);
        // The rejected name is cleared from the settings all the same.
        EXPECT_FALSE(engine.settings.vcodec.name);
    }
}

// With no input, each output gets the format's default streams, one video and one audio here.
TEST(OutputStreams, WithoutInputTheFormatDefaultsChooseTheStreams) {
    TempDir dir;
    ParsedRun run;
    EXPECT_EQ(
        run.parse_capturing({"-title", "first", "-vcodec", "mpeg4", dir.file("a.mp4"), dir.file("b.mp4")}),
        "");
    ASSERT_EQ(engine.output_files.size(), 2u);
    const OutputFile& first = engine.output_files[0];
    const OutputFile& second = engine.output_files[1];
    ASSERT_EQ(first.streams.size(), 2u);
    ASSERT_EQ(second.streams.size(), 2u);
    EXPECT_STREQ(first.streams[0].encoder->codec->name, "mpeg4");
    // The codec name was consumed by the first file: the second gets the format's own video encoder.
    EXPECT_EQ(second.streams[0].encoder->codec_id, first.context->oformat->video_codec);
    // Metadata settings stay for later files.
    EXPECT_EQ(metadata(second.context->metadata, "title"), "first");
}

TEST(OutputStreams, StreamCopyAndLanguage) {
    TempDir dir;
    ParsedRun run;
    // The second -vcodec replaces the first, so video is copied. -alang french is stored as the
    // three-letter code fre on the audio stream.
    run.parse({"-vcodec", "libx264", "-vcodec", "copy", "-alang", "french", "-acodec", "copy", "-ac", "2",
               dir.file("out.mkv")});
    ASSERT_EQ(engine.output_files.size(), 1u);
    const OutputFile& output = engine.output_files[0];
    ASSERT_GE(output.streams.size(), 2u);
    EXPECT_EQ(output.streams[0].stream_copy, 1);
    EXPECT_EQ(output.streams[1].stream_copy, 1);
    EXPECT_EQ(output.streams[1].encoder->ch_layout.nb_channels, 2);
    EXPECT_EQ(metadata(output.streams[1].stream->metadata, "language"), "fre");
    // The per-stream options are cleared once the output is made, so they cannot reach a later
    // output.
    EXPECT_FALSE(engine.settings.vcodec.name);
    EXPECT_EQ(engine.settings.vcodec.copy, 0);
    EXPECT_FALSE(engine.settings.alang);
}

TEST(OutputStreams, PaddingEntersTheEncoderSizeAndAspect) {
    TempDir dir;
    ParsedRun run;
    run.parse({"-s", "320x240", "-padtop", "8", "-padbottom", "8", "-aspect", "4:3", "-an", "-vcodec",
               "mpeg4", dir.file("out.mp4")});
    ASSERT_EQ(engine.output_files.size(), 1u);
    const AVCodecContext* video = engine.output_files[0].streams[0].encoder.get();
    EXPECT_EQ(video->width, 320);
    // -padtop 8 and -padbottom 8 add 16 rows: 240 + 16 = 256.
    EXPECT_EQ(video->height, 256);
    // 4/3 * 256/320 = 16/15
    EXPECT_EQ(av_cmp_q(video->sample_aspect_ratio, AVRational{16, 15}), 0);
}

TEST(OutputStreams, RateControlOverrides) {
    TempDir dir;
    ParsedRun run;
    // Entries are start,end,q separated by a slash. A positive q becomes qscale with quality
    // factor 1. A negative q such as -50 becomes qscale 0 with quality factor 50/100 = 0.5.
    run.parse({"-rc_override", "0,100,2/200,300,-50", "-an", "-vcodec", "mpeg4", dir.file("a.mp4")});
    ASSERT_EQ(engine.output_files.size(), 1u);
    const AVCodecContext* video = engine.output_files[0].streams[0].encoder.get();
    ASSERT_EQ(video->rc_override_count, 2);
    EXPECT_EQ(video->rc_override[0].start_frame, 0);
    EXPECT_EQ(video->rc_override[0].end_frame, 100);
    EXPECT_EQ(video->rc_override[0].qscale, 2);
    EXPECT_FLOAT_EQ(video->rc_override[0].quality_factor, 1.0f);
    EXPECT_EQ(video->rc_override[1].start_frame, 200);
    EXPECT_EQ(video->rc_override[1].qscale, 0);
    EXPECT_FLOAT_EQ(video->rc_override[1].quality_factor, 0.5f);

    ParsedRun bad;
    // An entry with only two fields is rejected with one line, and the output is still made with
    // its one video stream.
    EXPECT_EQ(bad.parse_capturing({"-rc_override", "0,100", "-an", "-vcodec", "mpeg4", dir.file("b.mp4")}),
              "error parsing rc_override\n");
    ASSERT_EQ(engine.output_files.size(), 1u);
    EXPECT_EQ(engine.output_files[0].streams.size(), 1u);
}

TEST(OutputStreams, NearestSupportedFrameRate) {
    // Each list ends with {0, 0}. 29 is closer to 30 than to 25, and 25 is as close to 24 as to
    // 26, so the first entry in the list wins.
    const AVRational ntsc_list[] = {{24000, 1001}, {25, 1}, {30000, 1001}, {0, 0}};
    EXPECT_EQ(av_cmp_q(nearest_frame_rate({30000, 1001}, ntsc_list), AVRational{30000, 1001}), 0);
    const AVRational whole[] = {{25, 1}, {30, 1}, {0, 0}};
    EXPECT_EQ(av_cmp_q(nearest_frame_rate({29, 1}, whole), AVRational{30, 1}), 0);
    const AVRational tie[] = {{24, 1}, {26, 1}, {0, 0}};
    EXPECT_EQ(av_cmp_q(nearest_frame_rate({25, 1}, tie), AVRational{24, 1}), 0);
}

TEST(OutputStreams, BitstreamFiltersGoToTheNextStreamOfTheirType) {
    TempDir dir;
    ParsedRun run;
    // An unknown filter name prints an error and queues nothing.
    EXPECT_EQ(run.parse_capturing({"-vbsf", "nosuchfilter"}), "Unknown bitstream filter nosuchfilter\n");
    EXPECT_TRUE(engine.settings.vbsf.empty());
    // Known filters wait in the settings until the next output stream of their type takes all of
    // them: two null filters for video, one for audio, and both queues are empty afterwards.
    run.parse({"-vbsf", "null", "-vbsf", "null", "-absf", "null", dir.file("out.mp4")});
    ASSERT_EQ(engine.output_files.size(), 1u);
    const OutputFile& output = engine.output_files[0];
    ASSERT_EQ(output.streams.size(), 2u);
    EXPECT_EQ(output.streams[0].bitstream_filters.size(), 2u);
    EXPECT_EQ(output.streams[1].bitstream_filters.size(), 1u);
    EXPECT_TRUE(engine.settings.vbsf.empty());
    EXPECT_TRUE(engine.settings.absf.empty());
}

TEST(OutputStreams, NewStreamOptionsNeedAnOutput) {
    TempDir dir;
    ParsedRun run;
    // -newaudio fails before any output exists. Once an output exists, it adds a second stream
    // that uses the pending -acodec mp2.
    EXPECT_EQ(run.parse_capturing({"-newaudio"}), "At least one output file must be specified\n");
    run.parse({"-an", dir.file("out.mp4"), "-acodec", "mp2", "-newaudio"});
    ASSERT_EQ(engine.output_files.size(), 1u);
    const OutputFile& output = engine.output_files[0];
    ASSERT_EQ(output.streams.size(), 2u);
    EXPECT_STREQ(output.streams[1].encoder->codec->name, "mp2");
}

TEST(OutputFileChecks, ExistingFileIsNotOverwrittenWithoutAnAnswer) {
    TempDir dir;
    const std::string path = dir.file("exists.mp4");
    std::ofstream(path) << "keep me";
    ParsedRun run;
    std::string errors;
    {
        // Standard input is no terminal here: the question is answered "no" without waiting.
        const NullStdin no_answer;
        errors = run.parse_capturing({"-an", path});
    }
    // The whole prompt is printed, followed by the refusal, and the file is not opened.
    EXPECT_EQ(errors, "File '" + path + "' already exists. Overwrite ? [y/N] Not overwriting - exiting\n");
    ASSERT_EQ(engine.output_files.size(), 1u);
    EXPECT_EQ(engine.output_files[0].file_opened, 0);
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "keep me");
}

TEST(OutputFileChecks, StandardInputRunsDoNotAsk) {
    TempDir dir;
    const std::string path = dir.file("exists.mp4");
    std::ofstream(path) << "keep me";
    ParsedRun run;
    // When the engine reads standard input, the question is skipped and the shorter message ends
    // the output at once.
    engine.reads_standard_input = 1;
    EXPECT_EQ(run.parse_capturing({"-an", path}), "File '" + path + "' already exists. Exiting.\n");
    EXPECT_EQ(engine.output_files[0].file_opened, 0);
}

TEST(OutputFileChecks, LateFailuresKeepTheOutputListedButUnopened) {
    TempDir dir;
    ParsedRun run;
    const std::string unwritable = dir.file("no/such/folder/out.mp4");
    // The folder does not exist, so the open fails after the output was listed. The entry stays,
    // with file_opened 0.
    EXPECT_EQ(run.parse_capturing({"-an", unwritable}), "Could not open '" + unwritable + "'\n");
    ASSERT_EQ(engine.output_files.size(), 1u);
    EXPECT_EQ(engine.output_files[0].file_opened, 0);
}

TEST(OutputFileChecks, UnknownFormatAddsNothing) {
    TempDir dir;
    ParsedRun run;
    const std::string name = dir.file("out.nosuchextension");
    // When no format matches the extension, no output entry is made at all.
    EXPECT_EQ(run.parse_capturing({name}), "Unable to find a suitable output format for '" + name + "'\n");
    EXPECT_TRUE(engine.output_files.empty());
}

TEST(OutputFileChecks, MuxingSettingsReachTheFile) {
    TempDir dir;
    ParsedRun run;
    EXPECT_EQ(
        run.parse_capturing({"-muxdelay", "0.5", "-muxpreload", "0.44", "-muxrate", "1411200", "-packetsize",
                             "2324", "-timestamp", "2008-01-02 03:04:05", "-f", "vcd", dir.file("out.mpg")}),
        "");
    ASSERT_EQ(engine.output_files.size(), 1u);
    AVFormatContext* oc = engine.output_files[0].context.get();
    // -muxdelay 0.5 is stored as 500000 microseconds, and -muxpreload 0.44 as 440000 in the
    // muxer's preload option.
    EXPECT_EQ(oc->max_delay, 500000);
    EXPECT_EQ(oc->packet_size, 2324u);
    int64_t value = 0;
    ASSERT_GE(av_opt_get_int(oc->priv_data, "preload", 0, &value), 0);
    EXPECT_EQ(value, 440000);
    ASSERT_GE(av_opt_get_int(oc->priv_data, "muxrate", 0, &value), 0);
    EXPECT_EQ(value, 1411200);
    // Only the first ten characters of the stored creation time, the date, are compared.
    EXPECT_EQ(metadata(oc->metadata, "creation_time").substr(0, 10), "2008-01-02");
}

} // namespace
