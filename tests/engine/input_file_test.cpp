// Opening inputs: the settings an input hands on, decoders, seeking and timestamp offsets, discarding, and
// the open failures.
#include "media_fixture.h"

#include "engine/input/input_file.h"

#include <fstream>

using namespace engine_test;

namespace {

// One bare input is parsed: its probed stream properties are copied into the shared settings, and
// each stream gets a decoder context that is set up but not yet opened.
TEST(InputFile, HandsItsParametersToTheSettingsAndMakesOneDecoderPerStream) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    ParsedRun run;
    EXPECT_EQ(run.parse_capturing({"-i", source}), "");
    ASSERT_EQ(engine.input_files.size(), 1u);
    const EngineSettings& s = engine.settings;
    EXPECT_EQ(s.s.width, 320);
    EXPECT_EQ(s.s.height, 240);
    // Rates are compared with av_cmp_q because one rate can be written as different fractions,
    // such as 50/2 and 25/1.
    EXPECT_EQ(av_cmp_q(s.r, AVRational{25, 1}), 0);
    EXPECT_EQ(s.ar, 44100);
    EXPECT_EQ(s.ac, 2);
    EXPECT_EQ(s.pix_fmt, AV_PIX_FMT_YUV420P);

    const InputFile& input = engine.input_files[0];
    // This is an ASSERT so the loop below never reads past the end of decoders when fewer contexts
    // than streams were made.
    ASSERT_EQ(input.decoders.size(), input.context->nb_streams);
    for (unsigned i = 0; i < input.context->nb_streams; ++i) {
        AVCodecContext* decoder = input.decoders[i].get();
        ASSERT_NE(decoder, nullptr);
        EXPECT_EQ(decoder->codec_id, input.context->streams[i]->codecpar->codec_id);
        EXPECT_FALSE(avcodec_is_open(decoder)); // the transcode opens the ones it uses
        // A thread count of zero leaves the number of threads to the library when the decoder is
        // opened later.
        EXPECT_EQ(decoder->thread_count, 0);
        // Packet timestamps are read in the packet time base, so it has to match the stream's own
        // time base.
        EXPECT_EQ(av_cmp_q(decoder->pkt_timebase, input.context->streams[i]->time_base), 0);
    }
}

// The three blocks test -ss before the input, -ss after the input, and -itsoffset together with
// -copyts.
TEST(InputFile, StartOffsetBeforeTheInputSeeksItAndIsConsumed) {
    const std::string source = late_start_clip();
    ASSERT_FALSE(source.empty());
    {
        ParsedRun run;
        EXPECT_EQ(run.parse_capturing({"-ss", "0.2", "-i", source}), "");
        ASSERT_EQ(engine.input_files.size(), 1u);
        const int64_t start = engine.input_files[0].context->start_time;
        // The clip starts at 0.5 s, which is 500000 in the microsecond units of start_time; the
        // tolerance allows for rounding in the container.
        EXPECT_NEAR(double(start), 500000.0, 50000.0);
        // The offset moves both the start time and the 0.2 s seek to zero. With start 500000 it is
        // -(200000 + 500000) = -700000. The seek is used up, so ss goes back to 0.
        EXPECT_EQ(engine.input_files[0].ts_offset, -(200000 + start));
        EXPECT_EQ(engine.settings.ss, 0);
    }
    {
        ParsedRun run;
        run.parse({"-i", source, "-ss", "0.2"});
        ASSERT_EQ(engine.input_files.size(), 1u);
        // After -i, the offset only cancels the start time; the 0.2 s is not applied to this
        // input.
        EXPECT_EQ(engine.input_files[0].ts_offset, -engine.input_files[0].context->start_time);
        EXPECT_EQ(engine.settings.ss, 200000); // left for the output
    }
    {
        ParsedRun run;
        // With -copyts the start time is not subtracted, so the offset is the -itsoffset alone: 1
        // s gives 1000000.
        run.parse({"-itsoffset", "1", "-copyts", "-i", source});
        ASSERT_EQ(engine.input_files.size(), 1u);
        EXPECT_EQ(engine.input_files[0].ts_offset, 1000000);
    }
}

TEST(InputFile, LaterOptionsOverrideWhatTheInputSet) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    TempDir dir;
    ParsedRun run;
    // -r 15 after the input replaces the source's 25 fps in the encoder's time base, while the
    // width still comes from the source.
    run.parse({"-i", source, "-r", "15", "-an", "-vcodec", "mpeg4", "-y", dir.file("out.mp4")});
    ASSERT_EQ(engine.output_files.size(), 1u);
    const AVCodecContext* video = engine.output_files[0].streams[0].encoder.get();
    EXPECT_EQ(av_cmp_q(video->time_base, AVRational{1, 15}), 0);
    EXPECT_EQ(video->width, 320);
}

TEST(InputFile, NtscSourceSetsItsRate) {
    const std::string source = clip("ntsc.avi", spec("avi", {30000, 1001}));
    ASSERT_FALSE(source.empty());
    ParsedRun run;
    run.parse({"-i", source});
    EXPECT_EQ(av_cmp_q(engine.settings.r, AVRational{30000, 1001}), 0);
}

// With no video stream, -s and -r given before the input stay as they were and pix_fmt stays -1.
// The audio rate and channel count come from the source.
TEST(InputFile, AudioOnlySourceLeavesTheVideoSettings) {
    mediagen::ClipSpec audio_only = spec("mp4");
    audio_only.video = false;
    audio_only.sample_rate = 22050;
    audio_only.channels = 1;
    const std::string source = clip("mono.mp4", audio_only);
    ASSERT_FALSE(source.empty());
    ParsedRun run;
    run.parse({"-s", "640x480", "-r", "12", "-i", source});
    ASSERT_EQ(engine.input_files.size(), 1u);
    EXPECT_EQ(engine.settings.s.width, 640);
    EXPECT_EQ(engine.settings.pix_fmt, -1);
    EXPECT_EQ(av_cmp_q(engine.settings.r, AVRational{12, 1}), 0);
    EXPECT_EQ(engine.settings.ar, 22050);
    EXPECT_EQ(engine.settings.ac, 1);
}

TEST(InputFile, DisabledMediaTypesAreDiscardedAtTheDemuxer) {
    const std::string source = avi_clip();
    ASSERT_FALSE(source.empty());
    ParsedRun run;
    // Both media types are disabled before the input, so every stream is set to AVDISCARD_ALL and
    // the demuxer drops their packets.
    run.parse({"-an", "-vn", "-i", source});
    ASSERT_EQ(engine.input_files.size(), 1u);
    const AVFormatContext* input = engine.input_files[0].context.get();
    for (unsigned i = 0; i < input->nb_streams; ++i)
        EXPECT_EQ(input->streams[i]->discard, AVDISCARD_ALL);
}

TEST(InputFile, OpenFailuresAddNothing) {
    TempDir dir;
    const std::string missing = dir.file("missing.avi");
    const std::string text = dir.file("notes.avi");
    std::ofstream(text) << "These are notes, not a video.\n";
    ParsedRun run;
    // A missing file and a text file fail in different ways, and the message shows which failure
    // happened.
    EXPECT_EQ(run.parse_capturing({"-i", missing}), missing + ": no such file or directory\n");
    EXPECT_EQ(run.parse_capturing({"-i", text}), text + ": Error while parsing header\n");
    EXPECT_TRUE(engine.input_files.empty());
    // The per-input settings of a failed input stay for the next one.
    run.parse({"-re", "-i", missing});
    // -re was given before an input that failed, and it is still set afterwards.
    EXPECT_EQ(engine.settings.re, 1);
}

// Each error code from the table is printed by print_open_error together with the file name.
// EINVAL and invalid data share one message, and other codes fall back to a general one.
TEST(InputFile, OpenErrorMessages) {
    struct Case {
        int code;
        const char* message;
    };
    const Case cases[] = {
        {AVERROR(ENOENT), "x: no such file or directory\n"},
        {AVERROR(EIO),
         "x: I/O error occured\nUsually that means that input file is truncated and/or corrupted.\n"},
        {AVERROR(ENOMEM), "x: memory allocation error occured\n"},
        {AVERROR(EINVAL), "x: Error while parsing header\n"},
        {AVERROR_INVALIDDATA, "x: Error while parsing header\n"},
        {AVERROR(EILSEQ), "x: Unknown format\n"},
        {AVERROR(EPERM), "x: Error while opening file\n"},
    };
    for (const Case& c : cases) {
        // A new capture for each case compares each message on its own, not added to the earlier
        // ones.
        engine_test::StderrCapture capture;
        print_open_error("x", c.code);
        EXPECT_EQ(capture.text(), c.message);
    }
}

TEST(InputFile, CodecLookupWithStandIns) {
    engine_test::StderrCapture capture;
    // The third argument selects the lookup side: with 1 the names resolve to the H.264 and AAC
    // IDs with no message, and a null name gives NONE.
    EXPECT_EQ(find_codec_id(nullptr, AVMEDIA_TYPE_VIDEO, 1), AV_CODEC_ID_NONE);
    EXPECT_EQ(find_codec_id("libx264", AVMEDIA_TYPE_VIDEO, 1), AV_CODEC_ID_H264);
    EXPECT_EQ(find_codec_id("libfaac", AVMEDIA_TYPE_AUDIO, 1), AV_CODEC_ID_AAC);
    EXPECT_EQ(capture.text(), "");
    // A second capture starts empty, so only the two errors below are compared: a name with no
    // decoder, and a name whose codec has another media type.
    engine_test::StderrCapture again;
    EXPECT_EQ(find_codec_id("libfaac", AVMEDIA_TYPE_AUDIO, 0), AV_CODEC_ID_NONE); // no decoder of that name
    EXPECT_EQ(find_codec_id("wmav2", AVMEDIA_TYPE_VIDEO, 1), AV_CODEC_ID_NONE);
    EXPECT_EQ(again.text(), "Unknown codec 'libfaac'\nInvalid codec type 'wmav2'\n");
}

} // namespace
