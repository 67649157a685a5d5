// The preview area: the selected task's picture at a position, and play, pause and stop with the two small
// buttons, the playing position shown on the slider and over the picture. The player decodes on its own
// thread; its pictures and the end of a play come back here. During a run play and pause do nothing.
#pragma once

#include "jobs/task/task_list.h"

#include <QObject>

class ConversionDriver;
class PreviewPictureView;
class PreviewPlayer;
class QLabel;
struct PageControls;

class PreviewCommands : public QObject {
    Q_OBJECT
  public:
    // Shows its pictures in the preview frame of `controls`, of the task at the list's selection mark among
    // `tasks`; a child of `parent`.
    PreviewCommands(const PageControls& controls, const TaskArray& tasks, const ConversionDriver& driver,
                    QObject* parent);

    // The task the preview shows: the one at the list's selection mark, or null.
    const TaskRecord* Task() const;
    // Opens the task's source (with the subtitles it burns in) and shows its picture at its begin.
    void Load();
    // The source shown is no longer the task's: the next picture request opens it again.
    void ForgetSource() { m_loaded = false; }
    // Plays the task's range from its begin, or resumes a paused play.
    void Play();
    void Pause();
    void Stop();
    // Shows the picture at `seconds`, opening the task's source first when needed; a play ends.
    void Seek(double seconds);
    // While nothing plays, the picture at the task's begin again.
    void Refresh();

  private:
    void OnLoaded(bool ok);
    void Teardown();
    void ShowPlayPosition(double seconds);
    // The preview draws the subtitles `task` burns into its pictures, as its file will show them.
    void ShowBurnedSubtitles(const TaskRecord& task);

    const PageControls& c;
    const TaskArray& m_tasks;
    const ConversionDriver& m_driver;
    int m_play_state = 0; // 0 stopped, 1 paused, 2 playing
    bool m_loaded = false;
    PreviewPlayer* m_player = nullptr;    // a child
    PreviewPictureView* m_view = nullptr; // inside the preview frame
    QLabel* m_position_label = nullptr;   // the playing preview's time, over the picture
};
