#include "jobs/settings/program_folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString ProgramDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/quillon";
}

QString ProgramCacheFolder() {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    return cache + "/quillon";
}

QString TakeOverOldFile(const QString& old_path, const QString& path) {
    if (QFileInfo::exists(path) || !QFileInfo::exists(old_path)) return path;
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::rename(old_path, path)) return path;
    // The folders the old file was kept in (an organisation's and the program's inside it), when nothing
    // else is left in them: rmdir takes no folder that holds anything.
    const QString folder = QFileInfo(old_path).absolutePath();
    if (QDir().rmdir(folder)) QDir().rmdir(QFileInfo(folder).absolutePath());
    return path;
}
