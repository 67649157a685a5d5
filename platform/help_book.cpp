/*
 * Hands the help book's resolved local path to the desktop's opener.
 */
#include "platform/help_book.h"

#include "platform/program_files.h"

#include <QDesktopServices>
#include <QUrl>

void OpenHelpBook() {
    QDesktopServices::openUrl(QUrl::fromLocalFile(ProgramFile(kHelpBookFile)));
}
