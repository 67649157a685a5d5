// The Tracks dialog of a row: which sound track (and a second one where the format holds it) and which
// subtitles the video converts with, burned into the picture or kept as a track, and the preferences that
// choose them when the person does not: languages in order and a subtitle rule. It shows what the conversion
// will really take, and says why a choice is not offered (one sound track only, pictures only burned).
#pragma once

#include "jobs/task/task_list.h"
#include "jobs/tracks/track_choice.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TrackChoiceDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `task`'s tracks and its choice as its conversion would take them now.
    explicit TrackChoiceDialog(const TaskRecord& task, QWidget* parent = nullptr);

    // The choice the dialog shows: the person's own when they picked a track or a way, else not made by a
    // person (the rules decide again at each conversion, so later preferences still reach the row).
    TrackChoice Choice() const;
    // The preferences as typed and picked: "de, en" and the subtitle rule's word.
    std::string Languages() const;
    std::string SubtitleRule() const;

  private:
    void FillTrackBoxes();
    void ShowChoice(const TrackChoice& choice);
    void OnPreferencesChanged();
    void OnSubtitlesPicked(int index);
    void OnPersonChose();
    void UpdateStates();

    TaskRecord m_task;              // a copy: its tracks, subtitle files and settings
    std::vector<std::string> m_files; // the subtitle files the subtitles box offers, by item after the tracks
    bool m_made_by_person = false;
    bool m_showing = false; // the dialog itself sets the boxes: no person's choice
    QComboBox* m_sound;
    QComboBox* m_second_sound;
    QComboBox* m_subtitles;
    QRadioButton* m_burn;
    QRadioButton* m_keep;
    QLabel* m_note;
    QLineEdit* m_languages;
    QComboBox* m_rule;
};
