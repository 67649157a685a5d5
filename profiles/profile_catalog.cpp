#include "profiles/profile_catalog.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "profiles/apply_output_settings.h"
#include "profiles/choice_lists.h"
#include "profiles/memory_choice_box.h"

std::filesystem::path RunningProgramFolder() {
    std::error_code error;
    std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : binary.parent_path();
}

std::filesystem::path SettingFolderOf(const std::filesystem::path& program_folder) {
    // In the build tree the folder sits beside the programs; installed, the programs are in bin/ and their
    // files in share/quillon/.
    std::error_code error;
    std::filesystem::path beside = program_folder / kSettingFolderName;
    if (std::filesystem::is_directory(beside, error)) return beside;
    std::filesystem::path installed =
        (program_folder / ".." / "share" / "quillon" / kSettingFolderName).lexically_normal();
    return std::filesystem::is_directory(installed, error) ? installed : beside;
}

// The files are opened by their full path rather than by moving the process's working folder into the setting
// folder: the batch command's file arguments are relative to the folder the user started it in.
ProfileCatalog::ProfileCatalog(std::filesystem::path setting_folder)
    : m_setting_folder(std::move(setting_folder)) {
    m_load_result = m_profiles.LoadFile(ProfileFile().c_str());
}

std::vector<std::string> ProfileCatalog::ProfileNames() {
    MemoryChoiceBox box;
    m_profiles.ResetCursor();
    FillProfileBox(m_profiles, box);
    std::vector<std::string> names = box.Items();
    if (names.empty() && !m_own.empty()) names.push_back(kCustomProfileName);
    for (const NamedProfile& profile : m_own)
        names.push_back(profile.name);
    return names;
}

int ProfileCatalog::ShippedCount() {
    MemoryChoiceBox box;
    m_profiles.ResetCursor();
    FillProfileBox(m_profiles, box);
    return std::max(box.ItemCount() - 1, 0);
}

bool ProfileCatalog::ApplyProfileAt(int index, OutputSettings& settings) {
    const int shipped = ShippedCount();
    if (index >= 1 && index <= shipped) {
        ApplySelectedProfile(m_profiles, index, settings);
        return true;
    }
    if (index > shipped && index <= shipped + OwnCount()) {
        ApplyProfileAttributes(m_own[size_t(index - shipped - 1)].attributes, settings);
        return true;
    }
    return false;
}

void ProfileCatalog::FillBoxes(ChoiceBox& profile_box, const SettingBoxes& boxes) {
    // The profile lookup starts at the cursor, which an earlier fill or apply left on a profile.
    m_profiles.ResetCursor();
    FillProfileBox(m_profiles, profile_box);
    if (!m_own.empty()) {
        if (profile_box.ItemCount() == 0) profile_box.AddItem(kCustomProfileName);
        for (const NamedProfile& profile : m_own)
            profile_box.AddItem(profile.name);
        if (profile_box.SelectedIndex() < 0) profile_box.SetSelectedIndex(0);
    }
    {
        XmlDocument choices;
        choices.LoadFile(ChoiceListFile().c_str());
        for (SettingList list : AllSettingLists())
            FillChoiceBox(choices, SettingListName(list), boxes[list]);
    }
    EnableSettingBoxes(boxes, true);
}

void ProfileCatalog::Apply(const ChoiceBox& profile_box, const SettingBoxes& boxes,
                           OutputSettings& settings) {
    if (IsOwnProfile(profile_box.SelectedIndex()))
        ApplyProfileAt(profile_box.SelectedIndex(), settings);
    else
        ApplyOutputSettings(m_profiles, profile_box, boxes, settings);
}
