// The preview area: the selected task's picture at a position, and play, pause and stop with the two small
// buttons. The player decodes on its own thread; its pictures and the end of a play come back here.
#include "ui/quillon_dlg.h"

#include "preview/picture_view.h"
#include "preview/preview_player.h"
#include "shell/fading_bitmap.h"
#include "shell/report_list_ctrl.h"

#include <QFrame>
#include <QVBoxLayout>

void CQuillonDlg::SetUpPreview() {
    m_preview = new PreviewPlayer(this);
    m_preview_view = new PreviewPictureView(c.preview_frame);
    auto* layout = new QVBoxLayout(c.preview_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview_view);
    connect(m_preview, &PreviewPlayer::LoadFinished, this, &CQuillonDlg::OnPreviewLoaded);
    connect(m_preview, &PreviewPlayer::PictureShown, m_preview_view,
            [view = m_preview_view](const QImage& picture, double) { view->SetPicture(picture); });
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
    play_state = 1;
}

void CQuillonDlg::PreviewStop() {
    m_preview->Stop();
    play_state = 0;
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
