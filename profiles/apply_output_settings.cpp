#include "profiles/apply_output_settings.h"

#include <climits>
#include <string>

#include "profiles/choice_lists.h"
#include "profiles/number_text.h"
#include "profiles/profile_attributes.h"
#include "profiles/video_quality.h"

namespace {

struct CodecName {
    const char* display_name;
    const char* encoder;
};
constexpr CodecName video_codecs[] = {
    {"H.264", "libx264"}, {"H.265", "libx265"}, {"MPEG-4", "libxvid"}, {"WMV", "wmv2"}};
constexpr CodecName audio_codecs[] = {{"AAC-LC", "libfaac"}, {"WMA", "wmav2"}};

template <size_t N>
std::string EncoderOf(const CodecName (&codecs)[N], const std::string& display_name) {
    for (const CodecName& codec : codecs)
        if (display_name == codec.display_name) return codec.encoder;
    return {};
}

template <size_t N>
std::string DisplayNameOf(const CodecName (&codecs)[N], const std::string& encoder) {
    for (const CodecName& codec : codecs)
        if (encoder == codec.encoder) return codec.display_name;
    return {};
}

} // namespace

std::string VideoEncoderFor(const std::string& display_name) {
    return EncoderOf(video_codecs, display_name);
}

std::string AudioEncoderFor(const std::string& display_name) {
    return EncoderOf(audio_codecs, display_name);
}

std::string VideoCodecNameFor(const std::string& encoder) {
    return DisplayNameOf(video_codecs, encoder);
}

std::string AudioCodecNameFor(const std::string& encoder) {
    return DisplayNameOf(audio_codecs, encoder);
}

std::string AspectArgumentFor(const std::string& display_name) {
    if (display_name == "Original") return {};
    if (display_name == "Keep shape") return "keep";
    return display_name;
}

namespace {

// Reads one profile's attributes; a field changes only when its attribute is there with a non-empty value.
class ProfileReader {
  public:
    ProfileReader(const XmlNode& profile) : m_profile(profile) {}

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
    if (std::string speed; read.Text("vspeed", speed)) settings.encoder_speed = EncoderSpeedOf(speed);
    read.Integer("vmaxwidth", settings.max_width);
    read.Integer("vmaxheight", settings.max_height);
    read.Decimal("vmaxframerate", settings.max_frame_rate);
    read.Text("audiolang", settings.track_languages);
    read.Text("subtitles", settings.subtitle_rule);
    read.Integer("vwidth", settings.width);
    read.Integer("vheight", settings.height);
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
    settings.format = "wmv";
    read.Text("format", settings.format);
}

void ApplySelectedProfile(XmlDocument& profiles, int selected, OutputSettings& settings) {
    profiles.ResetCursor();
    XmlNode* profile = profiles.FindNode(kProfilePath);
    if (profile == nullptr) return;
    profiles.SetCursor(profile);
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
    if (std::size_t x = size.find('x'); x != std::string::npos) {
        width_text = size.substr(0, x);
        height_text = size.substr(x + 1);
    }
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
    settings.channels = boxes[SettingList::achannel].SelectedIndex() + 1;
    std::string sample_rate = trimmed(SettingList::asample);
    settings.sample_rate = sample_rate == "Original" ? 0 : IntegerOf(sample_rate);

    if (std::string volume = boxes[SettingList::avolume].CurrentText(); !volume.empty()) {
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
