#include "ui/run/run_commands.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/run/progress_display.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {

constexpr const char* product_name = "Quillon";

} // namespace

RunCommands::RunCommands(QWidget& page, ConversionDriver& driver)
    : QObject(&page), m_page(page), m_driver(driver) {
    connect(&m_driver, &ConversionDriver::RunProgressed, this, &RunCommands::OnRunProgressed);
    connect(&m_driver, &ConversionDriver::RunFinished, this, &RunCommands::OnRunFinished);
}

void RunCommands::Start() {
    BeginRun(true);
}

void RunCommands::StartUnattended() {
    BeginRun(false);
}

void RunCommands::BeginRun(bool by_hand) {
    if (m_driver.Converting()) return;
    m_run_by_hand = by_hand;
    m_idle_title = m_page.window()->windowTitle();
    m_driver.StartConverting();
}

void RunCommands::OnRunProgressed(const RunProgress& progress) {
    if (!m_driver.Converting()) return;
    const std::string product =
        m_driver.Paused() ? std::string(product_name) + " \u2014 Paused" : product_name;
    std::string title = RunTitle(product, progress);
    // Said for as long as it can be taken back: after a Stop the run ends anyway.
    if (m_driver.StoppingAfterCurrent() && !m_driver.StopRequested())
        title += " \u2014 stopping after the current tasks";
    m_page.window()->setWindowTitle(QString::fromStdString(title));
    emit RunProgressed(progress);
}

void RunCommands::OnRunFinished() {
    if (!m_idle_title.isEmpty()) m_page.window()->setWindowTitle(m_idle_title);
    if (m_quit_after_run) {
        // The children have finished their files: the close the user asked for goes ahead now.
        QTimer::singleShot(0, m_page.window(), &QWidget::close);
        return;
    }
    emit RunOver();
}

void RunCommands::ShowFinalMessage(const std::string& text, const std::string& caption,
                                   const std::string& details, const std::string& output_folder) {
    // A run that ends because its window is closing has nobody left to tell.
    if (m_quit_after_run || !m_page.window()->isVisible()) return;
    // A run a watched folder started may end at night, one after another: the notification and the rows
    // tell what happened, and no pile of boxes waits for the morning.
    if (!m_run_by_hand) return;
    if (m_final_box) {
        // The box of an earlier run is still waiting (its exec() is below us on the stack): it tells the
        // latest run instead of a second box opening on top of it.
        FillFinalBox(text, caption, details, output_folder);
        m_final_box->raise();
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok, &m_page);
    box.setObjectName("final message");
    box.setDefaultButton(QMessageBox::Ok);
    m_final_box = &box;
    FillFinalBox(text, caption, details, output_folder);
    box.exec();
    const bool open = m_open_folder && box.clickedButton() == m_open_folder;
    const std::string folder = m_final_folder;
    m_final_box = nullptr;
    m_open_folder = nullptr;
    if (open) QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

void RunCommands::FillFinalBox(const std::string& text, const std::string& caption,
                               const std::string& details, const std::string& output_folder) {
    m_final_box->setWindowTitle(QString::fromStdString(caption));
    m_final_box->setText(QString::fromStdString(text));
    m_final_box->setInformativeText(QString::fromStdString(details));
    m_final_folder = output_folder;
    if (!output_folder.empty() && !m_open_folder)
        m_open_folder = m_final_box->addButton("Open Output Folder", QMessageBox::ActionRole);
    if (m_open_folder) m_open_folder->setVisible(!output_folder.empty());
}

bool RunCommands::CloseRequested() {
    if (!m_driver.Converting()) return true;
    if (m_quit_after_run) {
        // Closed again while the children finish their files: that is a second Stop.
        m_driver.StopConverting();
        return false;
    }
    QMessageBox box(QMessageBox::Question, product_name,
                    "Videos are being converted. Stop converting and quit, or keep converting?",
                    QMessageBox::NoButton, &m_page);
    QPushButton* stop = box.addButton("Stop and Quit", QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton("Keep Converting", QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() != stop) return false;
    if (!m_driver.Converting()) return true; // the run ended while the question was open
    m_quit_after_run = true;
    m_driver.StopConverting();
    return false; // the window closes when the run has ended
}
