/*
 * Keeps the profile box and the setting boxes in step with the task list. With no row selected
 * they show what the next added video takes (m_next_profile, or the remembered custom choices when
 * it is 0); with rows selected they show what those rows share, or nothing where they differ. A
 * choice in a box goes into every selected row that has not started, is kept in m_custom_choices
 * and is written to the window settings. m_filling_boxes is raised whenever the code itself fills
 * or selects items, so the change handlers ignore what it causes. Each showing ends by enabling
 * the boxes and refreshing the output names.
 */
#include "ui/settings/setting_box_commands.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/task/task_settings.h"
#include "profiles/apply_output_settings.h"
#include "profiles/choice_lists.h"
#include "profiles/codec_names.h"
#include "profiles/number_text.h"
#include "profiles/profile_catalog.h"
#include "profiles/shown_settings.h"
#include "profiles/video_quality.h"
#include "shell/report_list_ctrl.h"
#include "shell/window_settings.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"
#include "ui/settings/combo_choice_box.h"

#include <QInputDialog>
#include <QToolButton>

namespace {

// Task list column of the profile name, redrawn when a row's settings or profile change.
constexpr int profile_column = 5;

// Whether the video codec chosen in the custom boxes decides the container and with it the audio codec.
bool VideoCodecDecidesAudio(const SettingBoxes& boxes) {
    // A video codec for which VideoEncoderFor gives an encoder decides the audio codec; an empty
    // result leaves the audio box to the user.
    return !VideoEncoderFor(TrimmedText(boxes[SettingList::vcodec].CurrentText())).empty();
}

void ShowInBox(ComboChoiceBox& box, const ShownSetting& value) {
    // A negative index means the value is not an item of the box, and its text is shown instead.
    if (value.index >= 0)
        box.SetSelectedIndex(value.index);
    else
        box.ShowText(value.text);
}

// The remembered languages and subtitle rule, into settings whose profile names none.
void AddRememberedTrackPreferences(OutputSettings& settings) {
    // Settings naming languages or a subtitle rule keep both as they are; only when both are empty
    // are the remembered ones put in.
    if (!settings.track_languages.empty() || !settings.subtitle_rule.empty()) return;
    const WindowSettings memory;
    settings.track_languages = memory.TrackLanguages().toStdString();
    settings.subtitle_rule = memory.SubtitleRule().toStdString();
}

} // namespace

SettingBoxCommands::SettingBoxCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                                       ProfileCatalog& catalog, const ConversionDriver& driver,
                                       PageCommands& page_commands)
    : QObject(&page), m_page(page), c(controls), m_tasks(tasks), m_catalog(catalog), m_driver(driver),
      m_page_commands(page_commands) {}

void SettingBoxCommands::FillAndRestore() {
    // Items must be in the boxes before the profile box is refilled and before remembered texts
    // are looked up among them.
    m_catalog.FillBoxes(*c.profile, c.Boxes());
    RefillProfileBox();
    RestoreRememberedChoices();
}

void SettingBoxCommands::OnSelectionChanged() {
    // Selection changes caused while the boxes are being filled are ignored.
    if (!m_filling_boxes) ShowSettingsInBoxes();
}

void SettingBoxCommands::RefillProfileBox() {
    // Kept by name, since the refill changes indices; a name no longer listed falls back to index
    // 0.
    const std::string next = m_next_profile > 0 ? c.profile->ItemText(m_next_profile) : std::string();
    m_filling_boxes = true;
    FillProfileBox(*c.profile, m_catalog.ProfileNames(), m_catalog.ShippedCount());
    const int found = next.empty() ? 0 : c.profile->FindItem(next);
    m_next_profile = found > 0 ? found : 0;
    c.profile->SetSelectedIndex(m_next_profile);
    m_filling_boxes = false;
}

std::vector<int> SettingBoxCommands::SelectedTaskRows() const {
    std::vector<int> rows;
    for (const int row : c.task_list->SelectedRows())
        if (row >= 0 && row < int(m_tasks.size())) rows.push_back(row);
    return rows;
}

std::vector<int> SettingBoxCommands::ChangeableRows() const {
    std::vector<int> rows = SelectedTaskRows();
    // A row that has started keeps the settings it converts with.
    std::erase_if(rows, [this](int row) { return m_driver.TaskStarted(row); });
    return rows;
}

bool SettingBoxCommands::SelectionConverting() const {
    // True when at least one selected row has started.
    return ChangeableRows().size() != SelectedTaskRows().size();
}

int SettingBoxCommands::ProfileIndexOf(const std::string& profile_name) const {
    if (profile_name.empty()) return 0;
    const int index = c.profile->FindItem(profile_name);
    // An empty name is the custom entry, index 0; a name in no later item, such as a deleted
    // profile's, gives -1.
    return index > 0 ? index : -1;
}

OutputSettings SettingBoxCommands::NextTaskSettings(std::string& profile_name) {
    // Rows that share one set of settings show it: a video added now takes what the boxes show.
    const std::vector<int> rows = SelectedTaskRows();
    if (!rows.empty()) {
        const SharedSettings shared = SharedSettingsOf(m_tasks, rows, c.Boxes());
        const TaskRecord& first = m_tasks[size_t(rows.front())];
        // The rows count as one set only when they share both the profile name and every setting;
        // then the first row stands for all.
        bool all_shared = shared.profile_name.has_value();
        for (const auto& shown : shared.shown)
            all_shared = all_shared && shown.has_value();
        if (all_shared) {
            profile_name = first.profile_name;
            return first.settings;
        }
    }
    // Otherwise the next profile decides, with an empty name for the custom entry.
    profile_name = m_next_profile == 0 ? std::string() : c.profile->ItemText(m_next_profile);
    return SettingsOfProfile(m_next_profile);
}

OutputSettings SettingBoxCommands::ShownOutputSettings() {
    std::string profile_name;
    return NextTaskSettings(profile_name);
}

OutputSettings SettingBoxCommands::SettingsOfProfile(int index) {
    OutputSettings settings;
    // Every setting starts from its reset value before the profile or the custom choices are
    // applied.
    ResetOutputSettings(settings);
    if (index > 0) {
        m_catalog.ApplyProfileAt(index, settings);
        AddRememberedTrackPreferences(settings);
        return settings;
    }
    // The user's own choices, whatever the boxes show at the moment.
    MemorySettingBoxes choices;
    for (SettingList list : AllSettingLists()) {
        choices[list].Clear();
        for (int i = 0; i < c.Box(list)->ItemCount(); ++i)
            choices[list].AddItem(c.Box(list)->ItemText(i));
        choices[list].SetSelectedIndex(m_custom_choices[size_t(list)]);
    }
    MemoryChoiceBox custom;
    // A one-item profile box selected at index 0 makes Apply take the custom choices, as index 0
    // of the real box does.
    custom.AddItem({});
    custom.SetSelectedIndex(0);
    m_catalog.Apply(custom, choices.View(), settings);
    AddRememberedTrackPreferences(settings);
    return settings;
}

void SettingBoxCommands::OnProfileChanged(int index) {
    // Selection changes from filling, and a box with nothing selected, are ignored.
    if (m_filling_boxes || index < 0) return;
    // The choice also becomes the next video's profile, even while rows are selected.
    m_next_profile = index;
    const OutputSettings settings = SettingsOfProfile(index);
    const std::string name = index == 0 ? std::string() : c.profile->ItemText(index);
    // A row that started while the list was open keeps the settings it converts with.
    for (const int row : ChangeableRows()) {
        m_tasks[size_t(row)].settings = settings;
        m_tasks[size_t(row)].profile_name = name;
        c.task_list->RedrawCells(row, row, profile_column);
    }
    ShowSettingsInBoxes();
    RememberChoices();
}

void SettingBoxCommands::NameProfileOfRows(const std::vector<int>& rows, int index) {
    // A negative index is a name not in the box, and nothing changes.
    if (index < 0) return;
    const std::string name = index == 0 ? std::string() : c.profile->ItemText(index);
    for (const int row : rows) {
        TaskRecord& task = m_tasks[size_t(row)];
        // Finished rows keep the profile name they were converted with.
        if (task.status == task_finished) continue;
        task.profile_name = name;
        c.task_list->RedrawCells(row, row, profile_column);
    }
    ShowSettingsInBoxes();
    RememberChoices();
}

void SettingBoxCommands::OnBoxChosen(SettingList list) {
    // Only the custom boxes take choices; while a profile is shown their selections come from it.
    if (m_filling_boxes || !m_custom_shown) return;
    const int item = c.Box(list)->SelectedIndex();
    if (item < 0) return;
    // "Custom size…" is no value: the user's pick of it asks for one (AskCustomSizeLimit); anything else
    // choosing it changes nothing.
    if (list == SettingList::vbitrate && c.Box(list)->ItemText(item) == kCustomSizeItem) return;
    // Kept before the rows change, so SettingsOfProfile(0) and RememberChoices see the new pick.
    m_custom_choices[size_t(list)] = item;
    for (const int row : ChangeableRows()) {
        ApplyBoxChoice(m_tasks[size_t(row)], list, item, c.Boxes());
        c.task_list->RedrawCells(row, row, profile_column);
    }
    ShowSettingsInBoxes(); // the video codec decides the audio codec and the container
    RememberChoices();
}

void SettingBoxCommands::AskCustomSizeLimit() {
    ComboChoiceBox* box = c.Box(SettingList::vbitrate);
    if (m_filling_boxes || !m_custom_shown || box->CurrentText() != kCustomSizeItem) return;
    bool accepted = false;
    // Starts at 20 MB and takes 0.1 to 1000000 MB, with one decimal.
    const double size_mb = QInputDialog::getDouble(&m_page, "Custom size", "Largest file size, in MB:", 20,
                                                   0.1, 1000000, 1, &accepted);
    // Choosing the new "Fit in N MB" item applies it like any other choice of the box; a cancel puts the
    // choice before it back.
    if (!accepted || !SetCustomSizeLimit(*box, size_mb)) {
        // Put back under m_filling_boxes, so OnBoxChosen does not apply the restored item again.
        m_filling_boxes = true;
        box->SetSelectedIndex(m_custom_choices[size_t(SettingList::vbitrate)]);
        m_filling_boxes = false;
        ShowSettingsInBoxes();
    }
}

void SettingBoxCommands::ShowSettingsInBoxes() {
    const std::vector<int> rows = SelectedTaskRows();
    m_filling_boxes = true;
    if (rows.empty()) {
        // Nothing selected: the boxes show what the next added video takes.
        c.profile->SetSelectedIndex(m_next_profile);
        // The custom boxes take choices only when the next video uses no profile.
        m_custom_shown = m_next_profile == 0;
        const OutputSettings shown = SettingsOfProfile(m_next_profile);
        for (SettingList list : AllSettingLists()) {
            ComboChoiceBox* box = c.Box(list);
            // Custom boxes are put back on the user's own picks, whatever a row or profile showed
            // before.
            if (m_custom_shown) box->SetSelectedIndex(m_custom_choices[size_t(list)]);
            // A profile shows every value it writes; the custom boxes only the audio codec their video codec
            // decides.
            if (m_custom_shown && !(list == SettingList::acodec && VideoCodecDecidesAudio(c.Boxes())))
                continue;
            ShowInBox(*box, ShownSettingFor(list, *box, shown));
        }
    } else {
        const SharedSettings shared = SharedSettingsOf(m_tasks, rows, c.Boxes());
        // -1 when the rows differ in profile or their profile is not in the box; the box then
        // shows the shared name as text, or nothing.
        const int profile = shared.profile_name ? ProfileIndexOf(*shared.profile_name) : -1;
        if (profile >= 0)
            c.profile->SetSelectedIndex(profile);
        else
            c.profile->ShowText(shared.profile_name.value_or(std::string()));
        // Custom boxes take choices only when all selected rows use the custom entry.
        m_custom_shown = profile == 0;
        for (SettingList list : AllSettingLists())
            ShowInBox(*c.Box(list), shared.shown[size_t(list)].value_or(ShownSetting{}));
    }
    m_filling_boxes = false;
    EnableBoxes();
    // The output names depend on the settings just shown.
    m_page_commands.RefreshOutputNames();
}

void SettingBoxCommands::ShowRunShown(bool run_shown) {
    // Whether a run is on changes which boxes take choices.
    m_run_shown = run_shown;
    EnableBoxes();
}

void SettingBoxCommands::EnableBoxes() {
    // A converting task keeps the settings it started with; a waiting one takes a choice until it starts.
    const bool takes_choice = !(m_run_shown && SelectionConverting());
    for (SettingList list : AllSettingLists()) {
        bool box_takes_choice = takes_choice && m_custom_shown;
        // The audio box is also closed while the video codec decides the audio codec.
        if (list == SettingList::acodec)
            box_takes_choice = box_takes_choice && !VideoCodecDecidesAudio(c.Boxes());
        c.Box(list)->setEnabled(box_takes_choice);
    }
    c.profile->setEnabled(takes_choice);
    c.profile->setToolTip(takes_choice ? QString() : QString("Not while this video is converting"));
    // One's own profiles are saved, renamed and deleted between runs.
    c.profile_menu->setEnabled(!m_run_shown);
}

void SettingBoxCommands::RestoreRememberedChoices() {
    const WindowSettings memory;
    m_filling_boxes = true;
    const QStringList choices = memory.SettingChoices();
    for (SettingList list : AllSettingLists()) {
        const size_t i = size_t(list);
        // Remembered texts are matched to the boxes by position in AllSettingLists; a missing or
        // unknown text leaves the box's current item.
        if (int(i) < choices.size()) {
            const int index = c.Box(list)->findText(choices[int(i)]);
            if (index >= 0) c.Box(list)->SetSelectedIndex(index);
        }
        // The custom picks start from whatever each box now shows, remembered or not.
        m_custom_choices[i] = c.Box(list)->SelectedIndex();
    }
    const int profile = c.profile->FindItem(memory.Profile().toStdString());
    // A remembered profile no longer in the box falls back to the custom entry.
    m_next_profile = profile > 0 ? profile : 0;
    m_filling_boxes = false;
    ShowSettingsInBoxes();
}

void SettingBoxCommands::RememberChoices() {
    // Nothing is written while the code fills the boxes itself, so a refill never overwrites what
    // the user chose.
    if (m_filling_boxes) return;
    WindowSettings memory;
    memory.SetProfile(QString::fromStdString(c.profile->ItemText(m_next_profile)));
    QStringList choices;
    for (SettingList list : AllSettingLists())
        choices << c.Box(list)->itemText(m_custom_choices[size_t(list)]);
    memory.SetSettingChoices(choices);
}
