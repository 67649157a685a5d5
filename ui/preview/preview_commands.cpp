// The preview area: the selected task's picture at a position, and play, pause and stop with the two small
// buttons. The player decodes on its own thread; its pictures and the end of a play come back here.
#include "ui/page/quillon_dlg.h"

#include "jobs/task/task_list.h"
#include "preview/picture_view.h"
#include "preview/preview_player.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

void CQuillonDlg::SetUpPreview() {
    m_preview = new PreviewPlayer(this);
    m_preview_view = new PreviewPictureView(c.preview_frame);
    auto* layout = new QVBoxLayout(c.preview_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview_view);
    connect(m_preview, &PreviewPlayer::LoadFinished, this, &CQuillonDlg::OnPreviewLoaded);
    m_position_label = new QLabel(c.preview_frame);
    m_position_label->setObjectName("play position");
    m_position_label->setStyleSheet("QLabel { color: white; background: rgba(0, 0, 0, 150); padding: 1px 4px; }");
    m_position_label->hide();
    connect(m_preview, &PreviewPlayer::PictureShown, this, [this](const QImage& picture, double seconds) {
        m_preview_view->SetPicture(picture);
        if (play_state != 0) ShowPlayPosition(seconds);
    });
    connect(m_preview, &PreviewPlayer::Completed, this, &CQuillonDlg::PreviewDrainEvents);
}

const TaskRecord* CQuillonDlg::PreviewTask() const {
    const int mark = c.task_list->GetSelectionMark();
    if (mark < 0 || mark >= int(m_tasks.size())) return nullptr;
    return &m_tasks[size_t(mark)];
}

void CQuillonDlg::PreviewLoad() {
    const TaskRecord* task = PreviewTask();
    if (!task || task->source_path.empty()) return;
    PreviewTeardown();
    // QuickTime files are previewed like any other; a file without video fails to load and shows nothing.
    m_preview->Load(QString::fromStdString(task->source_path));
    ShowBurnedSubtitlesInPreview(*task);
    m_preview->ShowPicture(task->begin_seconds, c.preview_frame->size());
}

void CQuillonDlg::OnPreviewLoaded(bool ok) {
    if (!ok) {
        play_state = 0; // a play asked for before the load failed has nothing to run
        // Nothing of the source shown before stays on screen.
        m_preview_view->Clear();
        c.preview_frame->hide();
        c.fading_picture->show();
        return;
    }
    c.fading_picture->hide();
    c.preview_frame->show();
    preview_loaded = true;
}

void CQuillonDlg::PreviewTeardown() {
    if (play_state != 0) PreviewStop();
    m_preview->Unload();
    preview_loaded = false;
    // The picture shown stays until the next source's first picture replaces it or its load fails.
}

void CQuillonDlg::PreviewPlay() {
    if (IsConverting()) return;
    const TaskRecord* task = PreviewTask();
    if (!task) return;
    if (play_state == 0) {
        if (!preview_loaded) PreviewLoad();
        if (!m_preview->HasSource()) return;
        m_preview->Play(task->begin_seconds, task->end_seconds, c.preview_frame->size());
        play_state = 2;
    } else if (play_state == 1) {
        m_preview->Resume();
        play_state = 2;
    }
}

void CQuillonDlg::PreviewPause() {
    if (IsConverting() || play_state != 2) return;
    m_preview->Pause();
    play_state = 1; // the position stays shown where the play paused
}

void CQuillonDlg::PreviewStop() {
    m_preview->Stop();
    play_state = 0;
    ShowPlayPosition(std::numeric_limits<double>::quiet_NaN());
}

void CQuillonDlg::ShowPlayPosition(double seconds) {
    // While a play goes on its place shows on the slider and, as a time, in the picture's corner.
    c.slider->SetPlayPosition(seconds);
    if (std::isnan(seconds)) {
        m_position_label->hide();
        return;
    }
    m_position_label->setText(QString::fromStdString(FormatHms(WholeSeconds(seconds))));
    m_position_label->adjustSize();
    m_position_label->move(c.preview_frame->width() - m_position_label->width() - 4,
                           c.preview_frame->height() - m_position_label->height() - 4);
    m_position_label->show();
    m_position_label->raise();
}

void CQuillonDlg::PreviewSeek(double seconds) {
    if (!PreviewTask()) return;
    if (!preview_loaded) {
        PreviewStop();
        PreviewLoad();
    }
    // A source still opening takes the request when it is open.
    if (m_preview->HasSource()) {
        play_state = 0; // a picture request ends a play
        ShowPlayPosition(std::numeric_limits<double>::quiet_NaN());
        m_preview->ShowPicture(seconds, c.preview_frame->size());
    }
}

void CQuillonDlg::PreviewRefresh() {
    // The picture is kept on screen by its own widget; it only goes back to the begin when nothing plays.
    const TaskRecord* task = PreviewTask();
    if (task && preview_loaded && play_state == 0)
        m_preview->ShowPicture(task->begin_seconds, c.preview_frame->size());
}

void CQuillonDlg::PreviewDrainEvents() {
    // The play reached its end.
    PreviewStop();
}
