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
    if (m_driver.Converting()) return;
    m_idle_title = m_page.window()->windowTitle();
    m_driver.StartConverting();
}

void RunCommands::OnRunProgressed(const RunProgress& progress) {
    if (!m_driver.Converting()) return;
    const std::string product =
        m_driver.Paused() ? std::string(product_name) + " \u2014 Paused" : product_name;
    m_page.window()->setWindowTitle(QString::fromStdString(RunTitle(product, progress)));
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
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, &m_page);
    if (!details.empty()) box.setInformativeText(QString::fromStdString(details));
    QPushButton* open = nullptr;
    if (!output_folder.empty()) open = box.addButton("Open Output Folder", QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (open && box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(output_folder)));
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
