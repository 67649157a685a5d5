/*
 * Carries out the menu beside the profile box: saving the settings shown as a new own profile,
 * renaming or deleting the selected own profile, and exporting or importing profile files. Every
 * change builds a full copy of the own list and passes it to StoreOwnProfiles. That method writes
 * the file first and only then hands the list to the catalog and has the setting boxes refill the
 * profile box, so the box lists only what was written. The constructor loads the file once and
 * keeps the load's problem; when the load says saving must stop, every later change is refused
 * with that message. Each command returns at once while the driver converts.
 */
#include "ui/settings/own_profile_commands.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/settings/own_profile_file.h"
#include "jobs/task/task_settings.h"
#include "profiles/profile_catalog.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/page_controls.h"
#include "ui/settings/combo_choice_box.h"
#include "ui/settings/setting_box_commands.h"

#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// Title of every message box here; the first filter is the one the file dialogs open on, with all
// files as a way out.
constexpr const char* caption = "Quillon";
constexpr const char* profile_file_filter = "Quillon profiles (*.xml);;All files (*)";

// Asks for a profile's name under `title`; nothing when the person cancels. The dialog is made wide enough
// for its title and a long name: sized to its two words of text alone, the window manager cut the title short.
std::optional<std::string> AskProfileName(QWidget* parent, const QString& title, const QString& label,
                                          const QString& name) {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(name);
    const QFontMetrics metrics(dialog.font());
    // Room beside the title for the window's frame buttons, as eight line heights: with a 16-pixel
    // font that is 128 pixels.
    const int room_for_frame_buttons = metrics.height() * 8;
    // A size set before it shows is kept (the dialog's layout only bounds it from below); a minimum width
    // alone the layout would set back.
    const int width = std::max({metrics.horizontalAdvance(title) + room_for_frame_buttons,
                                metrics.horizontalAdvance(QString(40, 'n')), dialog.sizeHint().width()});
    // With a 100-pixel title, forty n's at 280 pixels and a size hint 250 wide, the width is
    // max(228, 280, 250) = 280; the height stays the hint's.
    dialog.resize(width, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // Trimming drops spaces around the name; an accepted field of spaces gives an empty string,
    // not nothing, and goes on to the name check.
    return dialog.textValue().trimmed().toStdString();
}

} // namespace

// Being a child of the page, this object is deleted with it.
OwnProfileCommands::OwnProfileCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                                       ProfileCatalog& catalog, const ConversionDriver& driver,
                                       SettingBoxCommands& boxes)
    : QObject(&page), m_page(page), c(controls), m_tasks(tasks), m_catalog(catalog), m_driver(driver),
      m_boxes(boxes) {
    m_file = OwnProfileFilePath();
    // The catalog takes the profiles the load returned even when a problem was found, so the
    // problem only stops later saving, not listing.
    OwnProfilesLoad load = LoadOwnProfiles(m_file);
    m_problem = load.problem;
    m_keep_saving = load.KeepSaving();
    if (!load.problem.empty()) std::fprintf(stderr, "quillon: %s\n", load.problem.c_str());
    m_catalog.SetOwnProfiles(std::move(load.profiles));
}

// The file is written before the catalog changes: a failed write leaves catalog and box as they
// were and returns false, so callers stop before touching rows or the next profile.
bool OwnProfileCommands::StoreOwnProfiles(std::vector<NamedProfile> profiles) {
    if (!m_keep_saving) {
        QMessageBox::warning(&m_page, caption,
                             QString::fromStdString(m_problem + " Your change is not kept."));
        return false;
    }
    if (const std::string error = WriteProfileFile(m_file, profiles); !error.empty()) {
        QMessageBox::warning(&m_page, caption,
                             QString::fromStdString("Your own profiles could not be saved: " + error + "."));
        return false;
    }
    m_catalog.SetOwnProfiles(std::move(profiles));
    m_boxes.RefillProfileBox();
    return true;
}

void OwnProfileCommands::ShowProfileMenu() {
    if (m_driver.Converting()) return;
    // Rename and delete are offered only while the selected item is one of the user's own
    // profiles; export only while there is one to write.
    const bool own_shown = m_catalog.IsOwnProfile(c.profile->SelectedIndex());
    QMenu menu(&m_page);
    menu.addAction("Save as profile\u2026", this, &OwnProfileCommands::SaveAsProfile);
    menu.addAction("Rename profile\u2026", this, &OwnProfileCommands::RenameProfile)->setEnabled(own_shown);
    menu.addAction("Delete profile", this, &OwnProfileCommands::DeleteProfile)->setEnabled(own_shown);
    menu.addSeparator();
    menu.addAction("Export profiles\u2026", this, &OwnProfileCommands::ExportProfiles)
        ->setEnabled(!m_catalog.OwnProfiles().empty());
    menu.addAction("Import profiles\u2026", this, &OwnProfileCommands::ImportProfiles);
    // Opens at the button's lower left corner, so the menu hangs below it; exec blocks until an
    // action has run or the menu closes.
    menu.exec(c.profile_menu->mapToGlobal(QPoint(0, c.profile_menu->height())));
}

void OwnProfileCommands::SaveAsProfile() {
    if (m_driver.Converting()) return;
    const std::vector<int> rows = m_boxes.SelectedTaskRows();
    const SharedSettings shared = SharedSettingsOf(m_tasks, rows, c.Boxes());
    // With no row selected the boxes show the next video's settings, which always form one set;
    // with rows selected, any setting they differ in is empty in shared.shown and nothing is
    // saved.
    if (!rows.empty() && !std::all_of(shared.shown.begin(), shared.shown.end(),
                                      [](const auto& shown) { return shown.has_value(); })) {
        QMessageBox::information(
            &m_page, caption,
            "The selected rows have different settings. Select one row, or rows with the "
            "same settings, to save them as a profile.");
        return;
    }
    // The first selected row's settings when the rows share them all, else those of the next
    // profile.
    const OutputSettings settings = m_boxes.ShownOutputSettings();
    const std::optional<std::string> asked =
        AskProfileName(&m_page, "Save as profile", "Name of the new profile:", {});
    if (!asked) return;
    const std::string& name = *asked;
    // The new name is checked against every name in the box, shipped and own alike.
    if (const std::string problem = ProfileNameProblem(m_catalog.ProfileNames(), name); !problem.empty()) {
        QMessageBox::warning(&m_page, caption, QString::fromStdString(problem));
        return;
    }
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // Appended, so the new profile ends up last among the user's own.
    profiles.push_back({name, ProfileAttributesOf(settings)});
    if (!StoreOwnProfiles(std::move(profiles))) return;
    // The rows (or the next video) shown now carry the new profile's name; a row converted already keeps
    // the name it was converted with.
    const int index = c.profile->FindItem(name);
    m_boxes.SetNextProfile(index);
    m_boxes.NameProfileOfRows(rows, index);
}

void OwnProfileCommands::RenameProfile() {
    const int index = c.profile->SelectedIndex();
    if (m_driver.Converting() || !m_catalog.IsOwnProfile(index)) return;
    const std::string old_name = c.profile->ItemText(index);
    const std::optional<std::string> asked = AskProfileName(&m_page, "Rename profile", "New name of the profile:",
                                                            QString::fromStdString(old_name));
    // A cancel or an unchanged name writes nothing.
    if (!asked || *asked == old_name) return;
    const std::string& name = *asked;
    if (const std::string problem = ProfileNameProblem(m_catalog.ProfileNames(), name); !problem.empty()) {
        QMessageBox::warning(&m_page, caption, QString::fromStdString(problem));
        return;
    }
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // The own profile's place in the list is its box index less the shipped count and one: with 3
    // shipped profiles, box index 5 renames own profile 1.
    profiles[size_t(index - m_catalog.ShippedCount() - 1)].name = name;
    // Read before the store: the refill looks the next profile up by its old name, finds none
    // after the rename, and falls back to 0.
    const bool next_renamed = m_boxes.NextProfile() == index;
    if (!StoreOwnProfiles(std::move(profiles))) return;
    // Rows are matched by the old name, finished ones too; NameProfileOfRows then leaves the
    // finished ones as they are.
    std::vector<int> rows;
    for (size_t row = 0; row < m_tasks.size(); ++row)
        if (m_tasks[row].profile_name == old_name) rows.push_back(int(row));
    if (next_renamed) m_boxes.SetNextProfile(c.profile->FindItem(name));
    m_boxes.NameProfileOfRows(rows, c.profile->FindItem(name));
}

void OwnProfileCommands::DeleteProfile() {
    const int index = c.profile->SelectedIndex();
    if (m_driver.Converting() || !m_catalog.IsOwnProfile(index)) return;
    const std::string name = c.profile->ItemText(index);
    const auto answer =
        QMessageBox::question(&m_page, caption,
                              QString::fromStdString("Delete the profile \"" + name +
                                                     "\"? Rows made with it keep their settings."));
    if (answer != QMessageBox::Yes) return;
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // Same offset as in RenameProfile: with 3 shipped profiles, box index 4 erases own profile 0.
    profiles.erase(profiles.begin() + (index - m_catalog.ShippedCount() - 1));
    if (m_boxes.NextProfile() == index) m_boxes.SetNextProfile(0);
    if (!StoreOwnProfiles(std::move(profiles))) return;
    // Rows made with the deleted profile keep its name and settings; ProfileIndexOf finds no item
    // for it, so the box shows the name as text.
    m_boxes.ShowSettingsInBoxes();
    m_boxes.RememberChoices();
}

void OwnProfileCommands::ExportProfiles() {
    if (m_driver.Converting() || m_catalog.OwnProfiles().empty()) return;
    const QString path =
        QFileDialog::getSaveFileName(&m_page, "Export profiles", "Quillon profiles.xml", profile_file_filter);
    if (path.isEmpty()) return;
    // Only the user's own profiles are written; the shipped ones never go into an export. A failed
    // write changes nothing else.
    if (const std::string error = WriteProfileFile(path.toStdString(), m_catalog.OwnProfiles());
        !error.empty())
        QMessageBox::warning(&m_page, caption,
                             QString::fromStdString("The profiles could not be exported: " + error));
}

void OwnProfileCommands::ImportProfiles() {
    if (m_driver.Converting()) return;
    const QString path = QFileDialog::getOpenFileName(&m_page, "Import profiles", {}, profile_file_filter);
    if (path.isEmpty()) return;
    std::vector<NamedProfile> imported;
    std::string error;
    // A read that reports no error yet yields nothing gets the reason that the file holds no
    // profile.
    if (!ReadProfileFile(path.toStdString(), imported, error) || imported.empty()) {
        const std::string reason = error.empty() ? "it holds no profile" : error;
        QMessageBox::warning(&m_page, caption,
                             QString::fromStdString("No profile was imported from " + path.toStdString() +
                                                    ": " + reason + "."));
        return;
    }
    std::vector<NamedProfile> profiles = m_catalog.OwnProfiles();
    // Holds shipped and own names and, as the loop runs, each imported name given, so two imported
    // profiles of one name also end up with different names.
    std::vector<std::string> taken = m_catalog.ProfileNames();
    // A name already in the list is never overwritten: the import takes the next free one, and says so, so
    // that nobody looks for their profile under the name it had.
    QStringList renamed;
    const size_t count = imported.size();
    for (NamedProfile& profile : imported) {
        std::string name = PlainProfileName(profile.name);
        // A profile whose plain name is empty gets a free name built from "Imported profile".
        profile.name = FreeProfileName(taken, name.empty() ? "Imported profile" : name);
        // A note is made only when the name had text and had to change; an empty name made up here
        // is not reported.
        if (!name.empty() && profile.name != name)
            renamed << QString("\u201c%1\u201d is there already: the imported one is \u201c%2\u201d.")
                           .arg(QString::fromStdString(name), QString::fromStdString(profile.name));
        taken.push_back(profile.name);
        profiles.push_back(std::move(profile));
    }
    if (!StoreOwnProfiles(std::move(profiles))) return;
    m_boxes.ShowSettingsInBoxes();
    QString message = QString("%1 imported.")
                          .arg(count == 1 ? QString("One profile was") : QString("%1 profiles were").arg(count));
    // The renamings follow the count, one per line, after a blank line.
    if (!renamed.isEmpty()) message += "\n\n" + renamed.join('\n');
    QMessageBox::information(&m_page, caption, message);
}
