/*
 * Turns a task's OutputSettings into a profile's name-to-value attributes and back again.
 * ProfileAttributesOf writes each setting under the attribute name and in the words that
 * ApplyProfileNode reads, so a setting stored either way comes back the same.
 * ApplyProfileAttributes wraps a map held outside any document, such as one of the user's own
 * profiles, in a detached XmlNode so it goes through that same reader. ProfilesOf walks the
 * document's profile list from its first <profile> along its siblings, moving the document's
 * cursor as it goes.
 */
#include "profiles/profile_attributes.h"

#include "profiles/choice_lists.h"
#include "profiles/codec_names.h"
#include "profiles/number_text.h"
#include "profiles/video_quality.h"
#include "profiles/xml_document.h"

#include <charconv>

namespace {

// Gives the shortest text that reads back as the same double, and uses the C locale whatever the
// process's locale is: 29.97 gives "29.97" and 25.0 gives "25".
std::string Decimal(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// Writes `value` only when it is at least `unset_below`. Use 1 where 0 means not given, so
// max_width 0 writes nothing. Use 0 where 0 is a real choice, so bitexact 0 writes "0" and a
// negative value writes nothing.
void PutNumber(ProfileAttributes& attributes, const char* name, int value, int unset_below) {
    if (value >= unset_below) attributes[name] = std::to_string(value);
}

// An empty text is not written, because ProfileReader::Text treats an empty value as an absent
// one.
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
    // This attribute is always written: an empty aspect goes out as "Original", and "keep" goes
    // out in the box's words, "Keep shape".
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

namespace {

// Reads one profile's attributes; a field changes only when its attribute is there with a non-empty value.
class ProfileReader {
  public:
    ProfileReader(const XmlNode& profile) : m_profile(profile) {}

    // An attribute that is present but empty counts as absent: the field keeps what it held and
    // false is returned.
    bool Text(const char* name, std::string& field) const {
        std::string value;
        m_profile.GetAttribute(name, value);
        if (value.empty()) return false;
        field = value;
        return true;
    }
    void Integer(const char* name, int& field) const {
        if (std::string value; Text(name, value)) field = IntegerOf(value);
    }
    void Decimal(const char* name, double& field) const {
        if (std::string value; Text(name, value)) field = DecimalOf(value);
    }
    // The box's name, such as "H.264", goes through encoder_for. A name that encoder_for maps to
    // empty leaves the field as it was rather than clearing it.
    void Encoder(const char* name, std::string (*encoder_for)(const std::string&), std::string& field) const {
        std::string value;
        if (!Text(name, value)) return;
        if (std::string encoder = encoder_for(value); !encoder.empty()) field = encoder;
    }

  private:
    const XmlNode& m_profile;
};

} // namespace

void ApplyProfileNode(const XmlNode& profile, OutputSettings& settings) {
    ProfileReader read(profile);
    read.Text("target", settings.target);
    read.Encoder("vcodec", VideoEncoderFor, settings.vcodec);
    // "1000", "Quality 22" or "Fit in 8 MB": the same words as the Video Quality box.
    if (std::string quality; read.Text("vbitrate", quality)) ApplyVideoQuality(quality, settings);
    read.Text("vprofile", settings.video_profile);
    // The speed's words are mapped by EncoderSpeedOf rather than stored as written, just as
    // vbitrate goes through ApplyVideoQuality.
    if (std::string speed; read.Text("vspeed", speed)) settings.encoder_speed = EncoderSpeedOf(speed);
    read.Integer("vmaxwidth", settings.max_width);
    read.Integer("vmaxheight", settings.max_height);
    read.Decimal("vmaxframerate", settings.max_frame_rate);
    read.Text("audiolang", settings.track_languages);
    read.Text("subtitles", settings.subtitle_rule);
    read.Integer("vwidth", settings.width);
    read.Integer("vheight", settings.height);
    // Unlike the other fields, the aspect always passes through AspectArgumentFor. It starts from
    // the current value, takes whatever GetAttribute leaves in it, and is then mapped from the
    // box's words to the argument form.
    std::string aspect = settings.aspect;
    profile.GetAttribute("vaspect", aspect);
    settings.aspect = AspectArgumentFor(aspect);
    read.Decimal("vframerate", settings.frame_rate);
    read.Encoder("acodec", AudioEncoderFor, settings.acodec);
    read.Decimal("abitrate", settings.audio_bitrate);
    read.Integer("achannels", settings.channels);
    read.Integer("asamplerate", settings.sample_rate);
    read.Integer("avol", settings.volume);
    read.Integer("bitexact", settings.bitexact);
    read.Integer("level", settings.level);
    read.Integer("coder", settings.coder);
    read.Integer("bt", settings.bitrate_tolerance);
    read.Integer("bufsize", settings.buffer_size);
    read.Integer("maxrate", settings.max_rate);
    read.Integer("g", settings.gop_size);
    // A profile without a format attribute gets "wmv", whatever the caller reset the field to.
    settings.format = "wmv";
    read.Text("format", settings.format);
}

// A node built here carries the map, so own profiles and the document's profiles share one reader.
void ApplyProfileAttributes(const ProfileAttributes& attributes, OutputSettings& settings) {
    XmlNode node;
    node.attributes = attributes;
    ApplyProfileNode(node, settings);
}

// The cursor is reset first, because FindNode searches from the cursor and an earlier lookup may
// have left it on a profile.
std::vector<NamedProfile> ProfilesOf(XmlDocument& document) {
    std::vector<NamedProfile> profiles;
    document.ResetCursor();
    XmlNode* node = document.FindNode(kProfilePath);
    if (node == nullptr) return profiles;
    document.SetCursor(node);
    // Each step moves the document's cursor, so callers must reset it before their next lookup.
    for (; node != nullptr; node = document.NextSibling(true)) {
        NamedProfile profile;
        node->GetAttribute("name", profile.name);
        if (profile.name.empty()) continue;
        profile.attributes = node->attributes;
        // The name is removed here because NamedProfile holds it apart from the attributes.
        profile.attributes.erase("name");
        profiles.push_back(std::move(profile));
    }
    return profiles;
}
