// Filling the Select Profile box and the setting boxes from the profile and choice-list documents.
#pragma once

#include "profiles/choice_box.h"
#include "profiles/setting_boxes.h"
#include "profiles/xml_document.h"

// Item 0 of the Select Profile box: the ten setting boxes decide the output settings.
inline constexpr const char* kCustomProfileName = "Customize Zune Setting";
// Where the first profile sits in the profile file; the following siblings are the other profiles.
inline constexpr const char* kProfilePath = "xml/profileList/profile";
// Where a choice list sits in the choice-list file, followed by the list's name.
inline constexpr const char* kChoiceListPath = "xml/datalist/zune/";
// Size of the buffer a choice list's text is read into; longer texts are cut to one byte less.
inline constexpr int kChoiceListTextSize = 1024;

// Replaces box's items with the ';'-separated items of list_name and selects its "default" index (none when
// outside the list). A missing list or an empty text leaves the box as it was.
void FillChoiceBox(XmlDocument& choices, const char* list_name, ChoiceBox& box);

// Fills profile_box with kCustomProfileName and then each profile's "name", selecting item 0. Without any
// profile the box is left untouched. Moves the document's cursor onto the last profile.
void FillProfileBox(XmlDocument& profiles, ChoiceBox& profile_box);

// Enables or disables the setting boxes together.
void EnableSettingBoxes(const SettingBoxes& boxes, bool enabled);

// The Select Profile box's selection-change reaction: the setting boxes are enabled exactly when item 0 (the
// custom settings) is selected.
void ProfileSelectionChanged(const ChoiceBox& profile_box, const SettingBoxes& boxes);
