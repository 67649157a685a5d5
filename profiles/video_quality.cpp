/*
 * Turns the Video Quality and Encoder speed item texts into output settings fields and back again.
 * VideoQualityOf parses one text into at most one of three measures. ApplyVideoQuality writes that
 * result over all three fields. VideoQualityText renders the fields back, preferring the size
 * limit, then quality, then bit rate. SetCustomSizeLimit uses both directions: it selects an item
 * that already parses to the requested size, or else refills the box with a SizeLimitText item
 * inserted.
 */
#include "profiles/video_quality.h"

#include "profiles/number_text.h"

#include <cstdio>
#include <vector>

namespace {

// The text after `word` when `text` (trimmed) starts with it, else nothing.
bool After(std::string_view text, std::string_view word, std::string_view& rest) {
    // The prefix test is case-sensitive and anchored at the first character. The callers pass
    // trimmed text and trim rest again, so blanks after the word do not matter.
    if (!text.starts_with(word)) return false;
    rest = text.substr(word.size());
    return true;
}

} // namespace

VideoQuality VideoQualityOf(std::string_view raw) {
    const std::string trimmed = TrimmedText(raw);
    const std::string_view text = trimmed;
    VideoQuality choice;
    std::string_view rest;
    if (After(text, "Quality", rest)) {
        const std::string number = TrimmedText(rest);
        // Only plain digits pass, so "Quality -3" or "Quality 2x" leaves every measure at 0.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return choice;
        const int quality = IntegerOf(number);
        // "Quality 0" stays 0, which means no measure. Values 1 to 51 are kept, and 52 and above
        // are dropped.
        if (quality > kBestQuality && quality <= kWorstQuality) choice.quality = quality;
        return choice;
    }
    if (After(text, "Fit in", rest)) {
        std::string number = TrimmedText(rest);
        if (!number.ends_with("MB")) return choice;
        // Drops the unit and the blanks before it, so "Fit in 12.5 MB" leaves "12.5".
        number = TrimmedText(std::string_view(number).substr(0, number.size() - 2));
        if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos) return choice;
        const double size = DecimalOf(number);
        if (size >= kSmallestSizeLimitMb && size <= kLargestSizeLimitMb) choice.size_limit_mb = size;
        return choice;
    }
    // The custom item is caught before the bit rate reading, so it always gives no choice.
    if (text == kCustomSizeItem) return choice;
    const int bitrate = IntegerOf(text);
    // Any other text is read as a bit rate, and only a positive result is kept.
    if (bitrate > 0) choice.bitrate_kbps = bitrate;
    return choice;
}

void ApplyVideoQuality(std::string_view text, OutputSettings& settings) {
    const VideoQuality choice = VideoQualityOf(text);
    // All three fields are written, so the measures not asked for are cleared to 0.
    settings.video_bitrate = choice.bitrate_kbps;
    settings.quality = choice.quality;
    settings.size_limit_mb = choice.size_limit_mb;
}

std::string SizeLimitText(double size_mb) {
    char number[64];
    // %.10g drops trailing zeros: 8.0 is written "8" and 12.5 is written "12.5".
    std::snprintf(number, sizeof number, "%.10g", size_mb);
    return std::string("Fit in ") + number + " MB";
}

std::string VideoQualityText(const OutputSettings& settings) {
    // When more than one measure is set, this order decides which one shows: size limit, then
    // quality, then bit rate.
    if (settings.size_limit_mb > 0) return SizeLimitText(settings.size_limit_mb);
    if (settings.quality > 0) return "Quality " + std::to_string(settings.quality);
    if (settings.video_bitrate > 0) return std::to_string(settings.video_bitrate) + " kbps";
    return "Default";
}

bool SetCustomSizeLimit(ChoiceBox& box, double size_mb) {
    // The negated test also refuses NaN, because every comparison with NaN is false.
    if (!(size_mb >= kSmallestSizeLimitMb && size_mb <= kLargestSizeLimitMb)) return false;
    const std::string wanted = SizeLimitText(size_mb);
    // An item matches when it parses to exactly the requested size, whatever its spelling, and the
    // first match is selected.
    for (int i = 0; i < box.ItemCount(); ++i)
        if (VideoQualityOf(box.ItemText(i)).size_limit_mb == size_mb) {
            box.SetSelectedIndex(i);
            return true;
        }
    // The box has no insert: it is filled again with the new item in its place.
    std::vector<std::string> items;
    int custom_at = -1;
    for (int i = 0; i < box.ItemCount(); ++i) {
        items.push_back(box.ItemText(i));
        if (TrimmedText(items.back()) == kCustomSizeItem) custom_at = i;
    }
    // Example: for items "1000 kbps", "Fit in 8 MB", "Custom size…", custom_at is 2. The new item
    // goes to index 2 and the custom item moves to index 3.
    const int new_at = custom_at >= 0 ? custom_at : int(items.size());
    items.insert(items.begin() + new_at, wanted);
    box.Clear();
    for (const std::string& item : items)
        box.AddItem(item);
    box.SetSelectedIndex(new_at);
    return true;
}

std::string EncoderSpeedOf(std::string_view raw) {
    const std::string text = TrimmedText(raw);
    // Both the item text and the attribute word are accepted.
    if (text == "Faster" || text == "faster") return "faster";
    if (text == "Better quality" || text == "better") return "better";
    return {};
}

std::string EncoderSpeedText(const std::string& encoder_speed) {
    if (encoder_speed == "faster") return "Faster";
    if (encoder_speed == "better") return "Better quality";
    return "Balanced";
}
