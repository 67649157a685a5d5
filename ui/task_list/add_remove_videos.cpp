#include "ui/task_list/add_remove_videos.h"

#include "jobs/arguments/conversion_settings.h"
#include "jobs/output/output_place.h"
#include "jobs/run/conversion_driver.h"
#include "jobs/watch/folder_videos.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/page_commands.h"
#include "ui/page/page_controls.h"
#include "ui/preview/preview_commands.h"
#include "ui/task_list/task_selection.h"

#include <QDir>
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

AddRemoveCommands::AddRemoveCommands(QWidget& page, const PageControls& controls, TaskArray& tasks,
                                     ConversionSettings& settings, ConversionDriver& driver,
                                     TaskSelection& selection, PreviewCommands& preview,
                                     PageCommands& page_commands)
    : QObject(&page), m_page(page), c(controls), m_tasks(tasks), m_settings(settings), m_driver(driver),
      m_selection(selection), m_preview(preview), m_page_commands(page_commands) {}

void AddRemoveCommands::AddVideos() {
    QFileDialog dialog(&m_page);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    const QStringList filters = VideoFileFilters();
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    if (dialog.exec() != QDialog::Accepted) return;
    AddVideoFiles(dialog.selectedFiles());
}

void AddRemoveCommands::AddFolder() {
    QFileDialog dialog(&m_page, "Add folder");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    AddVideoFiles({dialog.selectedFiles().first()});
}

void AddRemoveCommands::AddVideoFiles(const QStringList& paths) {
    if (paths.isEmpty()) return;
    const int first_new_row = int(m_tasks.size());
    const int shown_row = m_selection.CurrentRow();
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
    if (m_driver.Converting()) {
        // Added during a run: they join it, and the task shown stays the one shown.
        m_selection.SetCurrentRow(shown_row);
        m_page_commands.JoinRunningRun(first_new_row);
    }
    m_page_commands.RefreshOutputNames();
    // The task at the selection mark, after a successful add the one added last, becomes the shown one.
    const int mark = c.task_list->GetSelectionMark();
    if (!m_driver.Converting() && mark >= 0 && mark < int(m_tasks.size())) {
        m_preview.ForgetSource();
        m_selection.SelectTask(mark);
    }
    if (!problems.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, "information", ProblemsText(problems), QMessageBox::Ok,
                        &m_page);
        box.exec();
    }
}

QString AddRemoveCommands::AddVideo(const QString& path) {
    if (!QFileInfo(path).isReadable()) return "the file cannot be read";
    MediaInfo info;
    if (!m_settings.ProbeFile(path.toStdString(), info)) return "not a video the program can read";
    TaskRecord task = NewTaskFromProbe(path.toStdString(), info);
    task.settings = m_page_commands.NextTaskSettings(task.profile_name);
    const int row = AppendTask(m_tasks, task);
    m_selection.ShowWholeRange(task.duration_seconds);
    m_page_commands.RefreshTaskList();
    m_selection.SetCurrentRow(row);
    m_selection.HighlightCurrent();
    return {};
}

void AddRemoveCommands::RemoveSelectedVideo() {
    if (m_driver.Converting()) return;
    std::vector<int> rows = c.task_list->SelectedRows();
    if (rows.empty()) rows.push_back(c.task_list->GetSelectionMark());
    RemoveRows(std::move(rows));
}

void AddRemoveCommands::RemoveRows(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](int row) { return row < 0 || row >= int(m_tasks.size()); }),
               rows.end());
    // A converting row's child writes into its task: it goes only once the run has let it go.
    if (rows.empty() ||
        std::any_of(rows.begin(), rows.end(), [this](int row) { return m_driver.TaskStarted(row); }))
        return;
    const int selected = rows.front();
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
        RemoveTaskAt(m_tasks, *row);
    m_driver.FollowRemoval(rows);
    m_page_commands.RefreshTaskList();
    m_page_commands.RefreshOutputNames(); // a name a removed task held is free again
    if (m_driver.Converting()) {
        // The current task stays the one it was, where it now lies; the preview waits for the run's end.
        const int current = m_selection.CurrentRow();
        const auto before = std::lower_bound(rows.begin(), rows.end(), current) - rows.begin();
        const bool current_gone = std::binary_search(rows.begin(), rows.end(), current);
        m_selection.SetCurrentRow(current_gone ? -1 : current - int(before));
        if (!m_tasks.empty()) c.task_list->SelectRow(std::min(selected, int(m_tasks.size()) - 1));
        return;
    }
    if (!m_tasks.empty()) {
        m_selection.ShowTask(std::min(selected, int(m_tasks.size()) - 1));
    } else {
        m_selection.SetCurrentRow(-1);
        ShowIdlePicture();
    }
}

void AddRemoveCommands::RemoveAllVideos() {
    if (m_driver.Converting()) return;
    // Rows not converted yet are work the user may still want: asked first. Finished rows have their files.
    const auto waiting = std::count_if(m_tasks.begin(), m_tasks.end(),
                                       [](const TaskRecord& task) { return task.status != task_finished; });
    if (waiting > 0) {
        QMessageBox box(QMessageBox::Question, "Remove all",
                        QString("%1 of the %2 videos in the list %3 not been converted. Remove them all?")
                            .arg(waiting)
                            .arg(m_tasks.size())
                            .arg(waiting == 1 ? "has" : "have"),
                        QMessageBox::NoButton, &m_page);
        QPushButton* remove = box.addButton("Remove All", QMessageBox::AcceptRole);
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        if (box.clickedButton() != remove) return;
    }
    RemoveAllTasks(m_tasks);
    m_page_commands.RefreshTaskList();
    m_selection.SetCurrentRow(-1);
    ShowIdlePicture();
}

void AddRemoveCommands::ShowIdlePicture() {
    m_preview.Stop(); // the sound of a removed task must not play on
    c.task_list->SelectRow(-1);
    c.preview_frame->hide();
    c.fading_picture->show();
}

bool AddRemoveCommands::BringsFiles(const QMimeData* data) {
    return !LocalFiles(data).isEmpty();
}

bool AddRemoveCommands::Drop(const QMimeData* data) {
    const QStringList paths = LocalFiles(data);
    if (paths.isEmpty()) return false;
    // Added once the drop is over, so that a message about a file that cannot be opened does not keep the
    // program the files came from waiting for its answer.
    QTimer::singleShot(0, this, [this, paths] { AddVideoFiles(paths); });
    return true;
}
