// The user's own profiles in the window: kept in a file of their own (the XDG config folder), listed in the
// profile box below the shipped ones under a line; the button beside the box saves the settings shown as a
// profile, renames or deletes one of the user's own, and exports or imports profile files. Shipped profiles
// are never changed.
#pragma once

#include "jobs/task/task_list.h"
#include "profiles/own_profiles.h"

#include <QObject>

#include <filesystem>
#include <string>
#include <vector>

class ConversionDriver;
class ProfileCatalog;
class QWidget;
class SettingBoxCommands;
struct PageControls;

class OwnProfileCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over which its questions open. Loads the user's own profiles into `catalog` at once,
    // before `boxes` list them; nothing changes while `driver` converts.
    OwnProfileCommands(QWidget& page, const PageControls& controls, TaskArray& tasks, ProfileCatalog& catalog,
                       const ConversionDriver& driver, SettingBoxCommands& boxes);

    // Where the user's own profiles are kept, and the message about a damaged file found there at start, or
    // empty.
    const std::filesystem::path& File() const { return m_file; }
    const std::string& Problem() const { return m_problem; }

    // The menu of the button beside the profile box: save, rename, delete, export, import.
    void ShowProfileMenu();

  private:
    bool StoreOwnProfiles(std::vector<NamedProfile> profiles);
    void SaveAsProfile();
    void RenameProfile();
    void DeleteProfile();
    void ExportProfiles();
    void ImportProfiles();

    QWidget& m_page;
    const PageControls& c;
    TaskArray& m_tasks;
    ProfileCatalog& m_catalog;
    const ConversionDriver& m_driver;
    SettingBoxCommands& m_boxes;
    std::filesystem::path m_file;
    std::string m_problem;
    bool m_keep_saving = true; // false while a damaged file that could not be set aside lies there
};
