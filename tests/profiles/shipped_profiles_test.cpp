// The profile and choice-list files shipped beside the programs (copied into the build's program folder).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "profiles/apply_output_settings.h"
#include "profiles/choice_lists.h"
#include "profiles/profile_catalog.h"
#include "profiles/video_quality.h"

namespace {

// Resolves the folder the way the programs do, from the folder of the running test binary, so
// these tests read the files copied beside it.
std::filesystem::path ShippedSettingFolder() {
    return SettingFolderOf(RunningProgramFolder());
}

// One row per earlier profile, in file order; -1 appears where the applied settings are expected
// to hold -1, as in the WMV rows' level, coder, rate and buffer.
struct ExpectedProfile {
    const char* name;
    const char* vcodec;
    int width, height;
    const char* aspect;
    int video_bitrate, level, coder, max_rate, buffer_size;
    const char* acodec;
    double audio_bitrate;
    int sample_rate;
    const char* format;
};

// What each shipped profile must give; the device limits are checked separately below.
const ExpectedProfile kShipped[] = {
    {"Zune HD - H.264 480x272", "libx264", 480, 272, "keep", 1000, 21, 0, 2000, 2000, "libfaac", 128, 44100,
     "mp4"},
    {"Zune HD TV out - H.264 720x480", "libx264", 720, 480, "", 2500, 30, 0, 4000, 4000, "libfaac", 160,
     48000, "mp4"},
    {"Zune HD - MPEG-4 480x272", "libxvid", 480, 272, "keep", 1200, 4, -1, 2500, 2500, "libfaac", 128, 44100,
     "mp4"},
    {"Zune HD TV out - MPEG-4 720x480", "libxvid", 720, 480, "", 2500, 5, -1, 4000, 4000, "libfaac", 160,
     48000, "mp4"},
    {"Zune HD - WMV 480x272", "wmv2", 480, 272, "keep", 1200, -1, -1, -1, -1, "wmav2", 128, 44100, "wmv"},
    {"Zune - H.264 320x240", "libx264", 320, 240, "keep", 768, 20, 0, 1500, 1500, "libfaac", 128, 44100,
     "mp4"},
    {"Zune TV out - H.264 640x480", "libx264", 640, 480, "keep", 1500, 30, 0, 2500, 2500, "libfaac", 128,
     44100, "mp4"},
    {"Zune - MPEG-4 320x240", "libxvid", 320, 240, "keep", 768, 4, -1, 2000, 2000, "libfaac", 128, 44100,
     "mp4"},
    {"Zune TV out - MPEG-4 640x480", "libxvid", 640, 480, "keep", 1500, 4, -1, 2500, 2500, "libfaac", 128,
     44100, "mp4"},
    {"Zune and Zune 30 - WMV 320x240", "wmv2", 320, 240, "keep", 768, -1, -1, -1, -1, "wmav2", 128, 44100,
     "wmv"},
    {"Zune TV out - WMV 640x480", "wmv2", 640, 480, "keep", 1500, -1, -1, -1, -1, "wmav2", 128, 44100, "wmv"},
};

// Today's players, after the Zune profiles: the codec and H.264 profile, the level, the box the picture is
// shrunk into and the highest rate, the measure of quality, the level's rate and buffer, the sound.
struct TodaysProfile {
    const char* name;
    const char* vcodec;
    const char* video_profile;
    // max_width and max_height are a box the source picture is kept within, not a fixed size; the
    // applied width and height stay 0.
    int level, max_width, max_height;
    double max_frame_rate;
    const char* quality; // the Video Quality words
    int max_rate, buffer_size;
    double audio_bitrate;
    int sample_rate;
};

// Listed in file order right after kShipped, so row i sits at box index i + 1 + the size of
// kShipped, after the custom entry and the earlier rows.
const TodaysProfile kTodays[] = {
    {"Phone - H.264 480p", "libx264", "main", 31, 854, 480, 30, "Quality 23", 4000, 8000, 160, 48000},
    {"Phone and tablet - H.264 720p", "libx264", "main", 31, 1280, 720, 30, "Quality 22", 6000, 12000, 160,
     48000},
    {"Phone and tablet - H.264 1080p", "libx264", "high", 40, 1920, 1080, 30, "Quality 22", 10000, 20000, 160,
     48000},
    {"Phone and tablet - H.265 1080p", "libx265", "", 40, 1920, 1080, 30, "Quality 24", 8000, 12000, 160,
     48000},
    {"TV and streaming stick - H.264 1080p (High 4.0)", "libx264", "high", 40, 1920, 1080, 30, "Quality 20",
     15000, 25000, 160, 48000},
    {"TV and streaming stick - H.264 1080p60 (High 4.2)", "libx264", "high", 42, 1920, 1080, 60, "Quality 20",
     25000, 50000, 160, 48000},
    {"TV and streaming stick - H.265 1080p60", "libx265", "", 41, 1920, 1080, 60, "Quality 22", 15000, 20000,
     160, 48000},
    {"Chat - Fit in 8 MB (H.264 720p)", "libx264", "high", 31, 1280, 720, 30, "Fit in 8 MB", 14000, 14000, 96,
     44100},
    {"Chat - Fit in 10 MB (H.264 720p)", "libx264", "high", 31, 1280, 720, 30, "Fit in 10 MB", 14000, 14000,
     96, 44100},
    {"Mail and web - Fit in 25 MB (H.264 1080p)", "libx264", "high", 40, 1920, 1080, 30, "Fit in 25 MB", 20000,
     25000, 128, 48000},
    {"Web - Fit in 50 MB (H.264 1080p)", "libx264", "high", 40, 1920, 1080, 30, "Fit in 50 MB", 20000, 25000,
     128, 48000},
};

class ShippedProfiles : public testing::Test {
  protected:
    // The catalog is built once per test from the shipped folder; its constructor reads the
    // profile file, which later edits do not change.
    ShippedProfiles() : m_catalog(ShippedSettingFolder()) {}

    // Fills fresh boxes so each call starts from the file's defaults, selects the profile at index
    // (0 is the custom entry), and applies it onto reset settings so fields the profile leaves
    // alone hold the reset values.
    OutputSettings ApplyIndex(int index) {
        MemoryChoiceBox profile_box;
        MemorySettingBoxes boxes;
        m_catalog.FillBoxes(profile_box, boxes.View());
        profile_box.SetSelectedIndex(index);
        OutputSettings settings;
        ResetOutputSettings(settings);
        m_catalog.Apply(profile_box, boxes.View(), settings);
        return settings;
    }

    ProfileCatalog m_catalog;
};

TEST_F(ShippedProfiles, TheFileReadsWholeAndListsEveryProfile) {
    ASSERT_EQ(m_catalog.LoadResult(), 0) << m_catalog.ProfileFile();
    std::vector<std::string> names = m_catalog.ProfileNames();
    // One name per row of both tables plus the custom entry at index 0.
    ASSERT_EQ(names.size(), std::size(kShipped) + std::size(kTodays) + 1);
    EXPECT_EQ(names[0], kCustomProfileName);
    for (std::size_t i = 0; i < std::size(kShipped); ++i)
        EXPECT_EQ(names[i + 1], kShipped[i].name);
    for (std::size_t i = 0; i < std::size(kTodays); ++i)
        EXPECT_EQ(names[i + 1 + std::size(kShipped)], kTodays[i].name);
}

TEST_F(ShippedProfiles, TodaysProfilesGiveTheSettingsTheirAttributesSay) {
    for (std::size_t i = 0; i < std::size(kTodays); ++i) {
        const TodaysProfile& e = kTodays[i];
        SCOPED_TRACE(e.name);
        // With the custom entry at 0 and eleven earlier rows, the first row of this table is box
        // index 12.
        const OutputSettings s = ApplyIndex(int(i + 1 + std::size(kShipped)));
        EXPECT_EQ(s.vcodec, e.vcodec);
        EXPECT_EQ(s.video_profile, e.video_profile);
        EXPECT_EQ(s.level, e.level);
        // No fixed size, rate or shape: the source's, kept inside the box and under the cap.
        EXPECT_EQ(s.width, 0);
        EXPECT_EQ(s.height, 0);
        EXPECT_EQ(s.frame_rate, 0);
        EXPECT_EQ(s.aspect, "");
        EXPECT_EQ(s.max_width, e.max_width);
        EXPECT_EQ(s.max_height, e.max_height);
        EXPECT_DOUBLE_EQ(s.max_frame_rate, e.max_frame_rate);
        EXPECT_EQ(VideoQualityText(s), e.quality);
        // The Video Quality words carry the measure, so no fixed bit rate is set; the Fit in rows
        // rely on a size limit instead.
        EXPECT_EQ(s.video_bitrate, 0);
        EXPECT_EQ(s.max_rate, e.max_rate);
        EXPECT_EQ(s.buffer_size, e.buffer_size);
        // An empty encoder_speed is the Balanced speed, as the EncoderSpeed test maps Balanced to
        // "".
        EXPECT_EQ(s.encoder_speed, "");
        EXPECT_EQ(s.acodec, "libfaac");
        EXPECT_DOUBLE_EQ(s.audio_bitrate, e.audio_bitrate);
        EXPECT_EQ(s.channels, 2);
        EXPECT_EQ(s.sample_rate, e.sample_rate);
        EXPECT_EQ(s.format, "mp4");
    }
}

// The levels' limits (H.264 Table A-1 with High's 1.25 times the rate and buffer; H.265 Main tier): the box
// at the highest rate must fit the level whichever way round the picture stands.
struct CodecLevel {
    const char* vcodec;
    int level;
    double max_frame_units, max_units_per_second; // H.264: macroblocks; H.265: luma samples
    int max_kbps, max_cpb_kbit;                   // H.264: Main's
};
// Looked up by codec and level together; a profile whose pair is absent fails the ASSERT below.
constexpr CodecLevel kCodecLevels[] = {
    {"libx264", 31, 3600, 108000, 14000, 14000},      {"libx264", 40, 8192, 245760, 20000, 25000},
    {"libx264", 42, 8704, 522240, 50000, 62500},      {"libx265", 40, 2228224, 66846720, 12000, 12000},
    {"libx265", 41, 2228224, 133693440, 20000, 20000},
};

TEST_F(ShippedProfiles, TodaysProfilesStayWithinTheirLevels) {
    for (std::size_t i = 0; i < std::size(kTodays); ++i) {
        SCOPED_TRACE(kTodays[i].name);
        const OutputSettings s = ApplyIndex(int(i + 1 + std::size(kShipped)));
        const CodecLevel* level = nullptr;
        for (const CodecLevel& l : kCodecLevels)
            if (s.vcodec == l.vcodec && s.level == l.level) level = &l;
        ASSERT_NE(level, nullptr) << s.level;
        const bool h264 = s.vcodec == "libx264";
        // H.264 counts 16x16 macroblocks rounded up: 854x480 gives 54*30 = 1620, under level 31's
        // 3600, and 1620*30 = 48600 per second, under 108000. H.265 counts luma samples: 1920*1080
        // = 2073600, under 2228224.
        const double frame_units = h264 ? double((s.max_width + 15) / 16) * ((s.max_height + 15) / 16)
                                        : double(s.max_width) * s.max_height;
        // The product of width and height is the same whichever way the picture stands, which
        // covers the portrait case named above.
        EXPECT_LE(frame_units, level->max_frame_units);
        EXPECT_LE(frame_units * s.max_frame_rate, level->max_units_per_second);
        // High allows 1.25 times Main's rate and buffer, so level 40 permits 20000*1.25 = 25000
        // kbit/s; the H.265 rows have an empty video_profile and keep a scale of 1.
        const double scale = s.video_profile == "high" ? 1.25 : 1.0;
        EXPECT_LE(s.max_rate, level->max_kbps * scale);
        EXPECT_LE(s.buffer_size, level->max_cpb_kbit * scale);
        EXPECT_LE(s.audio_bitrate, 160);
        EXPECT_LE(s.sample_rate, 48000);
    }
}

TEST_F(ShippedProfiles, EachProfileGivesTheSettingsItsAttributesSay) {
    for (std::size_t i = 0; i < std::size(kShipped); ++i) {
        const ExpectedProfile& e = kShipped[i];
        // The earlier rows start at box index 1, after the custom entry.
        OutputSettings s = ApplyIndex(static_cast<int>(i) + 1);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(s.vcodec, e.vcodec);
        EXPECT_EQ(s.width, e.width);
        EXPECT_EQ(s.height, e.height);
        EXPECT_EQ(s.aspect, e.aspect);
        // The frame rate, group size, zero volume, empty target and -1 values are shared by every
        // earlier profile, so they are checked as constants rather than per row.
        EXPECT_DOUBLE_EQ(s.frame_rate, 29.97);
        EXPECT_EQ(s.video_bitrate, e.video_bitrate);
        EXPECT_EQ(s.level, e.level);
        EXPECT_EQ(s.coder, e.coder);
        EXPECT_EQ(s.max_rate, e.max_rate);
        EXPECT_EQ(s.buffer_size, e.buffer_size);
        EXPECT_EQ(s.gop_size, 150);
        EXPECT_EQ(s.acodec, e.acodec);
        EXPECT_DOUBLE_EQ(s.audio_bitrate, e.audio_bitrate);
        EXPECT_EQ(s.channels, 2);
        EXPECT_EQ(s.sample_rate, e.sample_rate);
        EXPECT_EQ(s.format, e.format);
        EXPECT_EQ(s.volume, 0);
        EXPECT_EQ(s.target, "");
        EXPECT_EQ(s.bitexact, -1);
        EXPECT_EQ(s.bitrate_tolerance, -1);
    }
}

// H.264 level limits: macroblocks per second, macroblocks per frame, Baseline bit rate and buffer (kbit).
struct H264Level {
    int level, mbps, frame_mbs, max_kbps, max_cpb_kbit;
};
// Holds the levels the earlier H.264 rows use (20, 21 and 30) among others; a level outside it
// fails the ASSERT below.
constexpr H264Level kLevels[] = {{13, 11880, 396, 768, 2000},
                                 {20, 11880, 396, 2000, 2000},
                                 {21, 19800, 792, 4000, 4000},
                                 {22, 20250, 1620, 4000, 4000},
                                 {30, 40500, 1620, 10000, 10000}};

TEST_F(ShippedProfiles, StayWithinTheDevicesLimits) {
    for (std::size_t i = 0; i < std::size(kShipped); ++i) {
        OutputSettings s = ApplyIndex(static_cast<int>(i) + 1);
        SCOPED_TRACE(kShipped[i].name);
        // Profiles named with the HD prefix get the wider 720-pixel limit and higher peak rates.
        bool zune_hd = std::string(kShipped[i].name).starts_with("Zune HD");
        EXPECT_LE(s.width, zune_hd ? 720 : 640);
        EXPECT_LE(s.height, 480);
        EXPECT_EQ(s.width % 2, 0);
        EXPECT_EQ(s.height % 2, 0);
        EXPECT_LE(s.frame_rate, 30);
        EXPECT_LE(s.sample_rate, 48000);
        EXPECT_EQ(s.channels, 2);
        // The peak rate depends on codec and device; the WMV rows get 0 and skip the rate, buffer
        // and level checks that follow.
        int peak_kbps = s.vcodec == "libx264"   ? (zune_hd ? 10000 : 2500)
                        : s.vcodec == "libxvid" ? (zune_hd ? 4000 : 2500)
                                                : 0;
        if (peak_kbps == 0) continue;
        EXPECT_GT(s.max_rate, 0);
        EXPECT_LE(s.max_rate, peak_kbps);
        EXPECT_LE(s.video_bitrate, s.max_rate);
        EXPECT_GT(s.buffer_size, 0);
        // The coder and the level limits are checked only for H.264.
        if (s.vcodec != "libx264") continue;
        EXPECT_EQ(s.coder, 0);
        const H264Level* level = nullptr;
        for (const H264Level& l : kLevels)
            if (l.level == s.level) level = &l;
        ASSERT_NE(level, nullptr) << s.level;
        // For 480x272: (495/16) = 30 and (287/16) = 17 give 510 macroblocks, under level 21's 792;
        // at 29.97 fps that is about 15285 per second, under 19800.
        int frame_mbs = ((s.width + 15) / 16) * ((s.height + 15) / 16);
        EXPECT_LE(frame_mbs, level->frame_mbs);
        EXPECT_LE(frame_mbs * s.frame_rate, level->mbps);
        EXPECT_LE(s.max_rate, level->max_kbps);
        EXPECT_LE(s.buffer_size, level->max_cpb_kbit);
    }
}

TEST_F(ShippedProfiles, ChoiceListsGiveZuneDefaults) {
    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    // The codec box is disabled first so the loop below can show that FillBoxes enables every box
    // again.
    boxes[SettingList::vcodec].SetEnabled(false);
    m_catalog.FillBoxes(profile_box, boxes.View());
    // After filling, the custom entry at index 0 is selected.
    EXPECT_EQ(profile_box.SelectedIndex(), 0);
    EXPECT_EQ(boxes[SettingList::vcodec].Items(),
              (std::vector<std::string>{"H.264", "MPEG-4", "WMV", "H.265"}));
    EXPECT_EQ(boxes[SettingList::vspeed].CurrentText(), "Balanced");
    EXPECT_EQ(boxes[SettingList::acodec].Items(), (std::vector<std::string>{"AAC-LC", "WMA"}));
    for (SettingList list : AllSettingLists()) {
        EXPECT_TRUE(boxes[list].IsEnabled()) << SettingListName(list);
        EXPECT_GE(boxes[list].SelectedIndex(), 0) << SettingListName(list);
    }
    OutputSettings s;
    ResetOutputSettings(s);
    m_catalog.Apply(profile_box, boxes.View(), s);
    // The boxes hold display names; Apply turns them into encoder names, so H.264 becomes libx264
    // and AAC-LC becomes libfaac.
    EXPECT_EQ(s.vcodec, "libx264");
    EXPECT_EQ(s.acodec, "libfaac");
    EXPECT_EQ(s.format, "mp4");
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.height, 240);
    EXPECT_DOUBLE_EQ(s.frame_rate, 29.97);
    EXPECT_EQ(s.video_bitrate, 768);
    EXPECT_EQ(s.aspect, "");
    EXPECT_EQ(s.channels, 2);
    EXPECT_DOUBLE_EQ(s.audio_bitrate, 128);
    EXPECT_EQ(s.sample_rate, 44100);
    EXPECT_EQ(s.volume, 256);
    EXPECT_EQ(s.quality, 0);
    EXPECT_EQ(s.size_limit_mb, 0);
    EXPECT_EQ(s.encoder_speed, "");
}

TEST_F(ShippedProfiles, EveryChoiceItemReadsAsANumberOrAKnownWord) {
    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    m_catalog.FillBoxes(profile_box, boxes.View());
    for (SettingList list : {SettingList::vsize, SettingList::framerate, SettingList::abitrate,
                             SettingList::asample, SettingList::avolume}) {
        for (const std::string& item : boxes[list].Items()) {
            SCOPED_TRACE(item);
            EXPECT_FALSE(item.empty());
            // A numeric item must start with a digit from 1 to 9, so a leading 0, sign or blank
            // fails; Original is the only word allowed.
            EXPECT_TRUE(item == "Original" || (item[0] >= '1' && item[0] <= '9'));
        }
    }
    // Video Quality: every item is exactly one measure, but the last, which asks for a size.
    const std::vector<std::string> qualities = boxes[SettingList::vbitrate].Items();
    ASSERT_FALSE(qualities.empty());
    EXPECT_EQ(qualities.back(), kCustomSizeItem);
    for (std::size_t i = 0; i + 1 < qualities.size(); ++i) {
        SCOPED_TRACE(qualities[i]);
        const VideoQuality quality = VideoQualityOf(qualities[i]);
        // Counting the true flags requires exactly one measure per item; for example, "Quality 22"
        // gives 0 + 1 + 0 = 1.
        EXPECT_EQ((quality.bitrate_kbps > 0) + (quality.quality > 0) + (quality.size_limit_mb > 0), 1);
    }
    EXPECT_EQ(boxes[SettingList::vspeed].Items(),
              (std::vector<std::string>{"Faster", "Balanced", "Better quality"}));
}

class CatalogFolder : public testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name in the folder name keep parallel runs and separate
        // tests from sharing files.
        m_folder = std::filesystem::temp_directory_path() /
                   ("quillon_catalog_" + std::to_string(::getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path m_folder;
};

TEST_F(CatalogFolder, MissingFilesLeaveTheBoxesAsTheyWere) {
    ProfileCatalog catalog(m_folder);
    // With no profile file LoadResult is -1 and the name list is empty, without even the custom
    // entry.
    EXPECT_EQ(catalog.LoadResult(), -1);
    EXPECT_TRUE(catalog.ProfileNames().empty());
    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    catalog.FillBoxes(profile_box, boxes.View());
    EXPECT_EQ(profile_box.ItemCount(), 0);
    for (SettingList list : AllSettingLists())
        EXPECT_EQ(boxes[list].Items(), BuiltInItems(list));
    OutputSettings s;
    // s is not reset, so the empty vcodec and format show that Apply wrote nothing.
    catalog.Apply(profile_box, boxes.View(), s);
    EXPECT_EQ(s.vcodec, "");
    EXPECT_EQ(s.format, "");
}

TEST_F(CatalogFolder, TheProfileFileIsReadOnce) {
    std::ofstream(m_folder / kProfileFileName)
        << "<xml><profileList><profile name=\"first\"/></profileList></xml>";
    ProfileCatalog catalog(m_folder);
    // The file is rewritten after construction, yet the names stay "first" on every call because
    // the catalog read the file only once.
    std::ofstream(m_folder / kProfileFileName)
        << "<xml><profileList><profile name=\"later\"/></profileList></xml>";
    EXPECT_EQ(catalog.ProfileNames(), (std::vector<std::string>{kCustomProfileName, "first"}));
    EXPECT_EQ(catalog.ProfileNames(), (std::vector<std::string>{kCustomProfileName, "first"}));
}

TEST_F(CatalogFolder, TheChoiceListsAreReadAtEachFill) {
    ProfileCatalog catalog(m_folder);
    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    // This file is written after construction and is still seen by FillBoxes, so choice lists are
    // read at each fill; default="1" selects the second item, 4:3, and lists the file lacks, such
    // as vcodec, keep their built-in items.
    std::ofstream(m_folder / kChoiceListFileName)
        << "<xml><datalist><zune><aspect default=\"1\">Original;4:3</aspect></zune></datalist></xml>";
    catalog.FillBoxes(profile_box, boxes.View());
    EXPECT_EQ(boxes[SettingList::aspect].CurrentText(), "4:3");
    EXPECT_EQ(boxes[SettingList::vcodec].Items(), BuiltInItems(SettingList::vcodec));
}

} // namespace
