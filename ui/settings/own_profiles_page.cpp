// The user's own profiles in the window: the profile box lists them below the shipped ones under a line,
// and the button beside it saves the settings shown as a profile, renames or deletes one of the user's own,
// and exports or imports profile files. Shipped profiles are never changed.
#include "ui/page/quillon_dlg.h"

#include "jobs/settings/own_profile_file.h"
#include "jobs/task/task_settings.h"
#include "profiles/own_profiles.h"
#include "ui/settings/combo_choice_box.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

// Title of every message box; the filter opens the file dialogs on profile files first.
constexpr const char* caption = "Quillon";
constexpr const char* profile_file_filter = "Quillon profiles (*.xml);;All files (*)";
// Column of the task list that shows a row's profile name, redrawn when that name changes.
constexpr int profile_column = 5;

} // namespace

// The catalog takes whatever the load returned even with a problem; m_keep_own_profiles then
// decides whether any later change may be written.
void CQuillonDlg::LoadOwnProfiles() {
    m_own_profile_file = OwnProfileFilePath();
    OwnProfilesLoad load = ::LoadOwnProfiles(m_own_profile_file);
    m_own_profile_problem = load.problem;
    m_keep_own_profiles = load.KeepSaving();
    if (!load.problem.empty()) std::fprintf(stderr, "quillon: %s\n", load.problem.c_str());
    m_catalog.SetOwnProfiles(std::move(load.profiles));
}

// The catalog fills all the boxes first; the profile box is then refilled so that the user's own
// profiles appear below the shipped ones.
void CQuillonDlg::FillProfileAndSettingBoxes() {
    m_catalog.FillBoxes(*c.profile, c.Boxes());
    RefillProfileBox();
}

void CQuillonDlg::RefillProfileBox() {
    // The next profile's name is kept before clearing, since the refill changes indices; index 0
    // has no name to keep.
    const std::string next = m_next_profile > 0 ? c.profile->ItemText(m_next_profile) : std::string();
    // Raised while items are cleared and added, so that the selection changes this causes are not
    // taken as the user's choices.
    m_filling_boxes = true;
    const std::vector<std::string> names = m_catalog.ProfileNames();
    const int shipped = m_catalog.ShippedCount();
    c.profile->Clear();
    for (int i = 0; i < int(names.size()); ++i) {
        // The line goes in just before the first own profile: with 3 shipped, before names[4].
        if (i == shipped + 1) c.profile->AddSeparator();
        c.profile->AddItem(names[size_t(i)]);
    }
    // A name no longer in the box, or none at all, puts the next video back on index 0.
    const int found = next.empty() ? 0 : c.profile->FindItem(next);
    m_next_profile = found > 0 ? found : 0;
    c.profile->SetSelectedIndex(m_next_profile);
    m_filling_boxes = false;
}

// Writes before the catalog changes, so a failed write leaves the box as it was and returns false
// to stop the caller.
bool CQuillonDlg::StoreOwnProfiles(std::vector<NamedProfile> profiles) {
    if (!m_keep_own_profiles) {
        QMessageBox::warning(this, caption,
                             QString::fromStdString(m_own_profile_problem + " Your change is not kept."));
        return false;
    }
    if (const std::string error = WriteProfileFile(m_own_profile_file, profiles); !error.empty()) {
        QMessageBox::warning(this, caption,
                             QString::fromStdString("Your own profiles could not be saved: " + error + "."));
        return false;
    }
    m_catalog.SetOwnProfiles(std::move(profiles));
    RefillProfileBox();
    return true;
}

void CQuillonDlg::ShowProfileMenu() {
    if (IsConverting()) return;
    // Rename and delete are enabled only while the selected item is one of the user's own
    // profiles.
    const bool own_shown = m_catalog.IsOwnProfile(c.profile->SelectedIndex());
    QMenu menu(this);
    menu.addAction("Save as profile\u2026", this, &CQuillonDlg::SaveAsProfile);
    menu.addAction("Rename profile\u2026", this, &CQuillonDlg::RenameProfile)->setEnabled(own_shown);
    menu.addAction("Delete profile", this, &CQuillonDlg::DeleteProfile)->setEnabled(own_shown);
    menu.addSeparator();
    menu.addAction("Export profiles\u2026", this, &CQuillonDlg::ExportProfiles)
        ->setEnabled(!m_catalog.OwnProfiles().empty());
    menu.addAction("Import profiles\u2026", this, &CQuillonDlg::ImportProfiles);
    menu.exec(c.profile_menu->mapToGlobal(QPoint(0, c.profile_menu->height())));
}

void CQuillonDlg::SaveAsProfile() {
    if (IsConverting()) return;
    const std::vector<int> rows = SelectedTaskRows();
    const SharedSettings shared = SharedSettingsOf(m_tasks, rows, c.Boxes());
    // Selected rows that differ in any setting leave an empty entry in shared.shown; with no row
    // selected the boxes show one set, which can always be saved.
    if (!rows.empty() && !std::all_of(shared.shown.begin(), shared.shown.end(),
                                      [](const auto& shown) { return shown.has_value(); })) {
        QMessageBox::information(this, caption,
                                 "The selected rows have different settings. Select one row, or rows with the "
                                 "same settings, to save them as a profile.");
        return;
    }
    const OutputSettings settings = ShownOutputSettings();
    bool accepted = false;
    const std::string name =
        QInputDialog::getText(this, "Save as profile", "Name of the new profile:", QLineEdit::Normal, {},
                              &accepted)
            .trimmed()
            .toStdString();
    // A cancel returns here; an accepted but empty name goes on to the name check.
    if (!accepted) return;
    if (const std::string problem = ProfileNameProblem(m_catalog.ProfileNames(), name); !problem.empty()) {
        QMessageBox::warning(this, caption, QString::fromStdString(problem));
        return;
    }
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // Appended, so it lands last among the user's own profiles.
    profiles.push_back({name, ProfileAttributesOf(settings)});
    if (!StoreOwnProfiles(std::move(profiles))) return;
    // The rows (or the next video) shown now carry the new profile's name.
    c.profile->SetSelectedIndex(c.profile->FindItem(name));
}

void CQuillonDlg::RenameProfile() {
    const int index = c.profile->SelectedIndex();
    if (IsConverting() || !m_catalog.IsOwnProfile(index)) return;
    const std::string old_name = c.profile->ItemText(index);
    bool accepted = false;
    const std::string name =
        QInputDialog::getText(this, "Rename profile", "New name of the profile:", QLineEdit::Normal,
                              QString::fromStdString(old_name), &accepted)
            .trimmed()
            .toStdString();
    // A cancel or an unchanged name writes nothing.
    if (!accepted || name == old_name) return;
    if (const std::string problem = ProfileNameProblem(m_catalog.ProfileNames(), name); !problem.empty()) {
        QMessageBox::warning(this, caption, QString::fromStdString(problem));
        return;
    }
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // The box index less the shipped count and one gives the place in the own list: with 3
    // shipped, index 5 is own profile 1.
    profiles[size_t(index - m_catalog.ShippedCount() - 1)].name = name;
    // Read before the store: the refill looks the next profile up by its old name, finds none and
    // falls back to 0.
    const bool next_renamed = m_next_profile == index;
    if (!StoreOwnProfiles(std::move(profiles))) return;
    // Every row carrying the old name takes the new one, whatever its status.
    for (size_t row = 0; row < m_tasks.size(); ++row) {
        if (m_tasks[row].profile_name != old_name) continue;
        m_tasks[row].profile_name = name;
        RedrawCell(int(row), profile_column);
    }
    if (next_renamed) m_next_profile = c.profile->FindItem(name);
    ShowSettingsInBoxes();
    RememberChoices();
}

void CQuillonDlg::DeleteProfile() {
    const int index = c.profile->SelectedIndex();
    if (IsConverting() || !m_catalog.IsOwnProfile(index)) return;
    const std::string name = c.profile->ItemText(index);
    const auto answer = QMessageBox::question(
        this, caption,
        QString::fromStdString("Delete the profile \"" + name +
                               "\"? Rows made with it keep their settings."));
    if (answer != QMessageBox::Yes) return;
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // Same offset as in RenameProfile: with 3 shipped profiles, index 4 removes own profile 0.
    profiles.erase(profiles.begin() + (index - m_catalog.ShippedCount() - 1));
    if (m_next_profile == index) m_next_profile = 0;
    if (!StoreOwnProfiles(std::move(profiles))) return;
    ShowSettingsInBoxes();
    RememberChoices();
}

void CQuillonDlg::ExportProfiles() {
    if (IsConverting() || m_catalog.OwnProfiles().empty()) return;
    const QString path =
        QFileDialog::getSaveFileName(this, "Export profiles", "Quillon profiles.xml", profile_file_filter);
    if (path.isEmpty()) return;
    // Only the user's own profiles are exported; failure is reported and nothing else changes.
    if (const std::string error = WriteProfileFile(path.toStdString(), m_catalog.OwnProfiles()); !error.empty())
        QMessageBox::warning(this, caption, QString::fromStdString("The profiles could not be exported: " + error));
}

void CQuillonDlg::ImportProfiles() {
    if (IsConverting()) return;
    const QString path = QFileDialog::getOpenFileName(this, "Import profiles", {}, profile_file_filter);
    if (path.isEmpty()) return;
    std::vector<NamedProfile> imported;
    std::string error;
    // Success without a single profile counts as a failure, with the reason that the file holds no
    // profile.
    if (!ReadProfileFile(path.toStdString(), imported, error) || imported.empty()) {
        const std::string reason = error.empty() ? "it holds no profile" : error;
        QMessageBox::warning(this, caption,
                             QString::fromStdString("No profile was imported from " + path.toStdString() +
                                                    ": " + reason + "."));
        return;
    }
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // Grows with each imported name given, so imported profiles never share a name with each other
    // or with one already listed.
    std::vector<std::string> taken = m_catalog.ProfileNames();
    for (NamedProfile& profile : imported) {
        std::string name = PlainProfileName(profile.name);
        // An empty plain name is replaced by a free name built from "Imported profile".
        profile.name = FreeProfileName(taken, name.empty() ? "Imported profile" : name);
        taken.push_back(profile.name);
        profiles.push_back(std::move(profile));
    }
    if (!StoreOwnProfiles(std::move(profiles))) return;
    ShowSettingsInBoxes();
    QMessageBox::information(this, caption,
                             QString("%1 imported.").arg(imported.size() == 1
                                                             ? QString("One profile was")
                                                             : QString("%1 profiles were").arg(imported.size())));
}
