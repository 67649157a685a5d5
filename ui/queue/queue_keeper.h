// Keeps the window's task list from one start of the program to the next: the list kept in the queue file
// comes back into the page when the keeper is made, and from then on every change of the list, whoever
// makes it (adding, removing, trimming, a check box, a run's progress), is written back a moment later, and
// once more when the program quits. It follows the list through its model's change signals, so a new
// command that changes the list needs nothing of its own to be kept.
#pragma once

#include "jobs/task/queue_file.h"

#include <QObject>
#include <QString>
#include <QTimer>

class CQuillonDlg;

class QueueKeeper : public QObject {
    Q_OBJECT
  public:
    // Restores the list kept at `path` into `page` (a child of the page, it lives as long as the page's
    // list). `delay_ms` is how long after a change the list is written, so that a burst of changes, a run's
    // progress reports included, is written once.
    QueueKeeper(CQuillonDlg& page, const QString& path = DefaultQueueFilePath(), int delay_ms = 1000);

    // The message for the user about a damaged queue file found at the start, or empty.
    const QString& Problem() const { return m_problem; }

    // Writes the list now if a change is waiting.
    void SaveNow();

  signals:
    // The list was written (for the tests).
    void Saved();

  private:
    void Changed();
    void Write();

    CQuillonDlg& m_page;
    QString m_path;
    QString m_problem;
    bool m_keep_saving = true;
    std::string m_last_error; // said once on the standard error stream, not at every change
    QTimer m_delay;
};
