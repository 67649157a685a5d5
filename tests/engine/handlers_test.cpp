// Option handlers: parsed values, what stays stored after a rejection, and the exact messages.
#include "engine_test_support.h"

#include "engine/input/input_file.h"
#include "engine/options/option_handlers.h"

extern "C" {
#include <libavutil/parseutils.h>
}

#include <array>
#include <cmath>

using engine_test::ParsedRun;

namespace {

// Each case builds a fresh ParsedRun, whose constructor resets the settings, so no color stored by
// one case can pass for the next one's result. The expected triples are Y, Cb, Cr. Black and white
// sit at the neutral chroma 128 and differ only in Y (0 against 255).
TEST(PadColor, ConvertsRgbToYCbCr) {
    struct Case {
        const char* text;
        std::array<int, 3> ycbcr;
    };
    const Case cases[] = {
        {"000000", {0, 128, 128}}, {"FFFFFF", {255, 128, 128}}, {"FF0000", {76, 85, 255}},
        {"00FF00", {150, 44, 21}}, {"0000FF", {29, 255, 107}},
    };
    for (const Case& c : cases) {
        ParsedRun run;
        EXPECT_EQ(run.parse_capturing({"-padcolor", c.text}), "");
        EXPECT_EQ(engine.settings.padcolor, c.ycbcr) << c.text;
    }
}

TEST(Aspect, StoresRatiosAndRejectsBadOnes) {
    struct Case {
        const char* text;
        // Hence the rejected cases expect 0 after the reset, and none of the accepted ones stores
        // 0.
        float stored; // 0: nothing stored (the default stays)
        bool rejected;
    };
    const Case cases[] = {
        {"16:9", 16.0f / 9.0f, false},
        {"1.3333", 1.3333f, false},
        {"4:3", 4.0f / 3.0f, false},
        {"4:0", 0, true},
        {"0:3", 0, true},
        {"x:3", 0, true},
        {"0", 0, true},
        {"abc", 0, true},
    };
    for (const Case& c : cases) {
        ParsedRun run;
        const std::string errors = run.parse_capturing({"-aspect", c.text});
        // EXPECT_FLOAT_EQ allows a few units in the last place, so 16.0f / 9.0f need not match the
        // handler's stored value bit for bit.
        EXPECT_FLOAT_EQ(engine.settings.aspect, c.stored) << c.text;
        EXPECT_EQ(errors, c.rejected ? "Incorrect aspect ratio specification.\n" : "") << c.text;
    }
}

// Crop bands are checked against the frame size already stored. Accepted bands shrink it: -croptop
// 8 on 640x480 gives 640x472, and -cropleft 16 gives 624x480. A negative, odd or whole-frame band
// leaves the size as it was.
TEST(Crop, ReducesTheFrameSizeOnlyForAcceptedBands) {
    struct Case {
        const char* option;
        const char* band;
        FrameSize size_after;
        const char* message;
    };
    const char* vertical = "Vertical crop dimensions are outside the range of the original image.\n"
                           "Remember to crop first and scale second.\n";
    const char* horizontal = "Horizontal crop dimensions are outside the range of the original image.\n"
                             "Remember to crop first and scale second.\n";
    const Case cases[] = {
        {"-croptop", "8", {640, 472}, ""},
        {"-croptop", "7", {640, 480}, "Top crop size must be a multiple of 2\n"},
        {"-croptop", "480", {640, 480}, vertical},
        {"-croptop", "-2", {640, 480}, "Incorrect top crop size\n"},
        {"-cropbottom", "10", {640, 470}, ""},
        {"-cropbottom", "-1", {640, 480}, "Incorrect bottom crop size\n"},
        {"-cropbottom", "3", {640, 480}, "Bottom crop size must be a multiple of 2\n"},
        {"-cropleft", "16", {624, 480}, ""},
        {"-cropleft", "640", {640, 480}, horizontal},
        {"-cropleft", "-4", {640, 480}, "Incorrect left crop size\n"},
        {"-cropleft", "5", {640, 480}, "Left crop size must be a multiple of 2\n"},
        {"-cropright", "2", {638, 480}, ""},
        {"-cropright", "1", {640, 480}, "Right crop size must be a multiple of 2\n"},
        {"-cropright", "-6", {640, 480}, "Incorrect right crop size\n"},
    };
    for (const Case& c : cases) {
        ParsedRun run;
        // The size is set after the ParsedRun is built, because the constructor's reset would
        // otherwise clear it before the parse.
        engine.settings.s = {640, 480};
        const std::string errors = run.parse_capturing({c.option, c.band});
        EXPECT_EQ(errors, c.message) << c.option << " " << c.band;
        // Width and height are compared separately, so a failure names the dimension that went
        // wrong.
        EXPECT_EQ(engine.settings.s.width, c.size_after.width) << c.option << " " << c.band;
        EXPECT_EQ(engine.settings.s.height, c.size_after.height) << c.option << " " << c.band;
    }
    // With no input the frame size is 0: any positive band is outside.
    ParsedRun run;
    EXPECT_EQ(run.parse_capturing({"-croptop", "2"}), vertical);
    EXPECT_EQ(engine.settings.croptop, 2); // the band stays stored
}

// A negative band gives an "Incorrect" message and an odd band gives a "multiple of 2" message,
// each naming its side.
TEST(Pad, StoresBandsAndNamesTheBadSide) {
    struct Case {
        const char* option;
        const char* band;
        const char* message;
    };
    const Case cases[] = {
        {"-padtop", "8", ""},
        {"-padtop", "-8", "Incorrect top pad size\n"},
        {"-padbottom", "-1", "Incorrect bottom pad size\n"},
        {"-padleft", "-2", "Incorrect left pad size\n"},
        {"-padright", "-4", "Incorrect right pad size\n"},
        {"-padtop", "3", "Top pad size must be a multiple of 2\n"},
        {"-padbottom", "5", "Bottom pad size must be a multiple of 2\n"},
        {"-padleft", "7", "Left pad size must be a multiple of 2\n"},
        {"-padright", "9", "Right pad size must be a multiple of 2\n"},
    };
    for (const Case& c : cases) {
        ParsedRun run;
        // This is set after construction, as in the crop test, so the check below compares against
        // 240.
        engine.settings.s = {320, 240};
        EXPECT_EQ(run.parse_capturing({c.option, c.band}), c.message) << c.option << " " << c.band;
        EXPECT_EQ(engine.settings.s.height, 240); // padding never changes the frame size
    }
}

// One ParsedRun is reused across the parses, so each rejected value must leave the value from the
// previous accepted parse in place.
TEST(FrameSizeAndRate, ParseWithTheLibraryParsers) {
    ParsedRun run;
    // An upper-case X and a rate with trailing zeros must both parse silently. 29.97 is compared
    // within 1e-9 because the rate is stored as a fraction.
    EXPECT_EQ(run.parse_capturing({"-s", "320X240", "-r", "29.970000"}), "");
    EXPECT_EQ(engine.settings.s.width, 320);
    EXPECT_EQ(engine.settings.s.height, 240);
    EXPECT_NEAR(av_q2d(engine.settings.r), 29.97, 1e-9);
    // The named abbreviations resolve to a size and a rate: qcif gives width 176, and ntsc gives
    // the exact fraction 30000/1001.
    EXPECT_EQ(run.parse_capturing({"-s", "qcif", "-r", "ntsc"}), "");
    EXPECT_EQ(engine.settings.s.width, 176);
    EXPECT_EQ(engine.settings.r.num, 30000);
    EXPECT_EQ(engine.settings.r.den, 1001);
    // An odd size is rounded down to even, and said: no encoder here writes odd 4:2:0 pictures.
    EXPECT_EQ(run.parse_capturing({"-s", "321x241"}),
              "Frame size must be a multiple of 2: 321x241 is written as 320x240\n");
    EXPECT_EQ(engine.settings.s.width, 320);
    EXPECT_EQ(engine.settings.s.height, 240);
    // Both dimensions become 2: height 3 rounds down to 2, and width 1 also ends up as 2, per the
    // expected message.
    EXPECT_EQ(run.parse_capturing({"-s", "1x3"}),
              "Frame size must be a multiple of 2: 1x3 is written as 2x2\n");
    EXPECT_EQ(engine.settings.s.width, 2);
    // A rejected size keeps the 2 left by the 1x3 parse.
    EXPECT_EQ(run.parse_capturing({"-s", "big"}), "Incorrect frame size\n");
    EXPECT_EQ(engine.settings.s.width, 2);
    // A rejected rate keeps the 30000/1001 from the ntsc parse.
    EXPECT_EQ(run.parse_capturing({"-r", "fast"}), "Incorrect frame rate\n");
    EXPECT_EQ(engine.settings.r.num, 30000);
}

// The boundaries are exercised from both sides. qscale must be above 0 and may reach 255, so 0 and
// 255.5 are refused. qdiff accepts exactly 1 through 31.
TEST(Quantiser, QscaleAndQdiffKeepOutOfRangeValuesButSaySo) {
    struct Case {
        const char* option;
        const char* value;
        const char* message;
    };
    const char* qscale_message = "qscale must be > 0.0 and <= 255\n";
    const char* qdiff_message = "qdiff must be >= 1 and <= 31\n";
    const Case cases[] = {
        {"-qscale", "0", qscale_message},  {"-qscale", "255", ""}, {"-qscale", "255.5", qscale_message},
        {"-qscale", "-1", qscale_message}, {"-qscale", "3.5", ""}, {"-qdiff", "0", qdiff_message},
        {"-qdiff", "32", qdiff_message},   {"-qdiff", "31", ""},   {"-qdiff", "1", ""},
    };
    for (const Case& c : cases) {
        ParsedRun run;
        EXPECT_EQ(run.parse_capturing({c.option, c.value}), c.message) << c.option << " " << c.value;
        // The expected stored value is read straight from the option text, so out-of-range values
        // such as 255.5 or 40 must be stored exactly as given, with only the message added.
        if (std::string(c.option) == "-qscale")
            EXPECT_FLOAT_EQ(engine.settings.qscale, float(std::atof(c.value)));
        else
            EXPECT_EQ(engine.settings.qdiff, std::atoi(c.value));
    }
}

// Unlike qscale and qdiff, a refused pass number is not stored: the 2 from the first parse
// survives both 3 and 0.
TEST(Pass, OnlyOneOrTwo) {
    ParsedRun run;
    EXPECT_EQ(run.parse_capturing({"-pass", "2"}), "");
    EXPECT_EQ(engine.settings.pass, 2);
    EXPECT_EQ(run.parse_capturing({"-pass", "3"}), "pass number can be only 1 or 2\n");
    EXPECT_EQ(engine.settings.pass, 2);
    EXPECT_EQ(run.parse_capturing({"-pass", "0"}), "pass number can be only 1 or 2\n");
    EXPECT_EQ(engine.settings.pass, 2);
}

// A two-part map syncs to its own stream, so "0:1" gives sync 0:1, while the four-part form names
// the sync stream itself. The file part "0x1" is read as the number 1. For -map_meta_data the
// first number is the output file.
TEST(Map, ReadsFileStreamAndSyncStream) {
    ParsedRun run;
    EXPECT_EQ(
        run.parse_capturing({"-map", "0:1", "-map", "0:1:1:0", "-map", "0x1:2", "-map_meta_data", "1:0"}),
        "");
    ASSERT_EQ(engine.stream_maps.size(), 3u);
    const StreamMapEntry& a = engine.stream_maps[0];
    EXPECT_EQ((std::array{a.file, a.stream, a.sync_file, a.sync_stream}), (std::array{0, 1, 0, 1}));
    const StreamMapEntry& b = engine.stream_maps[1];
    EXPECT_EQ((std::array{b.file, b.stream, b.sync_file, b.sync_stream}), (std::array{0, 1, 1, 0}));
    EXPECT_EQ(engine.stream_maps[2].file, 1);
    EXPECT_EQ(engine.stream_maps[2].stream, 2);
    ASSERT_EQ(engine.meta_data_maps.size(), 1u);
    EXPECT_EQ(engine.meta_data_maps[0].out_file, 1);
    EXPECT_EQ(engine.meta_data_maps[0].in_file, 0);
}

// Twenty-one maps are given: the first twenty are kept, and the twenty-first produces one message
// and is dropped.
TEST(Map, RefusesMoreThanTheListHolds) {
    ParsedRun run;
    std::vector<std::string> arguments;
    for (int i = 0; i < 21; ++i)
        arguments.insert(arguments.end(), {"-map", "0:0"});
    EXPECT_EQ(run.parse_capturing(arguments), "Too many maps (at most 20)\n");
    EXPECT_EQ(engine.stream_maps.size(), 20u);
}

// Four characters pack with the first one in the lowest byte. Hex and decimal spellings of the
// same number give the same tag. "010" gives 8, so a leading 0 selects octal. "ab" packs only two
// bytes, and "12ab" is not a whole number, so it is taken as characters.
TEST(CodecTag, NumbersOrFourCharactersLittleEndian) {
    const int xvid = 'X' | ('V' << 8) | ('I' << 16) | ('D' << 24);
    EXPECT_EQ(parse_codec_tag("XVID"), xvid);
    EXPECT_EQ(parse_codec_tag("0x44495658"), xvid);
    EXPECT_EQ(parse_codec_tag("1145656920"), xvid);
    EXPECT_EQ(parse_codec_tag("010"), 8);
    EXPECT_EQ(parse_codec_tag("ab"), 'a' | ('b' << 8));
    EXPECT_EQ(parse_codec_tag("12ab"), '1' | ('2' << 8) | ('a' << 16) | ('b' << 24));
    ParsedRun run;
    run.parse({"-vtag", "XVID", "-atag", "0x55"});
    EXPECT_EQ(engine.settings.vtag, xvid);
    EXPECT_EQ(engine.settings.atag, 0x55);
}

TEST(Matrix, ReadsSixtyFourCoefficientsOrSaysWhereItStopped) {
    std::string full;
    for (int i = 1; i <= 64; ++i)
        full += (i > 1 ? "," : "") + std::to_string(i);
    ParsedRun run;
    // A 65th value after the full 64 is ignored without any message.
    EXPECT_EQ(run.parse_capturing({"-intra_matrix", full + ",99"}), "");
    ASSERT_TRUE(engine.settings.intra_matrix);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ((*engine.settings.intra_matrix)[i], i + 1);

    const std::string short_list = "1,2,3,4,5,6,7,8,9,10";
    // Ten values fill indices 0 to 9, ending with 10 at index 9, and indices 10 to 63 stay 0. The
    // message names index 9.
    EXPECT_EQ(run.parse_capturing({"-inter_matrix", short_list}),
              "Syntax error in matrix \"" + short_list + "\" at coeff 9\n");
    ASSERT_TRUE(engine.settings.inter_matrix);
    EXPECT_EQ((*engine.settings.inter_matrix)[9], 10);
    for (int i = 10; i < 64; ++i)
        EXPECT_EQ((*engine.settings.inter_matrix)[i], 0);
}

// Durations are stored in microseconds: "1" gives 1,000,000, "00:01:02.5" (62.5 s) gives
// 62,500,000, and "-0.25" gives -250,000.
TEST(Times, DurationsInMicrosecondsAndTheTimestampInSeconds) {
    ParsedRun run;
    EXPECT_EQ(run.parse_capturing({"-ss", "1", "-t", "00:01:02.5", "-itsoffset", "-0.25", "-timestamp",
                                   "2008-05-17 12:34:56.789"}),
              "");
    EXPECT_EQ(engine.settings.ss, 1000000);
    EXPECT_EQ(engine.settings.t, 62500000);
    EXPECT_EQ(engine.settings.itsoffset, -250000);
    // The fraction of a second is dropped.
    int64_t expected_us = 0;
    // The expected timestamp comes from the library parser applied to the same text without its
    // fraction, then divided down to whole seconds.
    ASSERT_GE(av_parse_time(&expected_us, "2008-05-17 12:34:56", 0), 0);
    EXPECT_EQ(engine.settings.timestamp, expected_us / 1000000);

    // A refused duration keeps the 62.5 s stored before it.
    EXPECT_EQ(run.parse_capturing({"-t", "soon"}), "Invalid duration for -t: soon\n");
    EXPECT_EQ(engine.settings.t, 62500000);
}

TEST(Misc, VerbosityThreadsFormatAndStatistics) {
    ParsedRun run;
    // -v sets both the stored setting and the engine's log level, and -threads also marks the
    // count as given.
    EXPECT_EQ(run.parse_capturing({"-v", "3", "-threads", "4"}), ""); // no thread-support warning
    EXPECT_EQ(engine.settings.v, 3);
    EXPECT_EQ(engine.log_level, 3);
    EXPECT_EQ(engine.settings.threads, 4);
    EXPECT_EQ(engine.settings.threads_given, 1);
    // A host's default thread count serves only runs whose vector gives none.
    set_default_thread_count(2);
    EXPECT_EQ(codec_thread_count(), 4);
    // The reset clears the parsed thread count but not the host default, so the default of 2 shows
    // through.
    reset_engine_settings();
    EXPECT_EQ(codec_thread_count(), 2);
    // Setting the default to 0 also leaves none behind for later tests in the same process, since
    // the default is process-wide.
    set_default_thread_count(0);
    EXPECT_EQ(codec_thread_count(), 0);

    EXPECT_EQ(run.parse_capturing({"-f", "nosuchformat"}), "Unknown input or output format: nosuchformat\n");
    EXPECT_EQ(run.parse_capturing({"-f", "mp4"}), "");
    ASSERT_NE(engine.settings.forced_output_format, nullptr);
    EXPECT_STREQ(engine.settings.forced_output_format->name, "mp4");
    // A WMV file is an ASF file: the host's name for it is taken quietly.
    EXPECT_EQ(run.parse_capturing({"-f", "wmv"}), "");
    ASSERT_NE(engine.settings.forced_output_format, nullptr);
    EXPECT_STREQ(engine.settings.forced_output_format->name, "asf");

    // Without a name, -vstats picks one that starts with "vstats_" and has the length of
    // "vstats_hhmmss.log".
    EXPECT_EQ(run.parse_capturing({"-vstats"}), "");
    ASSERT_TRUE(engine.settings.vstats_file);
    EXPECT_EQ(engine.settings.vstats_file->size(), std::string("vstats_hhmmss.log").size());
    EXPECT_EQ(engine.settings.vstats_file->rfind("vstats_", 0), 0u);
    // "0x10" for -vc is read as hex, giving 16.
    run.parse({"-vstats_file", "stats.log", "-pix_fmt", "yuv422p", "-vc", "0x10", "-tvstd", "pal"});
    EXPECT_EQ(engine.settings.vstats_file, "stats.log");
    EXPECT_EQ(engine.settings.pix_fmt, AV_PIX_FMT_YUV422P);
    EXPECT_EQ(engine.settings.vc, 16);
    EXPECT_EQ(engine.settings.tvstd, "pal");
}

// The inner block ends the first run, so its destructor releases it before the next ParsedRun
// resets the log level to 1.
TEST(Misc, VerbosityLastsOneRun) {
    {
        ParsedRun run;
        run.parse({"-v", "3"});
        EXPECT_EQ(engine.log_level, 3);
    }
    ParsedRun next;
    EXPECT_EQ(engine.log_level, 1);
    EXPECT_EQ(engine.settings.v, 1);
}

} // namespace

namespace {

// Rejections that leave a request of the user unfulfilled make the run fail; notices and values the
// engine keeps anyway do not (the host's own vectors must never trip one).
TEST(SetupErrors, OnlyUnfulfillableRequestsFailTheRun) {
    struct Case {
        std::vector<std::string> arguments;
        int errors;
    };
    const std::vector<Case> cases = {
        {{"-croptop", "-2"}, 1},
        {{"-padleft", "-2"}, 1},
        {{"-cropleft", "2"}, 1}, // no input yet: nothing to crop
        {{"-intra_matrix", "1,2"}, 1},
        {{"-vbsf", "nosuchfilter"}, 1},
        {{"-target", "pal-foo"}, 1},
        {{"-t", "soon"}, 1},
        {{"-newvideo"}, 1},
        {{"-f", "wmv"}, 0},
        {{"-s", "321x240"}, 0},
        {{"-qdiff", "40"}, 0},
        {{"-pass", "3"}, 0},
        {{"-croptop", "3"}, 0},
        {{"-aspect", "0"}, 0},
    };
    // Each case starts from a fresh reset, so setup_errors counts only what that case's arguments
    // caused. An odd band like -croptop 3 is a notice, but a band outside a frame of size 0 counts
    // as an error.
    for (const Case& c : cases) {
        ParsedRun run;
        run.parse_capturing(c.arguments);
        // The count is compared exactly: one refused request adds one, not merely a nonzero total.
        EXPECT_EQ(engine.setup_errors, c.errors)
            << c.arguments[0] << " " << (c.arguments.size() > 1 ? c.arguments[1] : "");
    }
}

} // namespace
