// What the setting boxes show for the output settings a run will use: with a device profile selected the
// boxes show the profile's values, so that nothing on screen differs from what is written.
#pragma once

#include "profiles/choice_box.h"
#include "profiles/output_settings.h"
#include "profiles/setting_boxes.h"

#include <string>

// One box's answer: the item to select, or -1 with the text to show when no item holds the value.
struct ShownSetting {
    int index = -1;
    std::string text;
};

// The item of `box` (a box of `list`) that stands for the value `settings` hold for that list; when none
// does, index -1 and the value in the boxes' own words ("1000 kbps", "480x272", "32000 Hz", "Original").
ShownSetting ShownSettingFor(SettingList list, const ChoiceBox& box, const OutputSettings& settings);
