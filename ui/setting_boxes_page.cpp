// The Select Profile box and the ten setting boxes: a device profile shows its own values in the boxes,
// greyed; the custom settings show the user's choices, with the audio codec the video codec decides. The
// choices and the shut-down box are remembered from one start to the next.
#include "ui/quillon_dlg.h"

#include "profiles/apply_output_settings.h"
#include "profiles/number_text.h"
#include "profiles/shown_settings.h"
#include "shell/skin_button.h"
#include "shell/window_settings.h"
#include "ui/combo_choice_box.h"

#include <QCheckBox>
#include <QPushButton>

namespace {

// Whether the video codec chosen in the custom boxes decides the container and with it the audio codec.
bool VideoCodecDecidesAudio(const SettingBoxes& boxes) {
    return !VideoEncoderFor(TrimmedText(boxes[SettingList::vcodec].CurrentText())).empty();
}

} // namespace

OutputSettings CQuillonDlg::ShownOutputSettings() {
    OutputSettings settings;
    ResetOutputSettings(settings);
    ApplyOutputSettings(settings);
    return settings;
}

void CQuillonDlg::OnProfileChanged(int index) {
    if (m_filling_boxes) return;
    const bool custom = index == 0;
    m_filling_boxes = true;
    if (!custom && m_custom_shown) {
        for (SettingList list : AllSettingLists())
            m_custom_choices[size_t(list)] = c.Box(list)->SelectedIndex();
    } else if (custom && !m_custom_shown) {
        for (SettingList list : AllSettingLists())
            c.Box(list)->SetSelectedIndex(m_custom_choices[size_t(list)]);
    }
    m_custom_shown = custom;
    m_filling_boxes = false;
    ShowSettingsInBoxes();
    RememberChoices();
}

void CQuillonDlg::ShowSettingsInBoxes() {
    const OutputSettings shown = ShownOutputSettings();
    m_filling_boxes = true;
    for (SettingList list : AllSettingLists()) {
        // A profile shows every value it writes; the custom boxes only the audio codec their video codec
        // decides.
        if (m_custom_shown && !(list == SettingList::acodec && VideoCodecDecidesAudio(c.Boxes()))) continue;
        ComboChoiceBox* box = c.Box(list);
        const ShownSetting value = ShownSettingFor(list, *box, shown);
        if (value.index >= 0)
            box->SetSelectedIndex(value.index);
        else
            box->ShowText(value.text);
    }
    m_filling_boxes = false;
    UpdateControlStates();
    RefreshOutputNames();
}

void CQuillonDlg::UpdateControlStates() {
    const bool idle = !m_run_shown;
    for (SettingList list : AllSettingLists()) {
        bool takes_choice = idle && m_custom_shown;
        if (list == SettingList::acodec) takes_choice = takes_choice && !VideoCodecDecidesAudio(c.Boxes());
        c.Box(list)->setEnabled(takes_choice);
    }
    // The run keeps the number of simultaneous conversions it started with.
    for (QWidget* control : std::initializer_list<QWidget*>{c.profile, c.shutdown, c.add, c.remove, c.remove_all,
                                                            c.browse, c.play, c.pause, c.simultaneous})
        control->setEnabled(idle);
}

void CQuillonDlg::RestoreRememberedChoices() {
    const WindowSettings memory;
    m_filling_boxes = true;
    const QStringList choices = memory.SettingChoices();
    for (SettingList list : AllSettingLists()) {
        const size_t i = size_t(list);
        if (int(i) < choices.size()) {
            const int index = c.Box(list)->findText(choices[int(i)]);
            if (index >= 0) c.Box(list)->SetSelectedIndex(index);
        }
        m_custom_choices[i] = c.Box(list)->SelectedIndex();
    }
    c.shutdown->setChecked(memory.ShutDown());
    const int profile = c.profile->findText(memory.Profile());
    m_filling_boxes = false;
    if (profile > 0) c.profile->SetSelectedIndex(profile);
    OnProfileChanged(c.profile->SelectedIndex());
}

void CQuillonDlg::RememberChoices() {
    if (m_filling_boxes) return;
    WindowSettings memory;
    memory.SetProfile(c.profile->currentText());
    QStringList choices;
    for (SettingList list : AllSettingLists()) {
        const int index = m_custom_shown ? c.Box(list)->SelectedIndex() : m_custom_choices[size_t(list)];
        choices << c.Box(list)->itemText(index);
    }
    memory.SetSettingChoices(choices);
}
