// The Video Quality words beside the bit rates, and the window's custom size limit.
#include "profiles/memory_choice_box.h"
#include "profiles/video_quality.h"

#include <gtest/gtest.h>

namespace {

// Blanks around and between the words are accepted, as the padded rows show; a missing number, a
// trailing non-digit or a unit other than MB gives all zeros.
TEST(VideoQualityOf, ReadsOneMeasureOrNone) {
    struct Case {
        const char* text;
        int bitrate_kbps, quality;
        double size_limit_mb;
    };
    const Case cases[] = {
        {"1000 kbps", 1000, 0, 0},
        {"  768   kbps ", 768, 0, 0},
        {"Quality 18", 0, 18, 0},
        {" Quality  30 ", 0, 30, 0},
        {"Quality 51", 0, 51, 0},
        {"Quality 52", 0, 0, 0}, // beyond the encoders' scale
        {"Quality 0", 0, 0, 0},  // lossless is no choice of this box
        {"Quality -3", 0, 0, 0},
        {"Quality 2x", 0, 0, 0},
        {"Quality", 0, 0, 0},
        {"Fit in 8 MB", 0, 0, 8},
        {"Fit in 12.5 MB", 0, 0, 12.5},
        {"Fit in  100MB", 0, 0, 100},
        {"Fit in 0.05 MB", 0, 0, 0}, // below the smallest limit
        {"Fit in 8 GB", 0, 0, 0},
        {"Fit in -8 MB", 0, 0, 0},
        {"Fit in MB", 0, 0, 0},
        {"Custom size…", 0, 0, 0},
        {"", 0, 0, 0},
        {"-500 kbps", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const VideoQuality quality = VideoQualityOf(c.text);
        EXPECT_EQ(quality.bitrate_kbps, c.bitrate_kbps);
        EXPECT_EQ(quality.quality, c.quality);
        EXPECT_DOUBLE_EQ(quality.size_limit_mb, c.size_limit_mb);
    }
}

TEST(VideoQualityText, ReadsBackAsTheSameMeasure) {
    OutputSettings settings;
    // The text must keep fractions such as 12.5 and 0.3 and large sizes such as 1500, so that
    // reading it back gives the same number.
    for (double size : {8.0, 12.5, 0.3, 1500.0}) {
        // Assigning {} value-initializes the record, so only the field set next is nonzero.
        settings = {};
        settings.size_limit_mb = size;
        EXPECT_DOUBLE_EQ(VideoQualityOf(VideoQualityText(settings)).size_limit_mb, size);
    }
    settings = {};
    settings.quality = 23;
    settings.video_bitrate = 900; // a quality outranks a bit rate left in the record
    EXPECT_EQ(VideoQualityText(settings), "Quality 23");
    settings = {};
    // With every measure zero the text is Default.
    EXPECT_EQ(VideoQualityText(settings), "Default");
}

TEST(SetCustomSizeLimit, AddsTheSizeBeforeTheCustomItemOnceAndSelectsIt) {
    MemoryChoiceBox box({"1000 kbps", "Fit in 8 MB", "Custom size…"});
    // The new size goes just before the Custom size… item, so that item stays last.
    ASSERT_TRUE(SetCustomSizeLimit(box, 12.5));
    EXPECT_EQ(box.Items(),
              (std::vector<std::string>{"1000 kbps", "Fit in 8 MB", "Fit in 12.5 MB", "Custom size…"}));
    EXPECT_EQ(box.CurrentText(), "Fit in 12.5 MB");
    ASSERT_TRUE(SetCustomSizeLimit(box, 8)); // a size the box holds is selected, not added
    EXPECT_EQ(box.ItemCount(), 4);
    EXPECT_EQ(box.CurrentText(), "Fit in 8 MB");
    // A zero or negative size returns false and leaves both the items and the selection as they
    // were.
    EXPECT_FALSE(SetCustomSizeLimit(box, 0));
    EXPECT_FALSE(SetCustomSizeLimit(box, -4));
    EXPECT_EQ(box.ItemCount(), 4);
    EXPECT_EQ(box.CurrentText(), "Fit in 8 MB");

    // With no custom item in the box, the size is appended at the end.
    MemoryChoiceBox without_custom({"1000 kbps"});
    ASSERT_TRUE(SetCustomSizeLimit(without_custom, 30));
    EXPECT_EQ(without_custom.Items(), (std::vector<std::string>{"1000 kbps", "Fit in 30 MB"}));
}

TEST(EncoderSpeed, ItemsAndAttributesGiveOneField) {
    const std::pair<const char*, const char*> cases[] = {
        {"Faster", "faster"},
        {"faster", "faster"},
        {" Better quality ", "better"},
        {"better", "better"},
        {"Balanced", ""},
        {"balanced", ""},
        {"", ""},
        {"fastest", ""},
    };
    // Item text and attribute word map to the same field; Balanced, empty or unknown words give
    // "", and EncoderSpeedText must turn each field back into text that reads as the same field.
    for (const auto& [text, field] : cases) {
        EXPECT_EQ(EncoderSpeedOf(text), field) << text;
        EXPECT_EQ(EncoderSpeedOf(EncoderSpeedText(field)), field) << text;
    }
}

} // namespace
