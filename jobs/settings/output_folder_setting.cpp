#include "jobs/settings/output_folder_setting.h"

#include "jobs/settings/remembered_setting.h"

#include <QDir>
#include <QStandardPaths>

namespace {

constexpr RememberedSetting<std::string> output_folder{"Output/Output Folder"};

} // namespace

std::string RememberedOutputFolder() {
    return output_folder.Read();
}

bool RememberOutputFolder(const std::string& folder) {
    return output_folder.Write(folder);
}

std::string DefaultOutputFolder() {
    // The toolkit names the Videos folder even when it does not exist (or is the home folder itself, the
    // user-dirs way of saying "none"); only a real folder of its own is offered.
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty() && QDir(videos).exists() && QDir(videos) != QDir::home())
        return QDir(videos).absolutePath().toStdString();
    return QDir::homePath().toStdString();
}

std::string WindowOutputFolder() {
    const std::string remembered = RememberedOutputFolder();
    return remembered.empty() ? DefaultOutputFolder() : remembered;
}
