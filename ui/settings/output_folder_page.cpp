// The output folder: read once at start, changed only by Browse, which remembers it at once; and the output
// rules beside it (existing files, name pattern, folder tree), remembered the same way.
#include "ui/page/quillon_dlg.h"

#include "jobs/settings/output_folder_setting.h"
#include "jobs/settings/output_rules_setting.h"
#include "ui/settings/output_rules_dialog.h"
#include "ui/watch/watch_folder_commands.h"

#include <QFileDialog>
#include <QLineEdit>

void CQuillonDlg::ReadOutputFolder() {
    m_output_folder = WindowOutputFolder();
    m_driver.SetOutputRules(RememberedOutputRules());
}

void CQuillonDlg::ChangeOutputRules() {
    if (IsConverting()) return;
    OutputRules rules = m_driver.Rules();
    if (!EditOutputRules(this, rules)) return;
    m_driver.SetOutputRules(rules);
    RememberOutputRules(rules); // a settings file that cannot be written only loses the memory
    RefreshOutputNames();       // the names the new pattern and rule give
}

void CQuillonDlg::BrowseOutputFolder() {
    if (IsConverting()) return;
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(c.output_folder->text());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString folder = dialog.selectedFiles().first();
    c.output_folder->setText(folder);
    if (folder.isEmpty()) return;
    m_output_folder = folder.toStdString();
    RememberOutputFolder(m_output_folder); // a settings file that cannot be written only loses the memory
    RefreshOutputNames(); // the names the rows will get in the new folder
    m_watch->WatchFolders(); // the new folder's files are the program's own, never new videos
}
