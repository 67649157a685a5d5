// quillon: the desktop program. Files named on the command line (the desktop entry passes the files a user
// opens with it) are added to the task list as if chosen in the Add dialog. One window serves the whole
// desktop session: a later launch hands its files to it and ends, unless it asks for --new-window.
#include "platform/desktop_entry.h"
#include "platform/power_off.h"
#include "platform/window_service.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "ui/desktop_run_report.h"
#include "ui/queue_keeper.h"
#include "ui/quillon_dlg.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

namespace {

// Files handed over by later launches, added as soon as the window takes files (not during a run).
class HandedFiles : public QObject {
  public:
    HandedFiles(CQuillonDlg& page, CMainFrameDlg& frame) : QObject(&page), m_page(page), m_frame(frame) {
        connect(&page, &CQuillonDlg::RunFinished, this, [this] {
            // After the run's final message, which the driver shows once it has told us.
            QTimer::singleShot(0, this, &HandedFiles::AddWaiting);
        });
    }

    void Hand(const QStringList& files, const QString& activation_token) {
        UseActivationToken(activation_token);
        // To the front, out of the task bar if need be, so the user sees where the files went.
        m_frame.setWindowState(m_frame.windowState() & ~Qt::WindowMinimized);
        m_frame.show();
        m_frame.raise();
        m_frame.activateWindow();
        m_waiting << files;
        AddWaiting();
    }

  private:
    void AddWaiting() {
        if (m_waiting.isEmpty() || m_page.IsConverting()) return;
        const QStringList files = std::exchange(m_waiting, {});
        m_page.AddVideoFiles(files);
    }

    CQuillonDlg& m_page;
    CMainFrameDlg& m_frame;
    QStringList m_waiting;
};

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

    return CQuillonApp::Run(app, [&files, &window_service](CMainFrameDlg& frame, SkinEngine& skin) {
        auto* page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()),
                                     std::make_unique<LogindPowerOff>(), skin, &frame);
        auto* report = new DesktopRunReport(*page);
        QObject::connect(page, &CQuillonDlg::RunFinished, report, &DesktopRunReport::RunFinished);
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
