/*
 * Fills the setting boxes from ';'-separated texts in the choice-list document and the Select
 * Profile box from the profiles' names. It also enables the setting boxes only while the custom
 * item 0 is chosen.
 */
#include "profiles/choice_lists.h"

#include <array>
#include <string>

#include "profiles/number_text.h"

void FillChoiceBox(XmlDocument& choices, const char* list_name, ChoiceBox& box) {
    std::string path = std::string(kChoiceListPath) + (list_name != nullptr ? list_name : "");
    std::array<char, kChoiceListTextSize> buffer{};
    // This check comes before Clear, so a failed or empty read leaves the box's items untouched.
    if (!choices.GetNodeText(path.c_str(), buffer.data(), buffer.size()) || buffer[0] == '\0') return;
    std::string selection;
    choices.GetNodeAttribute(path.c_str(), "default", selection);
    // Should selection stay empty, IntegerOf gives 0 and item 0 is selected.
    int default_index = IntegerOf(selection);

    box.Clear();
    std::string_view text(buffer.data());
    // At least one item is always added, and every separator yields one more item: "a;;b;" gives
    // "a", "", "b" and a last empty item.
    while (true) {
        std::size_t separator = text.find(';');
        box.AddItem(std::string(text.substr(0, separator)));
        if (separator == std::string_view::npos) break;
        text.remove_prefix(separator + 1);
    }
    box.SetSelectedIndex(default_index >= 0 && default_index < box.ItemCount() ? default_index : -1);
}

void FillProfileBox(XmlDocument& profiles, ChoiceBox& profile_box) {
    XmlNode* profile = profiles.FindNode(kProfilePath);
    if (profile == nullptr) return;
    profiles.SetCursor(profile);
    profile_box.Clear();
    profile_box.AddItem(kCustomProfileName);
    std::string name;
    // The loop starts at the node FindNode returned and follows NextSibling until it gives null.
    for (XmlNode* node = profile; node != nullptr; node = profiles.NextSibling(true)) {
        node->GetAttribute("name", name);
        profile_box.AddItem(name);
    }
    profile_box.SetSelectedIndex(0);
}

void EnableSettingBoxes(const SettingBoxes& boxes, bool enabled) {
    for (ChoiceBox* box : boxes.boxes)
        if (box != nullptr) box->SetEnabled(enabled);
}

void ProfileSelectionChanged(const ChoiceBox& profile_box, const SettingBoxes& boxes) {
    EnableSettingBoxes(boxes, profile_box.SelectedIndex() == 0);
}
