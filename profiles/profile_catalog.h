// The profile file and the choice-list file of one setting folder, as the window and the batch command use
// them: profiles read once, choice lists read while the boxes are filled.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "profiles/choice_box.h"
#include "profiles/output_settings.h"
#include "profiles/profile_attributes.h"
#include "profiles/setting_boxes.h"
#include "profiles/xml_document.h"

inline constexpr const char* kSettingFolderName = "setting";
inline constexpr const char* kProfileFileName = "Zune.xml";
inline constexpr const char* kChoiceListFileName = "Data.xml";

// The folder holding the running program's binary (empty when the system cannot tell).
std::filesystem::path RunningProgramFolder();
// The "setting" folder of the programs in program_folder: the one inside program_folder when it exists,
// else the installed one in program_folder/../share/quillon; the one inside program_folder when neither does.
std::filesystem::path SettingFolderOf(const std::filesystem::path& program_folder);

class ProfileCatalog {
  public:
    // Reads the profile file of setting_folder once; later changes to the file are not seen. A missing or
    // broken file leaves no (or fewer) profiles.
    explicit ProfileCatalog(std::filesystem::path setting_folder);

    // The LoadFile result of the profile file: 0 when it was read whole.
    int LoadResult() const { return m_load_result; }
    const std::filesystem::path& SettingFolder() const { return m_setting_folder; }
    std::filesystem::path ProfileFile() const { return m_setting_folder / kProfileFileName; }
    std::filesystem::path ChoiceListFile() const { return m_setting_folder / kChoiceListFileName; }
    // The profile document, owned by the catalog.
    XmlDocument& Profiles() { return m_profiles; }

    // The Select Profile entries: kCustomProfileName at index 0, then each shipped profile's name, then the
    // user's own profiles; empty when there is no profile at all.
    std::vector<std::string> ProfileNames();
    // How many shipped profiles the list holds: the user's own follow them, from index ShippedCount() + 1.
    int ShippedCount();
    // Whether entry `index` of ProfileNames is one of the user's own profiles.
    bool IsOwnProfile(int index) { return index > ShippedCount() && index <= ShippedCount() + OwnCount(); }
    int OwnCount() const { return int(m_own.size()); }

    // The user's own profiles, merged into the list after the shipped ones.
    void SetOwnProfiles(std::vector<NamedProfile> profiles) { m_own = std::move(profiles); }
    const std::vector<NamedProfile>& OwnProfiles() const { return m_own; }

    // `settings` (reset by the caller) as profile entry `index` (1 and up) of ProfileNames makes them; false,
    // with `settings` untouched, when there is no such profile.
    bool ApplyProfileAt(int index, OutputSettings& settings);

    // Fills profile_box from the profiles, then the ten setting boxes from the choice-list file (read now and
    // dropped afterwards; a missing file or list leaves a box's items as they were), then enables the setting
    // boxes.
    void FillBoxes(ChoiceBox& profile_box, const SettingBoxes& boxes);

    // ApplyOutputSettings with this catalog's profiles: settings, just reset by the caller, receive the
    // selected profile or the setting boxes' values.
    void Apply(const ChoiceBox& profile_box, const SettingBoxes& boxes, OutputSettings& settings);

  private:
    std::filesystem::path m_setting_folder;
    XmlDocument m_profiles;
    int m_load_result = -1;
    std::vector<NamedProfile> m_own;
};
