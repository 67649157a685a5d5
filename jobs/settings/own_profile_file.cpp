/*
 * Joins the generic config location with Quillon/profiles.xml through QDir.
 */
#include "jobs/settings/own_profile_file.h"

#include <QDir>
#include <QStandardPaths>

std::filesystem::path OwnProfileFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return std::filesystem::path(QDir(folder).filePath("Quillon/profiles.xml").toStdString());
}
