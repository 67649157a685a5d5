/*
 * Connects each task's own output settings with the shared setting boxes. SharedSettingsOf reads
 * every selected task through ShownSettingFor, and keeps a value per list only while all those
 * tasks agree. ApplyBoxChoice copies the boxes' items into in-memory boxes and selects the task's
 * own values plus the one new choice. It then runs ApplyOutputSettings on those boxes.
 */
#include "jobs/task/task_settings.h"

#include "profiles/apply_output_settings.h"
#include "profiles/memory_choice_box.h"
#include "profiles/xml_document.h"

namespace {

bool SameShown(const ShownSetting& a, const ShownSetting& b) {
    // With an index of 0 or more, the index alone decides. With a negative index, the shown texts
    // must match as well.
    return a.index == b.index && (a.index >= 0 || a.text == b.text);
}

} // namespace

SharedSettings SharedSettingsOf(const TaskArray& tasks, const std::vector<int>& rows, const SettingBoxes& boxes) {
    SharedSettings shared;
    bool first = true;
    std::array<bool, kSettingListCount> differ{};
    bool profiles_differ = false;
    for (const int row : rows) {
        if (row < 0 || row >= int(tasks.size())) continue;
        const TaskRecord& task = tasks[size_t(row)];
        // The first row in range gives the reference values; rows that are skipped do not count as
        // first.
        if (first) shared.profile_name = task.profile_name;
        profiles_differ = profiles_differ || shared.profile_name != task.profile_name;
        for (SettingList list : AllSettingLists()) {
            const size_t i = size_t(list);
            const ShownSetting shown = ShownSettingFor(list, boxes[list], task.settings);
            if (first)
                shared.shown[i] = shown;
            else if (!differ[i] && !SameShown(*shared.shown[i], shown))
                differ[i] = true;
        }
        first = false;
    }
    // Fields are reset only after the loop, because shared.shown[i] is the reference that every
    // later row is compared with.
    if (profiles_differ) shared.profile_name.reset();
    for (size_t i = 0; i < differ.size(); ++i)
        if (differ[i]) shared.shown[i].reset();
    return shared;
}

void ApplyBoxChoice(TaskRecord& task, SettingList list, int item, const SettingBoxes& boxes) {
    MemorySettingBoxes own;
    for (SettingList each : AllSettingLists()) {
        MemoryChoiceBox& box = own[each];
        box.Clear();
        for (int i = 0; i < boxes[each].ItemCount(); ++i)
            box.AddItem(boxes[each].ItemText(i));
        // Every other list gets the index that the task's own settings would show, so only the box
        // of list changes.
        box.SetSelectedIndex(each == list ? item : ShownSettingFor(each, box, task.settings).index);
    }
    // Item 0 of the profile box stands for the boxes' own values.
    MemoryChoiceBox custom;
    custom.AddItem({});
    custom.SetSelectedIndex(0);
    XmlDocument no_profiles;
    // The boxes choose the picture and the sound's format; which tracks the task takes stays as it was.
    const std::string languages = task.settings.track_languages, subtitle_rule = task.settings.subtitle_rule;
    // Resetting first means no earlier value survives, apart from the two track fields restored
    // below.
    ResetOutputSettings(task.settings);
    ApplyOutputSettings(no_profiles, custom, own.View(), task.settings);
    task.settings.track_languages = languages;
    task.settings.subtitle_rule = subtitle_rule;
    // An empty profile name is how SharedSettings marks the user's own choices.
    task.profile_name.clear();
}
