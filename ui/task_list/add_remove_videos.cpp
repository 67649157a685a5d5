// Adding and removing videos: the file dialog, files dropped on the window or named on the command line,
// and the two remove buttons.
#include "ui/page/quillon_dlg.h"

#include "jobs/output/output_place.h"
#include "jobs/watch/folder_videos.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "ui/preview/preview_commands.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

QString Patterns(const std::vector<std::string>& extensions) {
    QStringList patterns;
    for (const std::string& extension : extensions)
        patterns << "*." + QString::fromStdString(extension);
    return patterns.join(' ');
}

// All supported types first, so the dialog opens showing every video it can add; "All files" last, for a
// video whose name says nothing.
QStringList VideoFileFilters() {
    return {
        QString("All Supported Video Media Format (%1)").arg(Patterns(VideoExtensions())),
        "AVI (*.avi)",
        "DivX (*.divx *.div)",
        "Xvid (*.xvid)",
        "MPEG (*.mpeg *.mpg)",
        "MPEG-4 (*.mp4 *.m4v *.mpeg4)",
        "Matroska (*.mkv)",
        "WebM (*.webm)",
        "3GP (*.3gp)",
        "MPEG Transport Stream (*.ts *.mts *.m2ts)",
        "Ogg Video (*.ogv)",
        "MXF (*.mxf)",
        "WMV (*.wmv)",
        "ASF (*.asf)",
        "Real Player Format (*.rm *.rmvb)",
        "VCD Format (*.dat)",
        "Quick Time Format (*.mov)",
        "SWF (*.swf)",
        "FLV (*.flv)",
        "Decrypted VOB (*.vob)",
        "Nullsoft Video (*.nsv)",
        "All files (*)",
    };
}

// One message for everything that could not be added, each with its reason; a long list is cut.
QString ProblemsText(const QStringList& problems) {
    constexpr int shown_at_most = 15;
    QString text = problems.size() == 1
                       ? QString("This file could not be added:\n\n")
                       : QString("These %1 files could not be added:\n\n").arg(problems.size());
    text += problems.mid(0, shown_at_most).join('\n');
    if (problems.size() > shown_at_most)
        text += QString("\n... and %1 more").arg(problems.size() - shown_at_most);
    return text;
}

QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    return paths;
}

} // namespace

void CQuillonDlg::AddVideos() {
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = VideoFileFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    if (dialog.exec() != QDialog::Accepted) return;
    AddVideoFiles(dialog.selectedFiles());
}

void CQuillonDlg::AddVideoFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const int first_new_row = int(m_tasks.size());
    const int shown_row = current_row;
    QStringList problems;
    auto add = [&](const QString& path) {
        if (const QString reason = AddVideo(path); !reason.isEmpty())
            problems << QString("%1: %2").arg(QDir::toNativeSeparators(path), reason);
    };
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (file.isDir()) {
            const std::vector<std::string> videos = VideosInFolderTree(path.toStdString());
            if (videos.empty())
                problems << QString("%1: a folder with no videos").arg(QDir::toNativeSeparators(path));
            for (const std::string& video : videos) {
                const size_t before = m_tasks.size();
                add(QString::fromStdString(video));
                // A video found in a folder keeps its place in the folder's tree, for the output to mirror.
                if (m_tasks.size() > before)
                    m_tasks.back().output_subfolder = SubfolderInTree(path.toStdString(), video);
            }
        } else if (!file.exists()) {
            problems << QString("%1: the file does not exist").arg(QDir::toNativeSeparators(path));
        } else {
            add(path);
        }
    }
    if (IsConverting()) {
        // Added during a run: they join it, and the task shown stays the one shown.
        current_row = shown_row;
        JoinRunningRun(first_new_row);
    }
    RefreshOutputNames();
    // The task at the selection mark, after a successful add the one added last, becomes the shown one.
    const int mark = c.task_list->GetSelectionMark();
    if (!IsConverting() && mark >= 0 && mark < int(m_tasks.size())) {
        m_preview->ForgetSource();
        SelectTask(mark);
    }
    if (!problems.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, "information", ProblemsText(problems), QMessageBox::Ok, this);
        box.exec();
    }
}

QString CQuillonDlg::AddVideo(const QString& path) {
    if (!QFileInfo(path).isReadable()) return "the file cannot be read";
    MediaInfo info;
    if (!m_settings.ProbeFile(path.toStdString(), info)) return "not a video the program can read";
    TaskRecord task = NewTaskFromProbe(path.toStdString(), info);
    task.settings = NextTaskSettings(task.profile_name);
    const int row = AppendTask(m_tasks, task);
    slider_guard = true;
    c.slider->SetMinMax(0, task.duration_seconds);
    c.slider->SetSelection(0, task.duration_seconds);
    slider_guard = false;
    RefreshTaskList();
    current_row = row;
    HighlightRow(current_row);
    return {};
}

void CQuillonDlg::RemoveSelectedVideo() {
    if (IsConverting()) return;
    std::vector<int> rows = c.task_list->SelectedRows();
    if (rows.empty()) rows.push_back(c.task_list->GetSelectionMark());
    RemoveRows(std::move(rows));
}

void CQuillonDlg::RemoveRows(std::vector<int> rows) {
    if (IsConverting()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int row) { return row < 0 || row >= int(m_tasks.size()); }),
               rows.end());
    if (rows.empty()) return;
    const int selected = rows.front();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        RemoveTaskAt(m_tasks, *row);
    RefreshTaskList();
    RefreshOutputNames(); // a name a removed task held is free again
    if (!m_tasks.empty()) {
        current_row = std::min(selected, int(m_tasks.size()) - 1);
        m_preview->ForgetSource();
        SelectTask(current_row);
    } else {
        current_row = -1;
        ShowIdlePicture();
    }
}

void CQuillonDlg::RemoveAllVideos() {
    if (IsConverting()) return;
    // Rows not converted yet are work the user may still want: asked first. Finished rows have their files.
    const auto waiting = std::count_if(m_tasks.begin(), m_tasks.end(),
                                       [](const TaskRecord& task) { return task.status != task_finished; });
    if (waiting > 0) {
        QMessageBox box(QMessageBox::Question, "Remove all",
                        QString("%1 of the %2 videos in the list %3 not been converted. Remove them all?")
                            .arg(waiting)
                            .arg(m_tasks.size())
                            .arg(waiting == 1 ? "has" : "have"),
                        QMessageBox::NoButton, this);
        QPushButton* remove = box.addButton("Remove All", QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() != remove) return;
    }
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
    if (!LocalFiles(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void CQuillonDlg::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // Added once the drop is over, so that a message about a file that cannot be opened does not keep the
    // program the files came from waiting for its answer.
    QTimer::singleShot(0, this, [this, paths] { AddVideoFiles(paths); });
}
