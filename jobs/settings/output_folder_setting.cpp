#include "jobs/settings/output_folder_setting.h"

#include "jobs/settings/program_settings.h"

#include <QDir>
#include <QStandardPaths>

namespace {

constexpr const char* output_folder_key = "Output/Output Folder";

} // namespace

std::string RememberedOutputFolder() {
    return ProgramSettings().value(output_folder_key).toString().toStdString();
}

bool RememberOutputFolder(const std::string& folder) {
    QSettings settings = ProgramSettings();
    settings.setValue(output_folder_key, QString::fromStdString(folder));
    settings.sync();
    return settings.status() == QSettings::NoError;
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
