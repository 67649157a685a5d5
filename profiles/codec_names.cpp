/*
 * Looks codec names up in two small tables, each row pairing a display name with an encoder name.
 * The rows are scanned linearly in either direction, so one table serves both ways, and an unknown
 * name gives an empty string.
 */
#include "profiles/codec_names.h"

namespace {

struct CodecName {
    const char* display_name;
    const char* encoder;
};
constexpr CodecName video_codecs[] = {
    {"H.264", "libx264"}, {"H.265", "libx265"}, {"MPEG-4", "libxvid"}, {"WMV", "wmv2"}};
constexpr CodecName audio_codecs[] = {{"AAC-LC", "libfaac"}, {"WMA", "wmav2"}};

// N is deduced from the array, so a row added to a table is searched without further change. The
// first matching row wins.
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
    // Other ratios such as "16:9" pass through as written, and an empty text stays empty.
    return display_name;
}
