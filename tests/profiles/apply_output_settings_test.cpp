/*
 * Tests ApplyOutputSettings, which fills an OutputSettings either from one element of a parsed
 * profile file or, when the profile box selects item 0, from the custom setting boxes. The free
 * helpers parse an inline profileList, fill a box with FillProfileBox and pad it so any index can
 * be chosen. The CustomSettings fixture instead puts one item into chosen setting boxes and
 * selects it. Most tests reset the settings first, so a field left at -1, 0 or empty shows what
 * the applied path did not set.
 */
#include <gtest/gtest.h>

#include <string>

#include "profiles/apply_output_settings.h"
#include "profiles/choice_lists.h"
#include "profiles/memory_choice_box.h"

namespace {

// Parses text while capturing stdout, so anything the parser prints stays out of the test output;
// the captured text is thrown away.
void ParseQuietly(XmlDocument& document, const std::string& text) {
    testing::internal::CaptureStdout();
    document.Parse(text.data(), text.size());
    testing::internal::GetCapturedStdout();
}

// Applies the profile at box index selected of a profile file holding profile_elements.
OutputSettings ApplyProfiles(const std::string& profile_elements, int selected) {
    XmlDocument profiles;
    ParseQuietly(profiles, "<xml><profileList>" + profile_elements + "</profileList></xml>");
    MemoryChoiceBox profile_box;
    profiles.ResetCursor();
    FillProfileBox(profiles, profile_box);
    // Pads the box with filler items so indexes past the last profile can be selected.
    // FillProfileBox puts the custom entry at 0, so item 1 is the first profile.
    while (profile_box.ItemCount() <= selected)
        profile_box.AddItem("beyond the file");
    profile_box.SetSelectedIndex(selected);
    MemorySettingBoxes boxes;
    OutputSettings settings;
    // The reset gives the baseline the expectations compare against, for example the encoder
    // integers at -1 as the first test checks.
    ResetOutputSettings(settings);
    ApplyOutputSettings(profiles, profile_box, boxes.View(), settings);
    return settings;
}

// Wraps one profile element and selects index 1, the first profile after the custom entry.
OutputSettings Apply(const std::string& profile_attributes) {
    return ApplyProfiles("<profile " + profile_attributes + "/>", 1);
}

TEST(ApplyProfile, H264ProfileSetsItsFieldsAndLeavesTheEncoderIntegersUnset) {
    OutputSettings s =
        Apply("name=\"n\" vcodec=\"H.264\" acodec=\"AAC-LC\" format=\"mp4\" vwidth=\"320\" vheight=\"240\"");
    EXPECT_EQ(s.vcodec, "libx264");
    EXPECT_EQ(s.acodec, "libfaac");
    EXPECT_EQ(s.format, "mp4");
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    for (int value :
         {s.bitexact, s.level, s.coder, s.bitrate_tolerance, s.buffer_size, s.max_rate, s.gop_size})
        EXPECT_EQ(value, -1);
    EXPECT_EQ(s.video_bitrate, 0);
    EXPECT_EQ(s.aspect, "");
}

// Each attribute maps to one field. Codec names are translated, WMV to wmv2 and WMA to wmav2, and
// vframerate and abitrate are read as decimals.
TEST(ApplyProfile, EveryAttributeReachesItsField) {
    OutputSettings s = Apply(
        "target=\"ntsc-dvd\" vcodec=\"WMV\" vbitrate=\"768\" vwidth=\"480\" vheight=\"272\" vaspect=\"16:9\" "
        "vframerate=\"29.97\" acodec=\"WMA\" abitrate=\"96.5\" achannels=\"1\" asamplerate=\"44100\" "
        "avol=\"300\" "
        "bitexact=\"1\" level=\"21\" coder=\"0\" bt=\"100\" bufsize=\"2000\" maxrate=\"2500\" g=\"150\" "
        "format=\"asf\"");
    EXPECT_EQ(s.target, "ntsc-dvd");
    EXPECT_EQ(s.vcodec, "wmv2");
    EXPECT_EQ(s.video_bitrate, 768);
    EXPECT_EQ(s.width, 480);
    EXPECT_EQ(s.height, 272);
    EXPECT_EQ(s.aspect, "16:9");
    EXPECT_DOUBLE_EQ(s.frame_rate, 29.97);
    EXPECT_EQ(s.acodec, "wmav2");
    EXPECT_DOUBLE_EQ(s.audio_bitrate, 96.5);
    EXPECT_EQ(s.channels, 1);
    EXPECT_EQ(s.sample_rate, 44100);
    EXPECT_EQ(s.volume, 300); // the engine's scale, no percentage
    EXPECT_EQ(s.bitexact, 1);
    EXPECT_EQ(s.level, 21);
    EXPECT_EQ(s.coder, 0);
    EXPECT_EQ(s.bitrate_tolerance, 100);
    EXPECT_EQ(s.buffer_size, 2000);
    EXPECT_EQ(s.max_rate, 2500);
    EXPECT_EQ(s.gop_size, 150);
    EXPECT_EQ(s.format, "asf");
}

// Today's attributes: the Video Quality words in vbitrate, the H.264 profile, the encoder speed and the
// device limits the engine applies to the source.
TEST(ApplyProfile, TodaysAttributesReachTheirFields) {
    struct Case {
        const char* attributes;
        int video_bitrate, quality;
        double size_limit_mb;
        const char* encoder_speed;
    };
    // vbitrate holds a plain kbps number, "Quality N" or "Fit in N MB", and only one of the three
    // fields is set. vspeed maps "faster" to faster, "better" and "Better quality" to better, and
    // "balanced" to empty.
    const Case cases[] = {
        {"vbitrate=\"1000\"", 1000, 0, 0, ""},
        {"vbitrate=\"Quality 22\" vspeed=\"faster\"", 0, 22, 0, "faster"},
        {"vbitrate=\"Fit in 8 MB\" vspeed=\"better\"", 0, 0, 8, "better"},
        {"vbitrate=\"Fit in 12.5 MB\" vspeed=\"Better quality\"", 0, 0, 12.5, "better"},
        {"vbitrate=\"Quality 99\" vspeed=\"balanced\"", 0, 0, 0, ""}, // beyond the scale: no measure
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The H.265 display name maps to libx265 in every case.
        const OutputSettings s = Apply(std::string("name=\"n\" vcodec=\"H.265\" ") + c.attributes);
        EXPECT_EQ(s.vcodec, "libx265");
        EXPECT_EQ(s.video_bitrate, c.video_bitrate);
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_DOUBLE_EQ(s.size_limit_mb, c.size_limit_mb);
        EXPECT_EQ(s.encoder_speed, c.encoder_speed);
    }
    // vprofile and the vmax attributes fill their own fields and leave width unset.
    const OutputSettings s = Apply("name=\"n\" vprofile=\"high\" vmaxwidth=\"1920\" vmaxheight=\"1080\" "
                                   "vmaxframerate=\"59.94\"");
    EXPECT_EQ(s.video_profile, "high");
    EXPECT_EQ(s.max_width, 1920);
    EXPECT_EQ(s.max_height, 1080);
    EXPECT_DOUBLE_EQ(s.max_frame_rate, 59.94);
    EXPECT_EQ(s.width, 0); // a box is no fixed size
}

TEST(ApplyProfile, AbsentEmptyOrUnknownValues) {
    // Empty vwidth reads as 0, empty coder keeps -1, and empty target stays empty.
    OutputSettings s =
        Apply("vcodec=\"MPEG4\" acodec=\"aac-lc\" vwidth=\"\" coder=\"\" format=\"\" target=\"\"");
    EXPECT_EQ(s.vcodec, ""); // names are compared whole and case-sensitive
    EXPECT_EQ(s.acodec, "");
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.coder, -1);
    EXPECT_EQ(s.format, "wmv"); // a profile without a format writes WMV files
    EXPECT_EQ(s.target, "");
    EXPECT_EQ(Apply("vcodec=\"H.264\" acodec=\"AAC-LC\"").format, "wmv");
}

TEST(ApplyProfile, TheBoxIndexPicksTheProfile) {
    // Index n picks the nth child of profileList whatever its element name. Index 4 is a padded
    // item beyond the three children: width stays 0 and format stays empty, unlike a profile
    // without format, which gets wmv.
    const std::string three = "<profile vwidth=\"1\"/><profile vwidth=\"2\"/><other vwidth=\"3\"/>";
    EXPECT_EQ(ApplyProfiles(three, 1).width, 1);
    EXPECT_EQ(ApplyProfiles(three, 2).width, 2);  // the third entry is the second profile
    EXPECT_EQ(ApplyProfiles(three, 3).width, 3);  // siblings count whatever their names
    EXPECT_EQ(ApplyProfiles(three, -1).width, 1); // no selection: the first profile
    OutputSettings beyond = ApplyProfiles(three, 4);
    EXPECT_EQ(beyond.width, 0);
    EXPECT_EQ(beyond.format, "");
}

// The box is filled once and ApplyOutputSettings runs twice without a cursor reset in between.
// Both runs must reach the profile at index 2, so applying does not depend on where FillProfileBox
// left the cursor.
TEST(ApplyProfile, RepeatedRunsStartFromTheFirstProfile) {
    XmlDocument profiles;
    ParseQuietly(profiles,
                 "<xml><profileList><profile vwidth=\"1\"/><profile vwidth=\"2\"/></profileList></xml>");
    MemoryChoiceBox profile_box;
    profiles.ResetCursor();
    FillProfileBox(profiles, profile_box); // leaves the cursor on the last profile
    profile_box.SetSelectedIndex(2);
    MemorySettingBoxes boxes;
    for (int run = 0; run < 2; ++run) {
        OutputSettings settings;
        ApplyOutputSettings(profiles, profile_box, boxes.View(), settings);
        EXPECT_EQ(settings.width, 2) << run;
    }
}

// An unparsed document and an empty box must leave the checked fields as a default-constructed
// OutputSettings has them.
TEST(ApplyProfile, NoProfileFileLeavesTheResetSettings) {
    XmlDocument empty;
    MemoryChoiceBox profile_box; // FillProfileBox added nothing: no selection
    MemorySettingBoxes boxes;
    OutputSettings settings;
    ApplyOutputSettings(empty, profile_box, boxes.View(), settings);
    OutputSettings reset;
    EXPECT_EQ(settings.vcodec, reset.vcodec);
    EXPECT_EQ(settings.format, reset.format);
    EXPECT_EQ(settings.width, reset.width);
    EXPECT_EQ(settings.coder, reset.coder);
}

// The custom branch: item 0 selected, the ten boxes read.
class CustomSettings : public testing::Test {
  protected:
    // Replaces the box's built-in items with this single item and selects it, so the custom path
    // reads exactly this text.
    void Select(SettingList list, const std::string& item) {
        MemoryChoiceBox& box = m_boxes[list];
        box.Clear();
        box.AddItem(item);
        box.SetSelectedIndex(0);
    }
    // Selecting kCustomProfileName at index 0 takes the custom branch, and the empty document
    // leaves only the boxes to read from.
    OutputSettings Apply() {
        XmlDocument profiles;
        MemoryChoiceBox profile_box({kCustomProfileName, "A profile"});
        profile_box.SetSelectedIndex(0);
        OutputSettings settings;
        ResetOutputSettings(settings);
        ApplyOutputSettings(profiles, profile_box, m_boxes.View(), settings);
        return settings;
    }
    MemorySettingBoxes m_boxes;
};

TEST_F(CustomSettings, VideoCodecDecidesFormatAndAudio) {
    struct Case {
        const char* video;
        const char* audio;
        const char* vcodec;
        const char* acodec;
        const char* format;
    };
    // The video item decides format and may override audio. H.264, H.265 and MPEG-4 (spaces
    // trimmed) give mp4 and libfaac whatever audio says, and WMV gives wmv2, wmav2 and wmv. An
    // unknown video item leaves vcodec and format empty, and the audio item alone picks acodec:
    // WMA to wmav2, AAC-LC to libfaac, anything else nothing.
    const Case cases[] = {
        {"H.264", "WMA", "libx264", "libfaac", "mp4"},
        {"H.265", "WMA", "libx265", "libfaac", "mp4"},
        {" MPEG-4 ", "WMA", "libxvid", "libfaac", "mp4"},
        {"WMV", "AAC-LC", "wmv2", "wmav2", "wmv"},
        {"MPEG4", "WMA", "", "wmav2", ""}, // the built-in item lacks the hyphen
        {"MPEG4", " AAC-LC ", "", "libfaac", ""},
        {"MPEG4", "MP4", "", "", ""},
    };
    for (const Case& c : cases) {
        Select(SettingList::vcodec, c.video);
        Select(SettingList::acodec, c.audio);
        OutputSettings s = Apply();
        EXPECT_EQ(s.vcodec, c.vcodec) << c.video << '/' << c.audio;
        EXPECT_EQ(s.acodec, c.acodec) << c.video << '/' << c.audio;
        EXPECT_EQ(s.format, c.format) << c.video << '/' << c.audio;
    }
}

TEST_F(CustomSettings, VideoSize) {
    struct Case {
        const char* item;
        int width;
        int height;
    };
    // The trimmed item is split at 'x', and the text on each side is read by the integer rule. So
    // "Original", an empty side or "(5)" gives 0, and "(5)x7" gives 0 by 7.
    const Case cases[] = {
        {"352x288 (CIF)", 352, 288},
        {"1920x1080 (hd1080)", 1920, 1080},
        {"176x120", 176, 120},
        {" 128x96  (SQCIF) ", 128, 96},
        {"Original", 0, 0},
        {"x480", 0, 480},
        {"640x", 640, 0},
        {"(5)x7", 0, 7},
        {"", 0, 0},
    };
    for (const Case& c : cases) {
        Select(SettingList::vsize, c.item);
        OutputSettings s = Apply();
        EXPECT_EQ(s.width, c.width) << '"' << c.item << '"';
        EXPECT_EQ(s.height, c.height) << '"' << c.item << '"';
    }
}

TEST_F(CustomSettings, RatesAspectAndVolume) {
    // Items carry units and padding, and only their leading numbers are read; the aspect text is
    // trimmed.
    Select(SettingList::vbitrate, "384   kbps");
    Select(SettingList::framerate, "29.97    fps");
    Select(SettingList::aspect, " 16:9 ");
    Select(SettingList::abitrate, "128   kbps");
    Select(SettingList::asample, "44100  Hz");
    Select(SettingList::avolume, "150%");
    OutputSettings s = Apply();
    EXPECT_EQ(s.video_bitrate, 384);
    EXPECT_DOUBLE_EQ(s.frame_rate, 29.97);
    EXPECT_EQ(s.aspect, "16:9");
    EXPECT_DOUBLE_EQ(s.audio_bitrate, 128);
    EXPECT_EQ(s.sample_rate, 44100);
    // Volume is a percentage scaled to 256 per 100%: 150 * 256 / 100 = 384.
    EXPECT_EQ(s.volume, 384);

    // "Original", even padded, keeps the source: frame rate and sample rate 0 and an empty aspect.
    Select(SettingList::framerate, "Original");
    Select(SettingList::aspect, "Original");
    Select(SettingList::asample, " Original ");
    s = Apply();
    EXPECT_DOUBLE_EQ(s.frame_rate, 0);
    EXPECT_EQ(s.aspect, "");
    EXPECT_EQ(s.sample_rate, 0);

    // The engine keeps the shape with black bands when asked with "keep".
    Select(SettingList::aspect, "Keep shape");
    EXPECT_EQ(Apply().aspect, "keep");
}

TEST_F(CustomSettings, VolumePercentage) {
    struct Case {
        const char* item;
        int volume;
    };
    // Each value is percent * 256 / 100, truncated toward zero: 33% gives 8448 / 100 = 84, -33%
    // gives -84, and empty text gives 0.
    const Case cases[] = {{"100%", 256}, {"50%", 128}, {"250%", 640}, {"33%", 84}, {"-33%", -84}, {"", 0}};
    for (const Case& c : cases) {
        Select(SettingList::avolume, c.item);
        EXPECT_EQ(Apply().volume, c.volume) << '"' << c.item << '"';
    }
    // A box with no selection also gives volume 0.
    m_boxes[SettingList::avolume].SetSelectedIndex(-1);
    EXPECT_EQ(Apply().volume, 0);
}

TEST_F(CustomSettings, ChannelsComeFromTheSelectedIndex) {
    MemoryChoiceBox& channels = m_boxes[SettingList::achannel];
    channels.Clear();
    for (const char* item : {"Stereo", "Mono", "5.1"})
        channels.AddItem(item); // the text is not read
    // channels is the selected index plus one, so no selection (-1) gives 0 and the third item
    // gives 3.
    for (int index : {-1, 0, 1, 2}) {
        channels.SetSelectedIndex(index);
        EXPECT_EQ(Apply().channels, index + 1);
    }
}

TEST_F(CustomSettings, BoxesWithoutSelectionGiveNothing) {
    OutputSettings s = Apply(); // built-in items, nothing selected
    EXPECT_EQ(s.vcodec, "");
    EXPECT_EQ(s.acodec, "");
    EXPECT_EQ(s.format, "");
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 0);
    EXPECT_EQ(s.video_bitrate, 0);
    EXPECT_EQ(s.channels, 0);
    EXPECT_EQ(s.volume, 0);
    EXPECT_EQ(s.coder, -1); // the custom settings never set encoder integers
}

TEST_F(CustomSettings, VideoQualityAndEncoderSpeedBoxes) {
    struct Case {
        const char* quality_item;
        const char* speed_item;
        int video_bitrate, quality;
        double size_limit_mb;
        const char* encoder_speed;
    };
    // The same vbitrate words as the profile attribute. The speed box's display words map Faster
    // to faster, Better quality to better and Balanced to empty.
    const Case cases[] = {
        {"1500 kbps", "Balanced", 1500, 0, 0, ""},
        {"Quality 18", "Faster", 0, 18, 0, "faster"},
        {"Fit in 25 MB", "Better quality", 0, 0, 25, "better"},
        {"Custom size…", "Balanced", 0, 0, 0, ""}, // the window replaces it by the size asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality_item);
        Select(SettingList::vbitrate, c.quality_item);
        Select(SettingList::vspeed, c.speed_item);
        const OutputSettings s = Apply();
        EXPECT_EQ(s.video_bitrate, c.video_bitrate);
        EXPECT_EQ(s.quality, c.quality);
        EXPECT_DOUBLE_EQ(s.size_limit_mb, c.size_limit_mb);
        EXPECT_EQ(s.encoder_speed, c.encoder_speed);
    }
}

} // namespace
