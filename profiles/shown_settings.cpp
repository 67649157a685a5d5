/*
 * Finds which item of a setting box stands for what an OutputSettings holds, so a task's settings
 * can be shown in the boxes. ShownSettingFor tries the items in order with ItemMatches, which
 * reads each item back into the setting's own units. The first match gives its index and text.
 * When no item matches, the result is -1 with ValueText's wording of the value.
 */
#include "profiles/shown_settings.h"

#include "profiles/codec_names.h"
#include "profiles/number_text.h"
#include "profiles/video_quality.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Number(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The tolerance lets a decimal parsed from an item's text, such as "29.97    fps", match a stored
// 29.97 despite floating-point rounding.
bool Same(double a, double b) {
    return std::fabs(a - b) < 0.001;
}

// Width and height of a size item ("480x272 (Zune HD)"), as the boxes are read.
bool SizeOf(const std::string& item, int& width, int& height) {
    // Splits the item at the first 'x'. An item with no 'x', such as "Original", is not a size.
    const std::size_t x = item.find('x');
    if (x == std::string::npos) return false;
    width = IntegerOf(item.substr(0, x));
    height = IntegerOf(item.substr(x + 1));
    return true;
}

// Whether `item` of a box of `list` stands for what `settings` hold.
bool ItemMatches(SettingList list, const std::string& raw_item, int index, const OutputSettings& settings) {
    // Items are compared after TrimmedText, since several built-in items carry blanks inside and
    // after their text.
    const std::string item = TrimmedText(raw_item);
    switch (list) {
    case SettingList::vcodec:
        return !settings.vcodec.empty() && VideoEncoderFor(item) == settings.vcodec;
    case SettingList::vsize: {
        int width = 0, height = 0;
        // Requiring width > 0 keeps a task with no size from matching any item.
        return settings.width > 0 && SizeOf(item, width, height) && width == settings.width &&
               height == settings.height;
    }
    case SettingList::framerate:
        // "Original" matches only a frame_rate of 0. Every other item needs a positive rate within
        // 0.001 of the stored one.
        return item == "Original" ? settings.frame_rate == 0
                                  : settings.frame_rate > 0 && Same(DecimalOf(item), settings.frame_rate);
    case SettingList::vbitrate: {
        // The size limit is checked first, then the quality, then the bitrate, so a task with a
        // size limit matches only on that limit, whatever its quality holds.
        const VideoQuality choice = VideoQualityOf(item);
        if (settings.size_limit_mb > 0) return Same(choice.size_limit_mb, settings.size_limit_mb);
        if (settings.quality > 0) return choice.quality == settings.quality;
        return settings.video_bitrate > 0 && choice.bitrate_kbps == settings.video_bitrate;
    }
    case SettingList::aspect:
        return AspectArgumentFor(item) == settings.aspect;
    case SettingList::acodec:
        return !settings.acodec.empty() && AudioEncoderFor(item) == settings.acodec;
    case SettingList::achannel:
        // Channels are matched by position, not by text: item 0 is 1 channel (Mono) and item 1 is
        // 2 (Stereo).
        return settings.channels > 0 && index + 1 == settings.channels;
    case SettingList::abitrate:
        return settings.audio_bitrate > 0 && Same(DecimalOf(item), settings.audio_bitrate);
    case SettingList::asample:
        return item == "Original" ? settings.sample_rate == 0 : IntegerOf(item) == settings.sample_rate;
    case SettingList::avolume: {
        // No volume given leaves the sound as it is: 100 %.
        const int volume = settings.volume == 0 ? 256 : settings.volume;
        // Converts the percent to the 256 scale with integer division: "150%" gives 384 and "50%"
        // gives 128.
        return IntegerOf(item) * 256 / 100 == volume;
    }
    case SettingList::vspeed:
        return EncoderSpeedOf(item) == settings.encoder_speed;
    }
    // This line is reached only for a value outside the enum.
    return false;
}

// The value in the boxes' words, for a value none of the box's items holds.
std::string ValueText(SettingList list, const OutputSettings& settings) {
    switch (list) {
    case SettingList::vcodec:
        // Only these four encoders have a name; any other encoder, or none, shows as "Original".
        return settings.vcodec == "libx264"   ? "H.264"
               : settings.vcodec == "libx265" ? "H.265"
               : settings.vcodec == "libxvid" ? "MPEG-4"
               : settings.vcodec == "wmv2"    ? "WMV"
                                              : "Original";
    case SettingList::vsize:
        return settings.width > 0 ? std::to_string(settings.width) + "x" + std::to_string(settings.height)
                                  : "Original";
    case SettingList::framerate:
        return settings.frame_rate > 0 ? Number(settings.frame_rate) + " fps" : "Original";
    case SettingList::vbitrate:
        return VideoQualityText(settings);
    case SettingList::aspect:
        return settings.aspect.empty() ? "Original" : settings.aspect == "keep" ? "Keep shape" : settings.aspect;
    case SettingList::acodec:
        return settings.acodec == "libfaac" ? "AAC-LC" : settings.acodec == "wmav2" ? "WMA" : "Original";
    case SettingList::achannel:
        return settings.channels == 1 ? "Mono" : settings.channels == 2 ? "Stereo"
               : settings.channels > 2 ? std::to_string(settings.channels) + " channels"
                                       : "Original";
    case SettingList::abitrate:
        return settings.audio_bitrate > 0 ? Number(settings.audio_bitrate) + " kbps" : "Default";
    case SettingList::asample:
        return settings.sample_rate > 0 ? std::to_string(settings.sample_rate) + " Hz" : "Original";
    case SettingList::avolume:
        // Inverts the 256 scale, rounding down: a volume of 384 shows as "150%" and 300 shows as
        // "117%".
        return std::to_string((settings.volume == 0 ? 256 : settings.volume) * 100 / 256) + "%";
    case SettingList::vspeed:
        return EncoderSpeedText(settings.encoder_speed);
    }
    return {};
}

} // namespace

ShownSetting ShownSettingFor(SettingList list, const ChoiceBox& box, const OutputSettings& settings) {
    for (int i = 0; i < box.ItemCount(); ++i)
        if (ItemMatches(list, box.ItemText(i), i, settings)) return {i, box.ItemText(i)};
    return {-1, ValueText(list, settings)};
}
