/*
 * Edits a copy of the watch settings in a modal dialog and writes it back only when the user
 * accepts. The list is rebuilt from the copy's folders after each change. Selecting a row sets the
 * profile box to that folder's profile. Choosing in the box re-profiles the selected folder. A
 * newly added folder takes the profile the box shows. Cancel leaves `watch` untouched.
 */
#include "ui/watch/watch_folders_dialog.h"

#include "ui/settings/combo_choice_box.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Builds one row's text: the path with native separators, an arrow, then the profile. An empty
// profile name shows entry 0's name, or nothing when there are no names.
QString Shown(const WatchedFolder& folder, const std::vector<std::string>& profile_names) {
    const QString profile = folder.profile_name.empty() && !profile_names.empty()
                                ? QString::fromStdString(profile_names.front())
                                : QString::fromStdString(folder.profile_name);
    return QString("%1    \u2192  %2")
        .arg(QDir::toNativeSeparators(QString::fromStdString(folder.folder)), profile);
}

// Why `folder` cannot be watched beside `watched` into `output_folder`, or empty.
QString FolderProblem(const QString& folder, const std::vector<WatchedFolder>& watched,
                      const QString& output_folder) {
    // Comparing canonical paths makes two spellings of one folder, through ".." or a link, count
    // as the same folder.
    const QString canonical = QDir(folder).canonicalPath();
    for (const WatchedFolder& other : watched)
        if (QDir(QString::fromStdString(other.folder)).canonicalPath() == canonical)
            return "This folder is watched already.";
    const QString output = QDir(output_folder).canonicalPath();
    // An empty output path skips the check. The added "/" keeps a sibling from matching: with the
    // folder "/data/in", the output "/data/in/out" is refused but "/data/input" is not.
    if (!output.isEmpty() && (output == canonical || output.startsWith(canonical + "/")))
        return "The output folder lies in this folder: its new files would come back as videos. Choose "
               "another output folder first.";
    return {};
}

} // namespace

bool EditWatchSettings(QWidget* parent, WatchSettings& watch, const WatchProfiles& profiles,
                       const std::string& output_folder) {
    const std::vector<std::string>& profile_names = profiles.names;
    // Every change lands on this copy, so cancelling needs no undo.
    WatchSettings edited = watch;
    QDialog dialog(parent);
    dialog.setObjectName("watch folders");
    dialog.setWindowTitle("Watch folders");
    auto* intro =
        new QLabel("A video that arrives in one of these folders, or in a folder under it, is added "
                   "to the list once it has stopped growing. Each video is taken once, also after "
                   "a restart.",
                   &dialog);
    intro->setWordWrap(true);
    auto* list = new QListWidget(&dialog);
    list->setObjectName("folders");
    auto* add = new QPushButton("Add folder\u2026", &dialog);
    add->setObjectName("add folder");
    auto* remove = new QPushButton("Remove", &dialog);
    remove->setObjectName("remove folder");
    auto* profile = new ComboChoiceBox(&dialog);
    profile->setObjectName("profile");
    FillProfileBox(*profile, profile_names, profiles.shipped_count);
    // Keeps the shown entry inside the box: with 5 items, 7 becomes 4. The outer max stops the
    // upper bound going negative when the box is empty.
    profile->SetSelectedIndex(std::clamp(profiles.shown, 0, std::max(0, profile->ItemCount() - 1)));
    auto* start = new QCheckBox("Start converting when a video arrives", &dialog);
    start->setObjectName("start on arrival");
    start->setChecked(edited.start_on_arrival);
    auto* problem = new QLabel(&dialog);
    problem->setObjectName("problem");
    problem->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);

    auto* row_buttons = new QHBoxLayout;
    row_buttons->addWidget(add);
    row_buttons->addWidget(remove);
    row_buttons->addStretch();
    auto* profile_row = new QHBoxLayout;
    profile_row->addWidget(new QLabel("Profile of the selected folder:", &dialog));
    profile_row->addWidget(profile, 1);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(intro);
    layout->addWidget(list, 1);
    layout->addLayout(row_buttons);
    layout->addLayout(profile_row);
    layout->addWidget(start);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    dialog.resize(560, 360);

    // Rebuilds every row from `edited.folders`, then selects `selected`; -1 leaves no row
    // selected.
    auto show_folders = [&](int selected) {
        list->clear();
        for (const WatchedFolder& folder : edited.folders)
            list->addItem(Shown(folder, profile_names));
        list->setCurrentRow(selected);
    };
    auto show_selected = [&] {
        const int row = list->currentRow();
        const bool any = row >= 0 && row < int(edited.folders.size());
        remove->setEnabled(any);
        // With no folder selected the box shows what the next folder added takes.
        if (!any) return;
        const std::string& name = edited.folders[size_t(row)].profile_name;
        // An empty name means entry 0. A negative lookup result also falls back to entry 0 below.
        const int index = name.empty() ? 0 : profile->FindItem(name);
        // Silences the box's signals while it is set to follow the selected folder.
        const QSignalBlocker quiet(profile);
        profile->SetSelectedIndex(std::max(0, index));
    };
    QObject::connect(list, &QListWidget::currentRowChanged, &dialog, show_selected);
    QObject::connect(profile, &QComboBox::activated, &dialog, [&] {
        const int row = list->currentRow();
        if (row < 0 || row >= int(edited.folders.size())) return;
        const int index = profile->SelectedIndex();
        // Entry 0 and no selection are both stored as "", the same form `Shown` reads as entry 0.
        edited.folders[size_t(row)].profile_name = index <= 0 ? std::string() : profile->ItemText(index);
        // Redraws so the row's text shows the new profile, and keeps that row selected.
        show_folders(row);
    });
    QObject::connect(add, &QPushButton::clicked, &dialog, [&] {
        QFileDialog chooser(&dialog);
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly);
        // Cancelling the chooser leaves any earlier problem text in place.
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
        // The cleaned path is both checked and stored.
        const QString folder = QDir::cleanPath(chooser.selectedFiles().first());
        const QString why = FolderProblem(folder, edited.folders, QString::fromStdString(output_folder));
        // Always set, so a successful add clears an earlier refusal.
        problem->setText(why);
        if (!why.isEmpty()) return;
        // A new folder takes the profile shown, so several folders with one profile take one choice.
        const int index = profile->SelectedIndex();
        edited.folders.push_back({folder.toStdString(), index <= 0 ? std::string() : profile->ItemText(index)});
        show_folders(int(edited.folders.size()) - 1);
    });
    QObject::connect(remove, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        if (row < 0 || row >= int(edited.folders.size())) return;
        edited.folders.erase(edited.folders.begin() + row);
        // Selects the row that moved into the removed one's place, or else the new last row.
        // Example: with 3 folders, removing row 2 leaves 2 and selects row 1. Removing the only
        // folder gives -1.
        show_folders(std::min(row, int(edited.folders.size()) - 1));
        problem->clear();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    show_folders(edited.folders.empty() ? -1 : 0);
    // An empty list signals no row change, so this call is what disables Remove at the start.
    show_selected();

    if (dialog.exec() != QDialog::Accepted) return false;
    // The checkbox is read only on acceptance, unlike the folder edits, which already sit in the
    // copy.
    edited.start_on_arrival = start->isChecked();
    watch = std::move(edited);
    return true;
}
