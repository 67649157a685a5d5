// Adding and removing videos: the file dialog, files dropped on the window or named on the command line,
// and the two remove buttons.
#include "ui/quillon_dlg.h"

#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QMessageBox>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// All supported types first, so the dialog opens showing every video it can add.
const QStringList video_file_filters = {
    "All Supported Video Media Format (*.avi *.divx *.div *.xvid *.mpeg *.mpg *.wmv *.asf *.rm *.rmvb *.dat "
    "*.mov *.swf *.flv *.mpeg4 *.vob *.nsv)",
    "AVI (*.avi)",
    "DivX (*.divx *.div)",
    "Xvid (*.xvid)",
    "MPEG (*.mpeg *.mpg)",
    "WMV (*.wmv)",
    "ASF (*.asf)",
    "Real Player Fomat (*.rm *.rmvb)",
    "VCD Format (*.dat)",
    "Quick Time Format (*.mov)",
    "SWF (*.swf)",
    "FLV (*.flv)",
    "Decrypted VOB (*.vob)",
    "Nullsoft Video (*.nsv)",
};

QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

} // namespace

void CQuillonDlg::AddVideos() {
    if (IsConverting()) return;
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(video_file_filters);
    dialog.selectNameFilter(video_file_filters.first());
    if (dialog.exec() != QDialog::Accepted) return;
    AddVideoFiles(dialog.selectedFiles());
}

void CQuillonDlg::AddVideoFiles(const QStringList& paths) {
    if (IsConverting() || paths.isEmpty()) return;
    for (const QString& path : paths)
        AddVideo(path);
    // The task at the selection mark, after a successful add the one added last, becomes the shown one.
    const int mark = c.task_list->GetSelectionMark();
    if (mark >= 0 && mark < int(m_tasks.size())) {
        preview_loaded = false;
        SelectTask(mark);
    }
}

bool CQuillonDlg::AddVideo(const QString& path) {
    MediaInfo info;
    if (!m_settings.ProbeFile(path.toStdString(), info)) {
        QMessageBox box(QMessageBox::NoIcon, "information",
                        QString("the file %1 could not be opened , sorry !").arg(path), QMessageBox::Ok,
                        this);
        box.exec();
        return false;
    }
    const TaskRecord task = NewTaskFromProbe(path.toStdString(), info);
    const int row = AppendTask(m_tasks, task);
    slider_guard = true;
    c.slider->SetMinMax(0, task.duration_seconds);
    c.slider->SetSelection(0, task.duration_seconds);
    slider_guard = false;
    RefreshTaskList();
    current_row = row;
    HighlightRow(current_row);
    return true;
}

void CQuillonDlg::RemoveSelectedVideo() {
    if (IsConverting()) return;
    const int selected = c.task_list->GetSelectionMark();
    if (selected < 0 || selected >= int(m_tasks.size())) return;
    RemoveTaskAt(m_tasks, selected);
    RefreshTaskList();
    if (!m_tasks.empty()) {
        current_row = std::min(selected, int(m_tasks.size()) - 1);
        preview_loaded = false;
        SelectTask(current_row);
    } else {
        current_row = -1;
        ShowIdlePicture();
    }
}

void CQuillonDlg::RemoveAllVideos() {
    if (IsConverting()) return;
    RemoveAllTasks(m_tasks);
    RefreshTaskList();
    current_row = -1;
    ShowIdlePicture();
}

void CQuillonDlg::RefreshTaskList() {
    c.task_list->SetItemCount(int(m_tasks.size()));
    c.task_list->viewport()->update();
}

void CQuillonDlg::ShowIdlePicture() {
    PreviewStop(); // the sound of a removed task must not play on
    c.task_list->SelectRow(-1);
    c.preview_frame->hide();
    c.fading_picture->show();
}

void CQuillonDlg::dragEnterEvent(QDragEnterEvent* event) {
    if (!IsConverting() && !LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CQuillonDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (IsConverting() || paths.isEmpty()) return;
    event->acceptProposedAction();
    // Added once the drop is over, so that a message about a file that cannot be opened does not keep the
    // program the files came from waiting for its answer.
    QTimer::singleShot(0, this, [this, paths] { AddVideoFiles(paths); });
}
