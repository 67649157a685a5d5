// The codecs and aspect choices as the boxes and the profile files name them, and as the engine's argument
// vector names them: one table each way, so a profile read, a box chosen and a profile written agree.
#pragma once

#include <string>

// The engine's encoder name for a video codec's display name ("H.264" gives "libx264", "H.265" "libx265",
// "MPEG-4" "libxvid", "WMV" "wmv2"); empty for any other text.
std::string VideoEncoderFor(const std::string& display_name);
// The engine's encoder name for an audio codec's display name ("AAC-LC" gives "libfaac", "WMA" "wmav2");
// empty for any other text.
std::string AudioEncoderFor(const std::string& display_name);
// The display names of the encoders above, the other way round; empty for any other encoder.
std::string VideoCodecNameFor(const std::string& encoder);
std::string AudioCodecNameFor(const std::string& encoder);
// The engine's "-aspect" value for an aspect choice: none for "Original" (the source's shape, written as
// its pixel aspect), "keep" for "Keep shape" (black bands keep it), the ratio itself otherwise.
std::string AspectArgumentFor(const std::string& display_name);
