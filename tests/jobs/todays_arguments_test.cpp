// The vector entries of today's settings: the H.264 profile, H.265 in MP4, the three measures of video
// quality, the encoder speed and the device limits the engine applies to the source.
#include "jobs/arguments/conversion_settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using Arguments = std::vector<std::string>;

// Builds the arguments for a fixed MOV-to-MP4 job after the case's setter has run, then drops the
// first entry so comparisons only see the entries after it.
Arguments Built(const std::function<void(ConversionSettings&)>& set) {
    ConversionSettings settings;
    settings.input_file = "/in/clip.mov";
    settings.output_file = "/out/clip.mp4";
    settings.format = "mp4";
    set(settings);
    // Every field must be set before this call, because the entries read back on the next line are
    // produced here.
    settings.BuildArguments();
    const auto& entries = settings.arguments.Entries();
    return Arguments(entries.begin() + 1, entries.end());
}

// True when `run` appears as one contiguous, ordered stretch of entries; an empty run is found at
// the start of any non-empty list.
bool Holds(const Arguments& arguments, const Arguments& run) {
    return std::search(arguments.begin(), arguments.end(), run.begin(), run.end()) != arguments.end();
}

// Matches whole entries only, so a value such as "768k" never counts as the name "-b".
bool Names(const Arguments& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

TEST(TodaysArguments, EachSettingAddsItsEntriesAndNothingElse) {
    struct Case {
        const char* name;
        std::function<void(ConversionSettings&)> set;
        std::vector<Arguments> present;  // each run of entries appears in this order
        std::vector<std::string> absent; // names that must not appear
    };
    const std::vector<Case> cases = {
        {"Zune H.264 stays Baseline as before",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             // With no profile set, the expected result is the coder value as given and no
             // profile, B-frame, quality, tag or limit entries.
             s.coder = 0;
             s.video_bitrate = 768;
         },
         {{"-coder", "0"}, {"-b", "768k"}},
         {"-profile", "-bf", "-crf", "-preset", "-vtag", "-maxsize", "-rmax", "-sizelimit"}},
        {"High profile codes with CABAC and B-frames",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             s.video_profile = "high";
             // The level is passed on as the integer text "40", not as "4.0".
             s.level = 40;
         },
         {{"-level", "40", "-coder", "1"}, {"-vcodec", "libx264", "-profile", "high", "-bf", "3"}},
         {"-vtag", "-x265-params"}},
        {"Baseline keeps the player defaults",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             s.video_profile = "baseline";
         },
         {{"-profile", "baseline"}},
         {"-coder", "-bf"}},
        {"H.265 is tagged for players and takes its level as its own parameter",
         [](ConversionSettings& s) {
             s.vcodec = "libx265";
             // For H.265 the level is expected inside -x265-params as level-idc=41, together with
             // the hvc1 tag and three B-frames.
             s.level = 41;
         },
         {{"-vcodec", "libx265", "-bf", "3", "-vtag", "hvc1", "-x265-params", "level-idc=41"}},
         {"-profile", "-coder"}},
        {"constant quality replaces the bit rate",
         [](ConversionSettings& s) {
             s.vcodec = "libx265";
             // Quality 24 while a bit rate is also set: -crf is expected and -b is not, but the
             // buffer and rate cap still appear, buffer first.
             s.quality = 24;
             s.video_bitrate = 1000;
             s.max_rate = 8000;
             s.buffer_size = 12000;
         },
         {{"-bufsize", "12000k", "-maxrate", "8000k"}, {"-crf", "24"}},
         {"-b"}},
        {"constant quality needs an encoder that has it",
         [](ConversionSettings& s) {
             // libxvid is expected to get neither -crf nor -b even though a quality is set.
             s.vcodec = "libxvid";
             s.quality = 24;
         },
         {},
         {"-crf", "-b"}},
        {"a size limit replaces the bit rate, in bytes, and brings the quality its file is first tried at",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             // 12.5 MB becomes -sizelimit 12500000: decimal megabytes, 12.5 × 1,000,000 bytes,
             // with the given quality 20 as the first attempt.
             s.size_limit_mb = 12.5;
             s.quality = 20;
             s.video_bitrate = 1000;
         },
         {{"-sizelimit", "12500000", "-crf", "20"}},
         {"-b"}},
        {"a size limit without a quality tries the encoder's usual one",
         [](ConversionSettings& s) {
             s.vcodec = "libx265";
             // With no quality given, libx265 is expected to start at -crf 27.
             s.size_limit_mb = 8;
         },
         {{"-sizelimit", "8000000", "-crf", "27"}},
         {"-b"}},
        {"a size limit on an encoder without a quality mode goes straight to two passes",
         [](ConversionSettings& s) {
             // mpeg4 gets only -sizelimit, with no -crf and no bit rate.
             s.vcodec = "mpeg4";
             s.size_limit_mb = 8;
         },
         {{"-sizelimit", "8000000"}},
         {"-crf", "-b"}},
        {"encoder speed picks the x26x presets; Balanced adds none",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             // The speed names map to x26x presets: "faster" gives veryfast, "better" gives slow,
             // and an empty name gives no -preset at all.
             s.encoder_speed = "faster";
         },
         {{"-preset", "veryfast"}},
         {}},
        {"better quality",
         [](ConversionSettings& s) {
             s.vcodec = "libx265";
             s.encoder_speed = "better";
         },
         {{"-preset", "slow"}},
         {}},
        {"balanced",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             s.encoder_speed = "";
         },
         {},
         {"-preset"}},
        {"other encoders have no presets",
         [](ConversionSettings& s) {
             // wmv2 is expected to ignore the speed completely.
             s.vcodec = "wmv2";
             s.encoder_speed = "faster";
         },
         {},
         {"-preset"}},
        {"the box and the cap follow the fixed size and rate",
         [](ConversionSettings& s) {
             s.vcodec = "libx264";
             // The box is written as WxH and the rate cap with six decimals (30 becomes
             // "30.000000"); with only limits set, no fixed -s or -r is added.
             s.max_width = 1920;
             s.max_height = 1080;
             s.max_frame_rate = 30;
         },
         {{"-maxsize", "1920x1080", "-rmax", "30.000000"}},
         {"-s", "-r"}},
    };
    // Each case builds from fresh settings, so nothing carries over between cases; SCOPED_TRACE
    // tags every failure with the case name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Arguments arguments = Built(c.set);
        for (const Arguments& run : c.present)
            EXPECT_TRUE(Holds(arguments, run)) << testing::PrintToString(arguments);
        for (const std::string& name : c.absent)
            EXPECT_FALSE(Names(arguments, name)) << name << " in " << testing::PrintToString(arguments);
        // The input comes first and the output last, whatever was added.
        EXPECT_TRUE(Holds(arguments, {"-y", "-i", "/in/clip.mov"}));
        // The output path must remain the last entry, whatever each case added.
        EXPECT_EQ(arguments.back(), "/out/clip.mp4");
    }
}

TEST(TodaysArguments, TheDeviceLimitsComeAfterTheInputAndTheFixedSize) {
    const Arguments arguments = Built([](ConversionSettings& s) {
        s.vcodec = "libx264";
        s.width = 640;
        s.height = 480;
        s.frame_rate = 25;
        s.max_width = 320;
        s.max_height = 240;
        s.max_frame_rate = 15;
    });
    // Finds the first occurrence of a name; a missing name yields end(), which compares as later
    // than every entry that is present.
    const auto at = [&](const char* name) { return std::find(arguments.begin(), arguments.end(), name); };
    // Checked order: the input, then the fixed size, then the box; separately, the fixed rate
    // comes before the rate cap.
    EXPECT_LT(at("-i"), at("-s"));
    EXPECT_LT(at("-s"), at("-maxsize"));
    EXPECT_LT(at("-r"), at("-rmax"));
}

} // namespace
