/*
 * These tests cover ShownSettingFor, which picks what a setting box shows for an output record.
 * Each case resets an OutputSettings, lets a small function set one field, wraps the items in a
 * MemoryChoiceBox, and compares the returned index and text. When no item holds the value, the
 * expected result is index -1 with generated text such as 720x480 or 1200 kbps. Fields left
 * untouched keep the default item, such as Balanced or Original, selected.
 */
#include "profiles/memory_choice_box.h"
#include "profiles/output_settings.h"
#include "profiles/setting_boxes.h"
#include "profiles/shown_settings.h"

#include <gtest/gtest.h>

namespace {

// set changes only the field under test; index and text are what ShownSettingFor must return for
// the given items.
struct ShownCase {
    SettingList list;
    std::vector<std::string> items;
    void (*set)(OutputSettings&);
    int index;
    const char* text;
};

TEST(ShownSettingFor, PicksTheItemHoldingTheValueElseNamesTheValue) {
    using L = SettingList;
    const std::vector<std::string> sizes = {"320x240 (QVGA)", "480x272 (Zune HD)"};
    const std::vector<std::string> rates = {"128   kbps", "768   kbps", "1000 kbps"};
    const std::vector<std::string> qualities = {"1000 kbps", "Quality 18", "Quality 22", "Fit in 8 MB",
                                                "Custom size…"};
    const std::vector<std::string> speeds = {"Faster", "Balanced", "Better quality"};
    // Items match by value, not by exact text: "1000 kbps" and "29.97    fps" with extra blanks
    // match 1000 and 29.97, while generated text uses a single blank, as in "160 kbps".
    const ShownCase cases[] = {
        {L::vcodec, {"H.264", "MPEG-4", "WMV"}, [](OutputSettings& s) { s.vcodec = "wmv2"; }, 2, "WMV"},
        {L::vsize, sizes, [](OutputSettings& s) { s.width = 480, s.height = 272; }, 1, "480x272 (Zune HD)"},
        {L::vsize, sizes, [](OutputSettings& s) { s.width = 720, s.height = 480; }, -1, "720x480"},
        {L::vbitrate, rates, [](OutputSettings& s) { s.video_bitrate = 1000; }, 2, "1000 kbps"},
        {L::vbitrate, rates, [](OutputSettings& s) { s.video_bitrate = 1200; }, -1, "1200 kbps"},
        {L::vbitrate, qualities, [](OutputSettings& s) { s.quality = 22; }, 2, "Quality 22"},
        {L::vbitrate, qualities, [](OutputSettings& s) { s.quality = 21; }, -1, "Quality 21"},
        {L::vbitrate, qualities, [](OutputSettings& s) { s.size_limit_mb = 8; }, 3, "Fit in 8 MB"},
        {L::vbitrate, qualities, [](OutputSettings& s) { s.size_limit_mb = 12.5; }, -1, "Fit in 12.5 MB"},
        // A size limit keeps the bit rate field empty; an item of the same number is no match.
        {L::vbitrate, qualities, [](OutputSettings& s) { s.video_bitrate = 22; }, -1, "22 kbps"},
        {L::vcodec, {"H.264", "H.265"}, [](OutputSettings& s) { s.vcodec = "libx265"; }, 1, "H.265"},
        {L::vspeed, speeds, [](OutputSettings&) {}, 1, "Balanced"},
        {L::vspeed, speeds, [](OutputSettings& s) { s.encoder_speed = "better"; }, 2, "Better quality"},
        {L::framerate, {"Original", "29.97    fps"}, [](OutputSettings& s) { s.frame_rate = 29.97; }, 1,
         "29.97    fps"},
        {L::framerate, {"Original", "25  fps"}, [](OutputSettings&) {}, 0, "Original"},
        {L::aspect, {"Original", "4:3", "16:9"}, [](OutputSettings& s) { s.aspect = "16:9"; }, 2, "16:9"},
        {L::acodec, {"AAC-LC", "WMA"}, [](OutputSettings& s) { s.acodec = "libfaac"; }, 0, "AAC-LC"},
        {L::achannel, {"Mono", "Stereo"}, [](OutputSettings& s) { s.channels = 2; }, 1, "Stereo"},
        {L::abitrate, {"128   kbps"}, [](OutputSettings& s) { s.audio_bitrate = 160; }, -1, "160 kbps"},
        {L::asample, {"Original", "44100  Hz"}, [](OutputSettings& s) { s.sample_rate = 32000; }, -1, "32000 Hz"},
        {L::avolume, {"50%", "100%"}, [](OutputSettings&) {}, 1, "100%"}, // no volume: unchanged
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << SettingListName(c.list) << " -> " << c.text);
        OutputSettings settings;
        // The reset comes first so that fields other than the one set hold the defaults the
        // no-change cases rely on.
        ResetOutputSettings(settings);
        c.set(settings);
        const MemoryChoiceBox box(c.items);
        const ShownSetting shown = ShownSettingFor(c.list, box, settings);
        EXPECT_EQ(shown.index, c.index);
        EXPECT_EQ(shown.text, c.text);
    }
}

} // namespace
