/*
 * Looks for a program file beside the executable, then in the installed share folder.
 */
#include "platform/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramFile(const QString& relative) {
    const QDir program_folder(QCoreApplication::applicationDirPath());
    const QString beside = program_folder.filePath(relative);
    if (QFileInfo::exists(beside)) return beside;
    // cleanPath folds the "..": /usr/bin/../share/quillon/help/index.html becomes
    // /usr/share/quillon/help/index.html.
    const QString installed = QDir::cleanPath(program_folder.filePath("../share/quillon/" + relative));
    return QFileInfo::exists(installed) ? installed : beside;
}
