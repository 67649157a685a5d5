// The Select Profile box and the ten setting boxes. Each task has settings of its own: with rows selected
// the boxes show what those rows share (blank where they differ) and a choice changes those rows; the
// choices are also what the next added video takes. A device profile shows its own values in the boxes,
// greyed; the custom settings show the user's choices, with the audio codec the video codec decides. The
// choices are remembered from one start to the next. During a run the boxes change the selected rows that
// are not converting (the run reads a task's settings when it starts it), and take no choice while a
// selected row converts.
#pragma once

#include "jobs/task/task_list.h"
#include "profiles/output_settings.h"
#include "profiles/setting_boxes.h"

#include <QObject>

#include <array>
#include <string>
#include <vector>

class ConversionDriver;
class PageCommands;
class ProfileCatalog;
class QWidget;
struct PageControls;

class SettingBoxCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over which its questions open. The boxes of `controls` show the profiles of
    // `catalog` and the settings of the selected rows of `tasks`; nothing is in the boxes until
    // FillAndRestore. `driver` tells which rows convert.
    SettingBoxCommands(QWidget& page, const PageControls& controls, TaskArray& tasks, ProfileCatalog& catalog,
                       const ConversionDriver& driver, PageCommands& page_commands);

    // Fills the boxes from the catalog and chooses what was chosen at the last start.
    void FillAndRestore();

    // The user chose the profile box's item `index`: the selected rows take it, or else the next video.
    void OnProfileChanged(int index);
    // The user chose in the box of `list`: the selected rows take the choice, or else the next video.
    void OnBoxChosen(SettingList list);
    // The Video Quality box's "Custom size…" picked by the user: asks for the limit and chooses "Fit in N MB"
    // for it.
    void AskCustomSizeLimit();
    // The list's selection changed: the boxes show the selected rows' settings.
    void OnSelectionChanged();

    // The selected rows that are tasks, in order.
    std::vector<int> SelectedTaskRows() const;
    // The profile box's item named `profile_name`: 0 for "" (the user's own choices), -1 when none is.
    int ProfileIndexOf(const std::string& profile_name) const;
    // The settings a video added now takes: the selected rows' when they share one set, else the profile
    // and boxes chosen last; `profile_name` gets the name of their profile ("" for the user's own choices).
    OutputSettings NextTaskSettings(std::string& profile_name);
    OutputSettings ShownOutputSettings();
    // The settings the profile box's item `index` gives (0: the user's own choices, whatever the boxes
    // show), with the remembered track preferences where the profile names none.
    OutputSettings SettingsOfProfile(int index);

    // The rows of `rows` not converted yet carry the name of the profile box's item `index`, whose settings
    // are theirs already; a finished row keeps the name of the profile it was converted with.
    void NameProfileOfRows(const std::vector<int>& rows, int index);
    // The boxes show the selected rows' settings, or what the next video takes; the output names follow.
    void ShowSettingsInBoxes();
    // Keeps the profile and the user's own choices for the next start.
    void RememberChoices();
    // Lists the catalog's profiles again, the user's own under a line, keeping the profile chosen for the
    // next video where it is still listed.
    void RefillProfileBox();
    // The profile box's item a video added with no row selected takes.
    int NextProfile() const { return m_next_profile; }
    void SetNextProfile(int index) { m_next_profile = index; }
    // The page shows a run (`run_shown`): the boxes then take a choice only for rows that are not converting.
    void ShowRunShown(bool run_shown);
    // The boxes take a choice, or not, as the selected rows are now: a row starting or ending calls it.
    void EnableBoxes();

  private:
    // The selected rows a choice may change: those a run has not started.
    std::vector<int> ChangeableRows() const;
    // Whether a selected row is converting.
    bool SelectionConverting() const;
    void RestoreRememberedChoices();

    QWidget& m_page;
    const PageControls& c;
    TaskArray& m_tasks;
    ProfileCatalog& m_catalog;
    const ConversionDriver& m_driver;
    PageCommands& m_page_commands;
    bool m_run_shown = false;
    bool m_custom_shown = true; // the setting boxes show the user's own choices (not a profile's)
    int m_next_profile = 0;     // the profile box's item a video added with no row selected takes
    std::array<int, kSettingListCount>
        m_custom_choices{};       // the user's own choices, also while a profile shows
    bool m_filling_boxes = false; // the boxes are changed here: no reaction, nothing remembered
};
