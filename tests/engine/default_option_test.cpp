// The catch-all option: which library object each name lands on, switches without a value, names kept for
// later streams and files, and names nothing knows.
#include "engine_test_support.h"

#include "engine/options/option_handlers.h"

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>

using engine_test::ParsedRun;

namespace {

bool listed(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

AVCodecContext* defaults(AVMediaType type) {
    return engine.codec_option_defaults[type].get();
}

// Sets "b" and checks that it lands on the video and data entries only. The audio bit rate is read
// beforehand, so the check holds whatever its default is. "768k" parses to 768000.
TEST(DefaultOption, VideoBitRateGoesToVideoAndDataOnly) {
    ParsedRun run;
    const int64_t audio_before = defaults(AVMEDIA_TYPE_AUDIO)->bit_rate;
    EXPECT_EQ(set_default_option("b", "768k"), 0);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->bit_rate, 768000);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_DATA)->bit_rate, 768000);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_AUDIO)->bit_rate, audio_before);
    // The name is recorded in the overall list and in the video list, but not in the audio list.
    EXPECT_TRUE(listed(engine.default_option_names, "b"));
    EXPECT_TRUE(listed(engine.codec_option_names[AVMEDIA_TYPE_VIDEO], "b"));
    EXPECT_FALSE(listed(engine.codec_option_names[AVMEDIA_TYPE_AUDIO], "b"));
}

TEST(DefaultOption, AudioBitRate) {
    ParsedRun run;
    const int64_t video_before = defaults(AVMEDIA_TYPE_VIDEO)->bit_rate;
    // The host passes the audio rate as "128.000000k". It parses to 128000 and touches only the
    // audio entry.
    EXPECT_EQ(set_default_option("ab", "128.000000k"), 0);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_AUDIO)->bit_rate, 128000);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->bit_rate, video_before);
    EXPECT_TRUE(listed(engine.codec_option_names[AVMEDIA_TYPE_AUDIO], "ab"));
}

TEST(DefaultOption, RateControlNamesOfTheHost) {
    ParsedRun run;
    // A "k" suffix multiplies by 1000: "100k" gives a tolerance of 100000, and "2000k" gives a
    // buffer size of 2000000. "g" and "level" are stored as plain integers.
    EXPECT_EQ(set_default_option("bt", "100k"), 0);
    EXPECT_EQ(set_default_option("g", "150"), 0);
    EXPECT_EQ(set_default_option("bufsize", "2000k"), 0);
    EXPECT_EQ(set_default_option("maxrate", "2500k"), 0);
    EXPECT_EQ(set_default_option("level", "30"), 0);
    const AVCodecContext* v = defaults(AVMEDIA_TYPE_VIDEO);
    EXPECT_EQ(v->bit_rate_tolerance, 100000);
    EXPECT_EQ(v->gop_size, 150);
    EXPECT_EQ(v->rc_buffer_size, 2000000);
    EXPECT_EQ(v->rc_max_rate, 2500000);
    EXPECT_EQ(v->level, 30);
}

TEST(DefaultOption, BitexactIsASwitchOnCodecsAndFormats) {
    ParsedRun run;
    // "bitexact" takes no value, so it is set with nullptr rather than with a string.
    EXPECT_TRUE(catch_all_takes_no_value("bitexact"));
    EXPECT_FALSE(catch_all_takes_no_value("b"));
    EXPECT_EQ(set_default_option("bitexact", nullptr), 0);
    for (int type = 0; type < media_type_count; ++type)
        EXPECT_TRUE(defaults(AVMediaType(type))->flags & AV_CODEC_FLAG_BITEXACT) << type;
    EXPECT_TRUE(engine.format_option_defaults->flags & AVFMT_FLAG_BITEXACT);
    // The names recorded are the owning options "flags" and "fflags", not "bitexact" itself.
    EXPECT_TRUE(listed(engine.default_option_names, "flags"));
    EXPECT_TRUE(listed(engine.default_option_names, "fflags"));
}

TEST(DefaultOption, EncoderPrivateNamesAreKeptForLaterStreams) {
    ParsedRun run;
    // "coder" is kept as a name and value for streams opened later. Setting it a second time
    // replaces the value instead of adding a second entry.
    EXPECT_EQ(set_default_option("coder", "0"), 0);
    EXPECT_EQ(set_default_option("coder", "1"), 0); // the last value wins
    ASSERT_EQ(engine.private_codec_options.size(), 1u);
    EXPECT_EQ(engine.private_codec_options[0].name, "coder");
    EXPECT_EQ(engine.private_codec_options[0].value, "1");
    // A value no encoder takes for that name is refused like an unknown name.
    EXPECT_EQ(set_default_option("coder", "no-such-coder"), -1);
}

TEST(DefaultOption, MuxerPrivateNamesAreKeptForLaterFiles) {
    ParsedRun run;
    // "muxrate" is kept in the same way, but for files opened later rather than streams.
    EXPECT_EQ(set_default_option("muxrate", "1411200"), 0);
    ASSERT_EQ(engine.private_format_options.size(), 1u);
    EXPECT_EQ(engine.private_format_options[0].name, "muxrate");
}

TEST(DefaultOption, YearAndTrackBecomeOutputMetadata) {
    ParsedRun run;
    // "year" and "track" become metadata pairs in the order they were first set. Setting "year"
    // again replaces its value in place, so the list stays year then track.
    EXPECT_EQ(set_default_option("year", "2008"), 0);
    EXPECT_EQ(set_default_option("track", "3"), 0);
    EXPECT_EQ(set_default_option("year", "2009"), 0);
    const std::vector<std::pair<std::string, std::string>> expected = {{"year", "2009"}, {"track", "3"}};
    EXPECT_EQ(engine.metadata_options, expected);
}

TEST(DefaultOption, FormatAndScalerOptions) {
    ParsedRun run;
    // "packetsize" goes to the format defaults' packet_size field.
    EXPECT_EQ(set_default_option("packetsize", "2324"), 0);
    EXPECT_EQ(engine.format_option_defaults->packet_size, 2324u);
    EXPECT_EQ(set_default_option("sws_flags", "2"), 0);
    int64_t flags = 0;
    // The scaler defaults are read back by name through the AVOption API, not through a struct
    // field.
    ASSERT_GE(av_opt_get_int(engine.scaler_option_defaults.get(), "sws_flags", 0, &flags), 0);
    EXPECT_EQ(flags, 2);
}

TEST(DefaultOption, PrefixedNamesFallBackToTheirMediaType) {
    ParsedRun run;
    // "vbf" is no option of any object; without its 'v' it is the video entry's "bf".
    EXPECT_EQ(set_default_option("vbf", "2"), 0);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->max_b_frames, 2);
    // The recorded name is the stripped "bf", not "vbf" as it was given.
    EXPECT_TRUE(listed(engine.default_option_names, "bf"));
}

TEST(DefaultOption, DebugRaisesTheLogLevel) {
    ParsedRun run;
    // A "debug" value raises the engine's own log level, which this test expects to become 2.
    EXPECT_EQ(set_default_option("debug", "pict"), 0);
    EXPECT_EQ(engine.log_level, 2);
}

TEST(DefaultOption, OnlyAValueNothingTakesIsSaidAndOnce) {
    ParsedRun run;
    // With the libraries' own log on, as in the engine program: the objects that do not take "main" (the
    // media types' defaults, other encoders) say nothing; libx264's own "profile" keeps it.
    av_log_set_level(AV_LOG_INFO);
    // parse_capturing returns what the parse printed. An empty string means no object complained
    // about "main", even though most of them reject it.
    EXPECT_EQ(run.parse_capturing({"-profile", "main"}), "");
    // The parse leaves the libraries' log level as it found it.
    EXPECT_EQ(av_log_get_level(), AV_LOG_INFO);
    ASSERT_EQ(engine.private_codec_options.size(), 1u);
    EXPECT_EQ(engine.private_codec_options[0].value, "main");
    // A bad value for a known name prints the library's parse error, then the same "unrecognized"
    // line an unknown name gets.
    EXPECT_EQ(run.parse_capturing({"-b", "lots"}),
              "Unable to parse option value \"lots\" for -b\nquillon-engine: unrecognized option '-b'\n");
    // Quiet logging is restored so that later tests print nothing.
    av_log_set_level(AV_LOG_QUIET);
}

TEST(DefaultOption, UnknownNamesAndBadValuesAreUnrecognized) {
    ParsedRun run;
    // An unknown name and a bad value both return -1, and neither records a name.
    EXPECT_EQ(set_default_option("nosuchoption", "1"), -1);
    EXPECT_EQ(set_default_option("b", "lots"), -1);
    EXPECT_TRUE(engine.default_option_names.empty());
    // Through the parser, an unknown name prints one line that starts with the program name.
    EXPECT_EQ(run.parse_capturing({"-frobnicate", "1"}),
              "quillon-engine: unrecognized option '-frobnicate'\n");
}

} // namespace
