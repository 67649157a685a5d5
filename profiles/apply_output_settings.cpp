/*
 * Builds a run's output settings from one of two places. When the Select Profile box is on item 0,
 * ApplySettingBoxes reads the setting boxes. Otherwise ApplySelectedProfile walks the profile
 * document's cursor to the chosen profile and hands it to ApplyProfileNode. Box item k matches the
 * k-th profile because FillProfileBox lists the profiles after the custom item in sibling order.
 * Fields left untouched keep what the caller's reset gave them.
 */
#include "profiles/apply_output_settings.h"

#include "profiles/choice_lists.h"
#include "profiles/codec_names.h"
#include "profiles/number_text.h"
#include "profiles/profile_attributes.h"
#include "profiles/video_quality.h"

#include <climits>
#include <string>

void ApplySelectedProfile(XmlDocument& profiles, int selected, OutputSettings& settings) {
    profiles.ResetCursor();
    XmlNode* profile = profiles.FindNode(kProfilePath);
    if (profile == nullptr) return;
    profiles.SetCursor(profile);
    // Position 1 is the node FindNode returned, so selected 3 takes two NextSibling steps. A
    // selected of 1 or less, including -1, applies the first profile.
    for (int step = 1; step < selected; ++step) {
        profile = profiles.NextSibling(true);
        if (profile == nullptr) return;
    }
    ApplyProfileNode(*profile, settings);
}

namespace {

// "352x288 (CIF)": width before the first 'x', height after it up to a '(' that is not its first character.
void ApplyVideoSize(const std::string& size, OutputSettings& settings) {
    std::string width_text;
    std::string height_text = size;
    // Without an 'x' the whole text is read as the height and the width stays as it was, so
    // "Original" sets height 0, which means keep.
    if (std::size_t x = size.find('x'); x != std::string::npos) {
        width_text = size.substr(0, x);
        height_text = size.substr(x + 1);
    }
    // For "352x288 (CIF)" the height text "288 (CIF)" is cut to "288 ", and IntegerOf stops at the
    // blank.
    if (std::size_t bracket = height_text.find('('); bracket != std::string::npos && bracket > 0)
        height_text.resize(bracket);
    if (!width_text.empty()) settings.width = IntegerOf(width_text);
    if (!height_text.empty()) settings.height = IntegerOf(height_text);
}

void ApplySettingBoxes(const SettingBoxes& boxes, OutputSettings& settings) {
    auto trimmed = [&](SettingList list) { return TrimmedText(boxes[list].CurrentText()); };

    if (std::string encoder = AudioEncoderFor(trimmed(SettingList::acodec)); !encoder.empty())
        settings.acodec = encoder;
    // The video codec decides the container, and with it the audio codec the container carries.
    std::string video = trimmed(SettingList::vcodec);
    // Any other video text leaves vcodec and format as reset and keeps the audio box's encoder.
    if (video == "MPEG-4" || video == "H.264" || video == "H.265") {
        settings.vcodec = VideoEncoderFor(video);
        settings.acodec = "libfaac";
        settings.format = "mp4";
    } else if (video == "WMV") {
        settings.vcodec = "wmv2";
        settings.acodec = "wmav2";
        settings.format = "wmv";
    }
    ApplyVideoSize(trimmed(SettingList::vsize), settings);
    ApplyVideoQuality(boxes[SettingList::vbitrate].CurrentText(), settings);
    // A view made before the eleventh box existed leaves its pointer empty: Balanced.
    if (boxes.boxes[static_cast<std::size_t>(SettingList::vspeed)] != nullptr)
        settings.encoder_speed = EncoderSpeedOf(boxes[SettingList::vspeed].CurrentText());

    std::string aspect = trimmed(SettingList::aspect);
    settings.aspect = AspectArgumentFor(aspect);
    std::string frame_rate = trimmed(SettingList::framerate);
    settings.frame_rate = frame_rate == "Original" ? 0 : DecimalOf(frame_rate);
    settings.audio_bitrate = DecimalOf(trimmed(SettingList::abitrate));
    // No selection (-1) gives 0, which means keep; the first item gives one channel.
    settings.channels = boxes[SettingList::achannel].SelectedIndex() + 1;
    std::string sample_rate = trimmed(SettingList::asample);
    settings.sample_rate = sample_rate == "Original" ? 0 : IntegerOf(sample_rate);

    if (std::string volume = boxes[SettingList::avolume].CurrentText(); !volume.empty()) {
        // The percent becomes the engine's 256-based scale: "100" gives 256 and "50" gives 128.
        // The product is taken in long long and clamped because IntegerOf may return INT_MAX. An
        // empty text leaves 0, meaning not given.
        long long scaled = static_cast<long long>(IntegerOf(volume)) * 256 / 100;
        settings.volume = static_cast<int>(scaled > INT_MAX ? INT_MAX : scaled < INT_MIN ? INT_MIN : scaled);
    }
}

} // namespace

void ApplyOutputSettings(XmlDocument& profiles, const ChoiceBox& profile_box, const SettingBoxes& boxes,
                         OutputSettings& settings) {
    int selected = profile_box.SelectedIndex();
    if (selected == 0)
        ApplySettingBoxes(boxes, settings);
    else
        ApplySelectedProfile(profiles, selected, settings);
}
