#include "profiles/profile_attributes.h"

#include "profiles/apply_output_settings.h"

#include "profiles/choice_lists.h"
#include "profiles/video_quality.h"
#include "profiles/xml_document.h"

#include <charconv>

namespace {

std::string Decimal(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

void PutNumber(ProfileAttributes& attributes, const char* name, int value, int unset_below) {
    if (value >= unset_below) attributes[name] = std::to_string(value);
}

void PutText(ProfileAttributes& attributes, const char* name, const std::string& value) {
    if (!value.empty()) attributes[name] = value;
}

} // namespace

ProfileAttributes ProfileAttributesOf(const OutputSettings& s) {
    ProfileAttributes a;
    PutText(a, "target", s.target);
    PutText(a, "vcodec", VideoCodecNameFor(s.vcodec));
    // A constant quality or a size limit in the Video Quality box's words ("Quality 22", "Fit in 8 MB").
    if (s.quality > 0 || s.size_limit_mb > 0)
        a["vbitrate"] = VideoQualityText(s);
    else
        PutNumber(a, "vbitrate", s.video_bitrate, 1);
    PutText(a, "vprofile", s.video_profile);
    PutText(a, "vspeed", s.encoder_speed);
    PutNumber(a, "vmaxwidth", s.max_width, 1);
    PutNumber(a, "vmaxheight", s.max_height, 1);
    if (s.max_frame_rate > 0) a["vmaxframerate"] = Decimal(s.max_frame_rate);
    PutNumber(a, "vwidth", s.width, 1);
    PutNumber(a, "vheight", s.height, 1);
    a["vaspect"] = s.aspect.empty() ? "Original" : s.aspect == "keep" ? "Keep shape" : s.aspect;
    if (s.frame_rate > 0) a["vframerate"] = Decimal(s.frame_rate);
    PutText(a, "acodec", AudioCodecNameFor(s.acodec));
    if (s.audio_bitrate > 0) a["abitrate"] = Decimal(s.audio_bitrate);
    PutNumber(a, "achannels", s.channels, 1);
    PutNumber(a, "asamplerate", s.sample_rate, 1);
    PutNumber(a, "avol", s.volume, 1);
    PutNumber(a, "bitexact", s.bitexact, 0);
    PutNumber(a, "level", s.level, 0);
    PutNumber(a, "coder", s.coder, 0);
    PutNumber(a, "bt", s.bitrate_tolerance, 0);
    PutNumber(a, "bufsize", s.buffer_size, 0);
    PutNumber(a, "maxrate", s.max_rate, 0);
    PutNumber(a, "g", s.gop_size, 0);
    PutText(a, "format", s.format);
    PutText(a, "audiolang", s.track_languages);
    PutText(a, "subtitles", s.subtitle_rule);
    return a;
}

void ApplyProfileAttributes(const ProfileAttributes& attributes, OutputSettings& settings) {
    XmlNode node;
    node.attributes = attributes;
    ApplyProfileNode(node, settings);
}

std::vector<NamedProfile> ProfilesOf(XmlDocument& document) {
    std::vector<NamedProfile> profiles;
    document.ResetCursor();
    XmlNode* node = document.FindNode(kProfilePath);
    if (node == nullptr) return profiles;
    document.SetCursor(node);
    for (; node != nullptr; node = document.NextSibling(true)) {
        NamedProfile profile;
        node->GetAttribute("name", profile.name);
        if (profile.name.empty()) continue;
        profile.attributes = node->attributes;
        profile.attributes.erase("name");
        profiles.push_back(std::move(profile));
    }
    return profiles;
}
