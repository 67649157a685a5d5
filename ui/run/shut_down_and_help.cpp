// The end of a run that asked for the computer to go off, the shut-down box, and the help book.
#include "ui/page/quillon_dlg.h"

#include "jobs/run/conversion_driver.h"
#include "platform/help_book.h"
#include "platform/power_off.h"
#include "platform/program_files.h"
#include "shell/window_settings.h"
#include "ui/run/countdown_box.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

namespace {

constexpr int shutdown_countdown_seconds = 60;

QString CountdownText(int seconds) {
    return QString("Converting finished. The computer will shut down in %1 seconds.\n\n"
                   "Save your work in other programs, or cancel the shut-down.")
        .arg(seconds);
}

void ShowCannotShutDown(QWidget* parent) {
    QMessageBox::critical(parent, "Warning",
                          QString::fromStdString(CenterMessageText("Your computer cannot shutdown")));
}

} // namespace

void CQuillonDlg::ShutDownComputer() {
    // A power-off closes every program of the session: the user gets a minute to keep their work, and the
    // run's end stays cancellable.
    auto power_off = [page = QPointer<CQuillonDlg>(this)] {
        if (!page) return;
        page->m_power_off->PowerOff([page](bool ok, const QString& reason) {
            if (ok || !page) return;
            ShowCannotShutDown(page);
            emit page->ShutdownRefused(reason);
        });
    };
    OpenCountdownBox(this, {"shutdown countdown", "Shut Down", "Shut Down Now"}, shutdown_countdown_seconds,
                     CountdownText, power_off);
}

void CQuillonDlg::OnShutdownToggled(bool checked) {
    if (m_filling_boxes) return;
    WindowSettings().SetShutDown(checked);
    if (!checked) return;
    // Told now rather than after a long run: a machine that cannot go off unticks the box.
    m_power_off->CanPowerOff([page = QPointer<CQuillonDlg>(this)](bool ok, const QString& reason) {
        if (ok || !page || !page->c.shutdown->isChecked()) return;
        page->c.shutdown->setChecked(false);
        ShowCannotShutDown(page);
        emit page->ShutdownRefused(reason);
    });
}

void CQuillonDlg::ShowHelp() {
    const QString book = ProgramFile(kHelpBookFile);
    if (m_open_url(QUrl::fromLocalFile(book))) return;
    // No browser on this desktop: the book in a window of our own.
    if (!m_help_window) {
        auto* browser = new QTextBrowser(this);
        browser->setWindowFlag(Qt::Window);
        browser->setWindowTitle("Quillon Help");
        browser->setOpenExternalLinks(false);
        // The book's size, or most of a smaller screen.
        QSize size(720, 560);
        if (const QScreen* screen = this->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
        browser->resize(size);
        browser->setSource(QUrl::fromLocalFile(book));
        m_help_window = browser;
    }
    m_help_window->show();
    // Wholly on the screen, wherever the page is.
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        if (!room.contains(m_help_window->frameGeometry()))
            m_help_window->move(room.center() - m_help_window->rect().center());
    }
    m_help_window->raise();
    m_help_window->activateWindow();
}
