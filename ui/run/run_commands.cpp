// The page's side of a run: the window's title while tasks convert, the row the run ends on, the final
// message, closing during a run, and the "Simultaneous conversions" setting.
#include "jobs/run/progress_display.h"
#include "jobs/settings/simultaneous_setting.h"
#include "shell/report_list_ctrl.h"
#include "ui/settings/combo_choice_box.h"
#include "ui/page/quillon_dlg.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr const char* product_name = "Quillon";

} // namespace

void CQuillonDlg::ConnectRun() {
    connect(&m_driver, &ConversionDriver::RunProgressed, this, &CQuillonDlg::OnRunProgressed);
    connect(&m_driver, &ConversionDriver::RunFinished, this, &CQuillonDlg::OnRunFinished);
}

void CQuillonDlg::OnRunProgressed(const RunProgress& progress) {
    if (!m_driver.Converting()) return;
    const std::string product = m_driver.Paused() ? std::string(product_name) + " \u2014 Paused" : product_name;
    window()->setWindowTitle(QString::fromStdString(RunTitle(product, progress)));
    emit RunProgressed(progress);
}

void CQuillonDlg::OnRunFinished(const RunSummary&) {
    if (!m_idle_title.isEmpty()) window()->setWindowTitle(m_idle_title);
    if (m_quit_after_run) {
        // The children have finished their files: the close the user asked for goes ahead now.
        QTimer::singleShot(0, window(), &QWidget::close);
        return;
    }
    // The run moved the list's selection from task to task and ends on the last one it reached. That row
    // becomes the current task, so the slider shows, and a drag trims, the task the list shows selected
    // rather than the one selected before the run.
    const int mark = c.task_list->GetSelectionMark();
    if (mark >= 0 && mark < int(m_tasks.size())) {
        current_row = mark;
        preview_loaded = false; // the preview shows that task's source
        SelectTask(mark);
    }
}

void CQuillonDlg::ShowFinalMessage(const std::string& text, const std::string& caption,
                                   const std::string& details, const std::string& output_folder) {
    // A run that ends because its window is closing has nobody left to tell.
    if (m_quit_after_run || !window()->isVisible()) return;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, this);
    if (!details.empty()) box.setInformativeText(QString::fromStdString(details));
    QPushButton* open = nullptr;
    if (!output_folder.empty()) open = box.addButton("Open Output Folder", QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    if (open && box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(output_folder)));
}

bool CQuillonDlg::CloseRequested() {
    if (!IsConverting()) return true;
    if (m_quit_after_run) {
        // Closed again while the children finish their files: that is a second Stop.
        m_driver.StopConverting();
        return false;
    }
    QMessageBox box(QMessageBox::Question, product_name,
                    "Videos are being converted. Stop converting and quit, or keep converting?",
                    QMessageBox::NoButton, this);
    QPushButton* stop = box.addButton("Stop and Quit", QMessageBox::AcceptRole);
    QPushButton* keep = box.addButton("Keep Converting", QMessageBox::RejectRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    if (box.clickedButton() != stop) return false;
    if (!IsConverting()) return true; // the run ended while the question was open
    m_quit_after_run = true;
    m_driver.StopConverting();
    return false; // the window closes when the run has ended
}

void CQuillonDlg::SetUpSimultaneousBox() {
    ComboChoiceBox* box = c.simultaneous;
    box->AddItem("Auto");
    const int cores = std::max(1, QThread::idealThreadCount());
    for (int n = 1; n <= std::min(cores, max_simultaneous_conversions); ++n)
        box->AddItem(std::to_string(n));
    // A number remembered on a bigger machine becomes the most this one offers.
    const int remembered = std::min(RememberedSimultaneousConversions(), box->ItemCount() - 1);
    box->SetSelectedIndex(remembered);
    m_driver.SetSimultaneousConversions(remembered);
    connect(box, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        m_driver.SetSimultaneousConversions(index);
        RememberSimultaneousConversions(index);
    });
}
