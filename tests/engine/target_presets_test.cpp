// The target presets: each preset's settings, the norm prefixes, norm guessing and the failures.
#include "media_fixture.h"

#include "engine/options/option_handlers.h"

using engine_test::clip;
using engine_test::ParsedRun;
using engine_test::spec;

namespace {

// Returns the codec option defaults that parsing a preset writes into the engine for one media
// type. The pointer is taken with get(), so it stays owned by engine.
AVCodecContext* defaults(AVMediaType type) {
    return engine.codec_option_defaults[type].get();
}

TEST(TargetPresets, PalDvd) {
    ParsedRun run;
    // parse_capturing returns what the parse printed, and an empty string means the preset applied
    // without any message.
    EXPECT_EQ(run.parse_capturing({"-target", "pal-dvd"}), "");
    const EngineSettings& s = engine.settings;
    EXPECT_EQ(s.vcodec.name, "mpeg2video");
    EXPECT_EQ(s.acodec.name, "ac3");
    ASSERT_NE(s.forced_output_format, nullptr);
    EXPECT_STREQ(s.forced_output_format->name, "dvd");
    EXPECT_EQ(s.s.width, 720);
    EXPECT_EQ(s.s.height, 576);
    EXPECT_EQ(av_cmp_q(s.r, AVRational{25, 1}), 0);
    EXPECT_EQ(s.ar, 48000);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->gop_size, 15);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->bit_rate, 6000000);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->rc_max_rate, 9000000);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->rc_buffer_size, 1835008);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_AUDIO)->bit_rate, 448000);
    EXPECT_EQ(engine.format_option_defaults->packet_size, 2048u);
    // The preset adds exactly one private format option. Its value is compared as the string the
    // parser stores.
    ASSERT_EQ(engine.private_format_options.size(), 1u);
    EXPECT_EQ(engine.private_format_options[0].value, "10080000");
}

// Each preset is parsed under its own ParsedRun in its own scope, so the second block's checks
// read only what film-svcd set.
TEST(TargetPresets, NtscVcdAndFilmSvcd) {
    {
        ParsedRun run;
        EXPECT_EQ(run.parse_capturing({"-target", "ntsc-vcd"}), "");
        const EngineSettings& s = engine.settings;
        EXPECT_EQ(s.s.width, 352);
        EXPECT_EQ(s.s.height, 240);
        EXPECT_EQ(av_cmp_q(s.r, AVRational{30000, 1001}), 0);
        EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->gop_size, 18);
        EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->rc_min_rate, 1150000);
        EXPECT_EQ(s.ac, 2);
        // muxpreload is a float, so it is compared with float tolerance rather than exact
        // equality.
        EXPECT_FLOAT_EQ(s.muxpreload, 0.44f);
        EXPECT_STREQ(s.forced_output_format->name, "vcd");
    }
    {
        ParsedRun run;
        // The scan-offset flag is gone from today's encoders: it is skipped without a word.
        EXPECT_EQ(run.parse_capturing({"-target", "film-svcd"}), "");
        const EngineSettings& s = engine.settings;
        EXPECT_EQ(s.s.width, 480);
        EXPECT_EQ(s.s.height, 480);
        EXPECT_EQ(av_cmp_q(s.r, AVRational{24000, 1001}), 0);
        EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->gop_size, 18);
        EXPECT_EQ(defaults(AVMEDIA_TYPE_VIDEO)->bit_rate, 2040000);
        EXPECT_EQ(s.ar, 44100);
    }
}

TEST(TargetPresets, DvPixelFormats) {
    struct Case {
        const char* target;
        AVPixelFormat format;
        int height;
    };
    const Case cases[] = {{"pal-dv50", AV_PIX_FMT_YUV422P, 576},
                          {"pal-dv", AV_PIX_FMT_YUV420P, 576},
                          {"ntsc-dv", AV_PIX_FMT_YUV411P, 480},
                          {"film-dvx", AV_PIX_FMT_YUV411P, 480}};
    for (const Case& c : cases) {
        ParsedRun run;
        EXPECT_EQ(run.parse_capturing({"-target", c.target}), "") << c.target;
        EXPECT_EQ(engine.settings.pix_fmt, c.format) << c.target;
        EXPECT_EQ(engine.settings.s.height, c.height) << c.target;
        EXPECT_EQ(engine.settings.ar, 48000);
        EXPECT_EQ(engine.settings.ac, 2);
        EXPECT_FALSE(engine.settings.vcodec.name);
        EXPECT_STREQ(engine.settings.forced_output_format->name, "dv");
    }
}

TEST(TargetPresets, UnknownTargetSetsNothing) {
    ParsedRun run;
    // The message names only the part after the norm prefix. Settings keep their defaults: no
    // codec name and a width of 0.
    EXPECT_EQ(run.parse_capturing({"-target", "pal-foo"}), "Unknown target: foo\n");
    EXPECT_FALSE(engine.settings.vcodec.name);
    EXPECT_EQ(engine.settings.s.width, 0);
}

TEST(TargetPresets, NormFollowsTheFrameRate) {
    {
        ParsedRun run; // the default rate of 25 is PAL
        // With no prefix and no input, the norm is guessed from the default rate of 25, which
        // gives PAL and 288 lines for vcd.
        EXPECT_EQ(run.parse_capturing({"-target", "vcd"}), "Assuming PAL for target.\n");
        EXPECT_EQ(engine.settings.s.height, 288);
    }
    const std::string ntsc = clip("ntsc-source.avi", spec("avi", {30000, 1001}));
    const std::string pal = clip("pal-source.avi", spec("avi"));
    const std::string thirty = clip("thirty.avi", spec("avi", {30, 1}));
    ASSERT_FALSE(ntsc.empty() || pal.empty() || thirty.empty());
    {
        ParsedRun run;
        // An input at 30000/1001 makes the guess NTSC, giving 240 lines and that same rate in the
        // settings.
        EXPECT_EQ(run.parse_capturing({"-i", ntsc, "-target", "vcd"}), "Assuming NTSC for target.\n");
        EXPECT_EQ(engine.settings.s.height, 240);
        EXPECT_EQ(av_cmp_q(engine.settings.r, AVRational{30000, 1001}), 0);
    }
    {
        // A rate given after the input says nothing of the norm: the input's own rate decides.
        ParsedRun run;
        EXPECT_EQ(run.parse_capturing({"-i", ntsc, "-r", "30", "-target", "svcd"}),
                  "Assuming NTSC for target.\n");
        EXPECT_EQ(engine.settings.s.height, 480);
    }
    {
        ParsedRun run;
        // With -v 0 the PAL note is not printed, yet the PAL size of 576 lines is still applied.
        EXPECT_EQ(run.parse_capturing({"-v", "0", "-i", pal, "-target", "dvd"}), "");
        EXPECT_EQ(engine.settings.s.height, 576);
    }
    {
        ParsedRun run;
        // A 30/1 input matches no norm, so the three-line message is printed and the preset sets
        // no codec.
        EXPECT_EQ(run.parse_capturing({"-i", thirty, "-target", "dvd"}),
                  "Could not determine norm (PAL/NTSC/NTSC-Film) for target.\n"
                  "Please prefix target with \"pal-\", \"ntsc-\" or \"film-\",\n"
                  "or set a framerate with \"-r xxx\".\n");
        EXPECT_FALSE(engine.settings.vcodec.name);
        EXPECT_EQ(engine.settings.s.height, 240); // the input's size, untouched
    }
}

TEST(TargetPresets, LaterOptionsOverrideThePreset) {
    ParsedRun run;
    // Options that follow the target replace the preset's values: 176x144 replaces the size, and
    // 64k becomes an audio bit rate of 64000.
    run.parse({"-target", "pal-vcd", "-s", "176x144", "-ab", "64k"});
    EXPECT_EQ(engine.settings.s.width, 176);
    EXPECT_EQ(defaults(AVMEDIA_TYPE_AUDIO)->bit_rate, 64000);
}

} // namespace
