// Turning the selected profile, or the setting boxes, into the output settings of a run.
#pragma once

#include "profiles/choice_box.h"
#include "profiles/output_settings.h"
#include "profiles/setting_boxes.h"
#include "profiles/xml_document.h"

// Fills settings, which the caller has just reset. With item 0 of profile_box selected the setting boxes are
// read; with any other item (or none) the profile of that position in the profile document is applied, and
// settings stay as they are when there is no such profile. Moves the profile document's cursor.
void ApplyOutputSettings(XmlDocument& profiles, const ChoiceBox& profile_box, const SettingBoxes& boxes,
                         OutputSettings& settings);

// Applies the profile at position `selected` (1 for the document's first profile) to `settings`, which stay as
// they are when there is no such profile. Moves the document's cursor.
void ApplySelectedProfile(XmlDocument& profiles, int selected, OutputSettings& settings);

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
