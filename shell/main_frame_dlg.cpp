#include "shell/main_frame_dlg.h"

#include "platform/help_book.h"
#include "shell/artwork_picture.h"
#include "shell/skin_engine.h"

#include <QAction>
#include <QCloseEvent>

CMainFrameDlg::CMainFrameDlg(QWidget* parent) : QWidget(parent) {
    setWindowTitle("Quillon");
    setWindowIcon(ProgramIcon());
    setFixedSize(kWidth, kHeight);
    move(0, 0);

    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    help->setShortcutContext(Qt::WindowShortcut);
    connect(help, &QAction::triggered, this, [] { OpenHelpBook(); });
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
    widget->setGeometry(2, 2, 778, 598);
    widget->show();
    skin.DecorateWindow(widget, 0);
}

void CMainFrameDlg::closeEvent(QCloseEvent* event) {
    if (m_page && !m_page->CloseRequested()) {
        event->ignore();
        return;
    }
    event->accept();
}

void CMainFrameDlg::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_page) m_page->PreviewRefresh();
}
