#include "shell/main_frame_dlg.h"

#include "shell/window_settings.h"
#include "shell/artwork_picture.h"
#include "shell/skin_engine.h"

#include <QAction>
#include <QCloseEvent>

CMainFrameDlg::CMainFrameDlg(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Quillon");
    setWindowIcon(ProgramIcon());
    // The designed layout is the smallest the window gets; enlarged, the task list grows with it.
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    // Where the user left it last time; a first start leaves the place to the window manager.
    WindowSettings().RestoreGeometry(*this);

    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [this] {
        if (m_page) m_page->ShowHelp();
    });
    addAction(help);
}

CMainFrameDlg::~CMainFrameDlg() {
    // A conversion is never left running behind a frame that is gone.
    if (m_page && m_page->IsConverting()) m_page->StopConverting();
}

void CMainFrameDlg::SetPage(FramePage* page, SkinEngine& skin) {
    m_page = page;
    QWidget* widget = page->PageWidget();
    widget->setParent(this);
    PlacePage();
    widget->show();
    skin.DecorateWindow(widget, 0);
}

void CMainFrameDlg::closeEvent(QCloseEvent* event) {
    if (m_page && !m_page->CloseRequested()) {
        event->ignore();
        return;
    }
    WindowSettings().RememberGeometry(*this);
    event->accept();
}

void CMainFrameDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlacePage();
}

void CMainFrameDlg::PlacePage() {
    // The page's designed height reaches 18 pixels below the frame's; its bottom edge stays clipped.
    if (m_page) m_page->PageWidget()->setGeometry(2, 2, width() - 2, height() + 18);
}

void CMainFrameDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_page) m_page->PreviewRefresh();
}
