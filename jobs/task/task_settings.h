// Each task's own output settings seen through the setting boxes: what the boxes show for a selection of
// rows, and a box's new choice written into one task's settings.
#pragma once

#include "jobs/task/task_list.h"
#include "profiles/setting_boxes.h"
#include "profiles/shown_settings.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// What the profile box and the setting boxes show for the selected rows: a value where every row has the
// same, nothing where they differ.
struct SharedSettings {
    std::optional<std::string> profile_name; // "" for the user's own choices in the boxes
    std::array<std::optional<ShownSetting>, kSettingListCount> shown;
};

// The shared view of `rows` (indexes of `tasks`; those outside it are skipped) in the items of `boxes`.
// With no row at all every field is empty.
SharedSettings SharedSettingsOf(const TaskArray& tasks, const std::vector<int>& rows, const SettingBoxes& boxes);

// Sets `task`'s settings to what the setting boxes make of the task's own values with item `item` chosen in
// the box of `list` (the video codec still decides the audio codec and the container); the task's profile
// becomes the user's own choices. `boxes` gives the items; their selections are not used.
void ApplyBoxChoice(TaskRecord& task, SettingList list, int item, const SettingBoxes& boxes);
