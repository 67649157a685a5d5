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
