// quillon: the desktop program. Files named on the command line (the desktop entry passes the files a user
// opens with it) are added to the task list as if chosen in the Add dialog.
#include "platform/power_off.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "ui/quillon_dlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillon");
    QApplication::setApplicationName("Quillon");

    QStringList files;
    for (const QString& argument : QApplication::arguments().mid(1))
        files << QFileInfo(argument).absoluteFilePath();

    return CQuillonApp::Run(app, [&files](CMainFrameDlg& frame, SkinEngine& skin) {
        auto* page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()),
                                     std::make_unique<LogindPowerOff>(), skin, &frame);
        // Once the window shows, so that a file that cannot be opened is reported over it.
        QTimer::singleShot(0, page, [page, files] { page->AddVideoFiles(files); });
        return page;
    });
}
