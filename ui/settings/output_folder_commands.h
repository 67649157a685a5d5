// The output folder: read once at start, changed only by Browse, which remembers it at once; and the output
// rules beside it (existing files, name pattern, folder tree), remembered the same way. Neither changes
// during a run.
#pragma once

#include <QObject>

#include <string>

class ConversionDriver;
class PageCommands;
class QWidget;
struct PageControls;

class OutputFolderCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over which its dialogs open. Shows the remembered folder in `controls` and gives
    // `driver` the remembered rules.
    OutputFolderCommands(QWidget& page, const PageControls& controls, ConversionDriver& driver,
                         PageCommands& page_commands);

    // Asks for another output folder.
    void BrowseOutputFolder();
    // Opens the "Output files" dialog of the rules.
    void ChangeOutputRules();

  signals:
    // The user chose another folder (the output names follow already).
    void FolderChanged();

  private:
    QWidget& m_page;
    const PageControls& c;
    ConversionDriver& m_driver;
    PageCommands& m_page_commands;
    std::string m_output_folder;
};
