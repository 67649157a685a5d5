#include "ui/settings/output_folder_commands.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/settings/output_folder_setting.h"
#include "jobs/settings/output_rules_setting.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"
#include "ui/settings/output_rules_dialog.h"

#include <QFileDialog>
#include <QLineEdit>

OutputFolderCommands::OutputFolderCommands(QWidget& page, const PageControls& controls,
                                           ConversionDriver& driver, PageCommands& page_commands)
    : QObject(&page), m_page(page), c(controls), m_driver(driver), m_page_commands(page_commands),
      m_output_folder(WindowOutputFolder()) {
    m_driver.SetOutputRules(RememberedOutputRules());
    c.output_folder->setText(QString::fromStdString(m_output_folder));
}

void OutputFolderCommands::ChangeOutputRules() {
    if (m_driver.Converting()) return;
    OutputRules rules = m_driver.Rules();
    if (!EditOutputRules(&m_page, rules)) return;
    m_driver.SetOutputRules(rules);
    RememberOutputRules(rules);           // a settings file that cannot be written only loses the memory
    m_page_commands.RefreshOutputNames(); // the names the new pattern and rule give
}

void OutputFolderCommands::BrowseOutputFolder() {
    if (m_driver.Converting()) return;
    QFileDialog dialog(&m_page);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setDirectory(c.output_folder->text());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString folder = dialog.selectedFiles().first();
    c.output_folder->setText(folder);
    if (folder.isEmpty()) return;
    m_output_folder = folder.toStdString();
    RememberOutputFolder(m_output_folder); // a settings file that cannot be written only loses the memory
    m_page_commands.RefreshOutputNames();  // the names the rows will get in the new folder
    emit FolderChanged();
}
