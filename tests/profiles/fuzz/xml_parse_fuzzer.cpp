// libFuzzer target: any bytes handed to the XML reader, then the lookups and the profile and choice-list code
// that run on what it built. Built outside the main build by scripts/fuzz.sh.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "profiles/apply_output_settings.h"
#include "profiles/choice_lists.h"
#include "profiles/memory_choice_box.h"
#include "profiles/setting_boxes.h"
#include "profiles/xml_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XmlDocument document;
    document.Parse(reinterpret_cast<const char*>(data), size);

    // Lookups on whatever part of the tree was built.
    std::array<char, 16> small{};
    std::string value;
    for (const char* path : {"xml", "xml/profileList/profile", "/xml//a", "\\", "", "a/b/c/"}) {
        document.GetNodeText(path, small.data(), small.size());
        document.GetNodeAttribute(path, "name", value);
    }
    document.Visit(
        document.Root(), [](XmlNode* node, void*) { return node->depth > 1000000 ? 1 : 0; }, nullptr);

    // The same document as profile file and as choice-list file.
    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    document.ResetCursor();
    FillProfileBox(document, profile_box);
    for (SettingList list : AllSettingLists())
        FillChoiceBox(document, SettingListName(list), boxes[list]);
    for (int selected : {0, 1, 2, profile_box.ItemCount() - 1}) {
        profile_box.SetSelectedIndex(selected);
        OutputSettings settings;
        ApplyOutputSettings(document, profile_box, boxes.View(), settings);
    }
    return 0;
}
