// The page's side of a run: Start, the window's title while tasks convert, closing the window during a run
// (stop and quit once the children have finished their files, or keep converting) and the run's final
// message. Pause, Resume and the number of simultaneous conversions are RunControlCommands'; what the
// end of a run does is WhenDoneCommands'.
#pragma once

#include "jobs/run/run_summary.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>

class ConversionDriver;
class QMessageBox;
class QPushButton;
class QWidget;

class RunCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, whose window's title it sets and over which its messages open; it follows the runs
    // of `driver`.
    RunCommands(QWidget& page, ConversionDriver& driver);

    // Starts a run of the checked rows, unless one goes on.
    void Start();
    // Starts one nobody asked for by hand: it ends with no message box.
    void StartUnattended();
    // During a run, asks whether to stop and quit (the window closes once the children have finished their
    // files) or keep converting; true when the window may close now.
    bool CloseRequested();
    // The run's last message, with the failed files and their reasons, and a button that opens the output
    // folder; nothing when the window is closing or hidden, or the run was not started by hand. A box still
    // open from an earlier run shows this run's message instead of a second box opening.
    void ShowFinalMessage(const std::string& text, const std::string& caption, const std::string& details,
                          const std::string& output_folder);

  signals:
    // The run has come further (the title shows it already).
    void RunProgressed(const RunProgress& progress);
    // A run has ended and the window stays open.
    void RunOver();

  private:
    void OnRunProgressed(const RunProgress& progress);
    void OnRunFinished();
    void BeginRun(bool by_hand);
    // Puts a run's message into the final box, which keeps one "Open Output Folder" button.
    void FillFinalBox(const std::string& text, const std::string& caption, const std::string& details,
                      const std::string& output_folder);

    QWidget& m_page;
    ConversionDriver& m_driver;
    QString m_idle_title;                 // the window's title outside a run
    bool m_quit_after_run = false;        // the user chose to stop and quit
    bool m_run_by_hand = true;            // the run going on (or the last) was started by the user
    QPointer<QMessageBox> m_final_box;    // open while the final message waits for its OK
    QPushButton* m_open_folder = nullptr; // the final box's, while it is open
    std::string m_final_folder;           // the folder that button opens
};
