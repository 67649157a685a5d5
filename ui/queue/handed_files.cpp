#include "ui/queue/handed_files.h"

#include "platform/window_service.h"
#include "shell/main_frame_dlg.h"
#include "ui/page/quillon_dlg.h"

#include <QTimer>

#include <utility>

HandedFiles::HandedFiles(CQuillonDlg& page, CMainFrameDlg& frame)
    : QObject(&page), m_page(page), m_frame(frame) {
    connect(&page, &CQuillonDlg::RunFinished, this, [this] {
        // After the run's final message, which the driver shows once it has told us.
        QTimer::singleShot(0, this, &HandedFiles::AddWaiting);
    });
}

void HandedFiles::Hand(const QStringList& files, const QString& activation_token) {
    UseActivationToken(activation_token);
    // To the front, out of the task bar if need be, so the user sees where the files went.
    m_frame.setWindowState(m_frame.windowState() & ~Qt::WindowMinimized);
    m_frame.show();
    m_frame.raise();
    m_frame.activateWindow();
    m_waiting << files;
    AddWaiting();
}

void HandedFiles::AddWaiting() {
    // During a run too: they join it.
    if (m_waiting.isEmpty()) return;
    const QStringList files = std::exchange(m_waiting, {});
    m_page.AddVideoFiles(files);
}
