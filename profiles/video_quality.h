// The Video Quality texts beside the bit rates ("Quality 22", "Fit in 8 MB", "Custom size…") and the
// Encoder speed texts: the same words serve the choice lists, the profiles' attributes and the boxes'
// display.
#pragma once

#include "profiles/choice_box.h"
#include "profiles/output_settings.h"

#include <string>
#include <string_view>

// The last item of the Video Quality list: the window asks for a size of its own and adds it as an item.
inline constexpr const char* kCustomSizeItem = "Custom size…";
// Constant quality is the encoders' CRF scale: 0 (lossless) to 51.
inline constexpr int kBestQuality = 0;
inline constexpr int kWorstQuality = 51;
// A size limit below this many MB, or above this many, is no size a file can be asked to fit.
inline constexpr double kSmallestSizeLimitMb = 0.1;
inline constexpr double kLargestSizeLimitMb = 1000000;

// What one Video Quality text asks for: exactly one of the three is above 0, or none (the engine's default).
struct VideoQuality {
    int bitrate_kbps = 0;
    int quality = 0;          // "Quality N", N kept within the CRF scale (0 becomes 0: none)
    double size_limit_mb = 0; // "Fit in N MB" for any decimal N within the limits above
};

// Reads "Quality N", "Fit in N MB" (any blanks around the words, case as written) or a bit rate
// ("1000 kbps"); kCustomSizeItem and any other text give no choice at all.
VideoQuality VideoQualityOf(std::string_view text);
// Stores what `text` asks for in settings, clearing the other two measures.
void ApplyVideoQuality(std::string_view text, OutputSettings& settings);
// The Video Quality text of the settings' measure: "Quality 22", "Fit in 8 MB", "1000 kbps", or "Default".
std::string VideoQualityText(const OutputSettings& settings);
// "Fit in N MB" with N written as briefly as it reads back ("Fit in 12.5 MB").
std::string SizeLimitText(double size_mb);

// The window's "Custom size…" answer: selects the box's "Fit in N MB" item, adding it just before
// kCustomSizeItem (or last, when the box has none) when the box does not hold it yet. A size outside the
// limits above changes nothing and gives false.
bool SetCustomSizeLimit(ChoiceBox& vbitrate_box, double size_mb);

// The Encoder speed field for an item or attribute text: "Faster" or "faster" give "faster", "Better quality"
// or "better" give "better", anything else (Balanced) gives "".
std::string EncoderSpeedOf(std::string_view text);
// The item text of an Encoder speed field: "Faster", "Better quality" or "Balanced".
std::string EncoderSpeedText(const std::string& encoder_speed);
