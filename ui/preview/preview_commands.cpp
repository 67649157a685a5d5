#include "ui/preview/preview_commands.h"

#include "jobs/arguments/task_arguments.h"
#include "jobs/run/conversion_driver.h"
#include "preview/picture_view.h"
#include "preview/preview_player.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/page_controls.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

PreviewCommands::PreviewCommands(const PageControls& controls, const TaskArray& tasks,
                                 const ConversionDriver& driver, QObject* parent)
    : QObject(parent), c(controls), m_tasks(tasks), m_driver(driver) {
    m_player = new PreviewPlayer(this);
    m_view = new PreviewPictureView(c.preview_frame);
    auto* layout = new QVBoxLayout(c.preview_frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_player, &PreviewPlayer::LoadFinished, this, &PreviewCommands::OnLoaded);
    m_position_label = new QLabel(c.preview_frame);
    m_position_label->setObjectName("play position");
    m_position_label->setStyleSheet(
        "QLabel { color: white; background: rgba(0, 0, 0, 150); padding: 1px 4px; }");
    m_position_label->hide();
    connect(m_player, &PreviewPlayer::PictureShown, this, [this](const QImage& picture, double seconds) {
        m_view->SetPicture(picture);
        if (m_play_state != 0) ShowPlayPosition(seconds);
    });
    // The play reached its end.
    connect(m_player, &PreviewPlayer::Completed, this, &PreviewCommands::Stop);
}

const TaskRecord* PreviewCommands::Task() const {
    const int mark = c.task_list->GetSelectionMark();
    if (mark < 0 || mark >= int(m_tasks.size())) return nullptr;
    return &m_tasks[size_t(mark)];
}

void PreviewCommands::Load() {
    const TaskRecord* task = Task();
    if (!task || task->source_path.empty()) return;
    Teardown();
    // QuickTime files are previewed like any other; a file without video fails to load and shows nothing.
    m_player->Load(QString::fromStdString(task->source_path));
    ShowBurnedSubtitles(*task);
    m_player->ShowPicture(task->begin_seconds, c.preview_frame->size());
}

void PreviewCommands::OnLoaded(bool ok) {
    if (!ok) {
        m_play_state = 0; // a play asked for before the load failed has nothing to run
        // Nothing of the source shown before stays on screen.
        m_view->Clear();
        c.preview_frame->hide();
        c.fading_picture->show();
        return;
    }
    c.fading_picture->hide();
    c.preview_frame->show();
    m_loaded = true;
}

void PreviewCommands::Teardown() {
    if (m_play_state != 0) Stop();
    m_player->Unload();
    m_loaded = false;
    // The picture shown stays until the next source's first picture replaces it or its load fails.
}

void PreviewCommands::Play() {
    if (m_driver.Converting()) return;
    const TaskRecord* task = Task();
    if (!task) return;
    if (m_play_state == 0) {
        if (!m_loaded) Load();
        if (!m_player->HasSource()) return;
        m_player->Play(task->begin_seconds, task->end_seconds, c.preview_frame->size());
        m_play_state = 2;
    } else if (m_play_state == 1) {
        m_player->Resume();
        m_play_state = 2;
    }
}

void PreviewCommands::Pause() {
    if (m_driver.Converting() || m_play_state != 2) return;
    m_player->Pause();
    m_play_state = 1; // the position stays shown where the play paused
}

void PreviewCommands::Stop() {
    m_player->Stop();
    m_play_state = 0;
    ShowPlayPosition(std::numeric_limits<double>::quiet_NaN());
}

void PreviewCommands::ShowPlayPosition(double seconds) {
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

void PreviewCommands::Seek(double seconds) {
    if (!Task()) return;
    if (!m_loaded) {
        Stop();
        Load();
    }
    // A source still opening takes the request when it is open.
    if (m_player->HasSource()) {
        m_play_state = 0; // a picture request ends a play
        ShowPlayPosition(std::numeric_limits<double>::quiet_NaN());
        m_player->ShowPicture(seconds, c.preview_frame->size());
    }
}

void PreviewCommands::Refresh() {
    // The picture is kept on screen by its own widget; it only goes back to the begin when nothing plays.
    const TaskRecord* task = Task();
    if (task && m_loaded && m_play_state == 0)
        m_player->ShowPicture(task->begin_seconds, c.preview_frame->size());
}

void PreviewCommands::ShowBurnedSubtitles(const TaskRecord& task) {
    const TrackChoice choice = EffectiveTrackChoice(task);
    if (!choice.burn) return; // a new load shows none
    if (const SourceTrack* track = TrackOfStream(task.tracks, choice.subtitle_stream))
        m_player->SetSubtitles(QString::fromStdString(task.source_path), track->stream_index,
                               track->picture_subtitle);
    else if (!choice.subtitle_file.empty())
        m_player->SetSubtitles(QString::fromStdString(choice.subtitle_file), 0, false);
}
