// quillon: the desktop program. Files named on the command line (the desktop entry passes the files a user
// opens with it) are added to the task list as if chosen in the Add dialog. One window serves the whole
// desktop session: a later launch hands its files to it and ends, unless it asks for --new-window.
#include "platform/desktop_entry.h"
#include "platform/power_off.h"
#include "platform/window_service.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "ui/page/quillon_dlg.h"
#include "ui/queue/handed_files.h"
#include "ui/queue/queue_keeper.h"
#include "ui/run/desktop_run_report.h"

#include <QApplication>
#include <QScreen>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace {

// Moves `frame` down and right by a title bar's height, kept on its screen.
void OffsetNewWindow(CMainFrameDlg& frame) {
    constexpr int offset = 40;
    QPoint place = frame.pos() + QPoint(offset, offset);
    if (const QScreen* screen = frame.screen()) {
        const QRect room = screen->availableGeometry();
        if (place.x() + frame.width() > room.right()) place.setX(std::max(room.left(), place.x() - 2 * offset));
        if (place.y() + frame.height() > room.bottom()) place.setY(std::max(room.top(), place.y() - 2 * offset));
    }
    frame.move(place);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillon");
    QApplication::setApplicationName("Quillon");
    QGuiApplication::setDesktopFileName(desktop_entry_name);

    QStringList arguments = QApplication::arguments().mid(1);
    const bool new_window = arguments.removeAll("--new-window") > 0;
    QStringList files;
    for (const QString& argument : arguments)
        files << QFileInfo(argument).absoluteFilePath();

    WindowService window_service;
    if (!new_window && !window_service.Claim() &&
        HandFilesToRunningWindow(files, ActivationTokenOfThisLaunch()))
        return 0;

    return CQuillonApp::Run(app, [&files, &window_service, new_window](CMainFrameDlg& frame, SkinEngine& skin) {
        // A second window opens beside the first (both remember one place), so neither hides the other.
        if (new_window) OffsetNewWindow(frame);
        auto* page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()),
                                     std::make_unique<LogindPowerOff>(), skin, &frame);
        new DesktopRunReport(*page);
        auto* handed = new HandedFiles(*page, frame);
        QObject::connect(&window_service, &WindowService::FilesHanded, handed, &HandedFiles::Hand);
        const QString problem = (new QueueKeeper(*page))->Problem();
        // Once the window shows, so that a message is shown over it; the kept list first, then the files of
        // the command line after it.
        QTimer::singleShot(0, page, [page, problem, files] {
            if (!problem.isEmpty()) QMessageBox::warning(page, "Quillon", problem);
            page->AddVideoFiles(files);
        });
        return page;
    });
}
