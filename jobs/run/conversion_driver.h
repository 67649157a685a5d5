// The run room: the conversion driver and what it runs. A run converts the checked tasks of the list that
// are not finished yet, each in a job of its own (jobs/run/task_job.h): an engine child (engine_child.h) in a
// process of the engine program, after a pre-conversion (jobs/preconversion/preconversion_job.h) for a source
// the engine is not handed directly. Beside them: the run control (run_control.h) with its working clock, the
// progress figures and texts (progress_display.h), the share of the cores each child gets (thread_share.h)
// and the records a run reports (run_summary.h).
//
// The driver owns the run's rows (which rows the run converts, which wait, which slot converts which row, the
// files a redo writes over, remapped when the list is reordered or rows are removed) and the jobs in its slots; it hands the
// user's pause, resume and stops to its RunControl, and each task's work to its job, whose signals come back
// to it. It never runs the engine on its own thread, so the window stays free while tasks convert. It talks
// to its window only through ConversionWindow, so the main window and the batch command drive conversions
// the same way.
#pragma once

#include "jobs/arguments/conversion_settings.h"
#include "jobs/output/output_rules.h"
#include "jobs/preconversion/intermediate_files.h"
#include "jobs/run/run_control.h"
#include "jobs/run/run_summary.h"
#include "jobs/run/simultaneous_conversions.h"
#include "jobs/task/task_list.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CVideoEdit;
class TaskJob;
struct ChildOutcome;

// What the driver needs of the window that owns the task list. Every call comes on the driver's thread,
// from the event loop.
class ConversionWindow {
  public:
    virtual ~ConversionWindow() = default;
    // Text of the output-folder box.
    virtual std::string OutputFolderText() = 0;
    // true: hide Start Converting and show Stop Converting in its place; false: the reverse.
    virtual void ShowConvertingButtons(bool converting) = 0;
    // A message box with an OK button and no icon; `text` is already centred.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // The message that ends a run: `text` (already centred) and, for a run with failures, the failed files
    // with their reasons in `details`. A window may offer to open the output folder from it.
    virtual void ShowFinalMessage(const std::string& text, const std::string& caption,
                                  const std::string& details, const std::string& output_folder) {
        static_cast<void>(output_folder);
        ShowMessage(details.empty() ? text : text + "\n\n" + details, caption);
    }
    // The run starts `row` (its Progress cell is redrawn besides). A window may show it; the user's
    // selection is the user's, so the main window leaves it where it is.
    virtual void TaskStarting(int row) = 0;
    // Redraws one cell, or one column of every row.
    virtual void RedrawCell(int row, int column) = 0;
    virtual void RedrawColumn(int column) = 0;
    // The "Automatically Shut Down the computer when converting finished" check box.
    virtual bool ShutdownChecked() = 0;
    // Powers the computer off (or reports why it cannot).
    virtual void ShutDownComputer() = 0;
    // What the end of a run does besides the final message: the window's own choice (quitting, suspending, a
    // command, ...) for `summary`; true when it took the end over and the final message is not shown. By
    // default: a shut-down for a run that did every task it was asked to (a file skipped because it was there
    // counts as done) when the box is ticked.
    virtual bool TakeOverRunEnd(const RunSummary& summary) {
        const bool complete =
            !summary.stop_requested && summary.finished + summary.skipped == summary.task_count;
        if (!complete || !ShutdownChecked()) return false;
        ShutDownComputer();
        return true;
    }
    // Stops the preview playback.
    virtual void PreviewStop() = 0;
    // The video-edit control that pre-converts the tasks flagged for it; it lives as long as the window.
    virtual CVideoEdit& VideoEdit() = 0;
};

class ConversionDriver : public QObject {
    Q_OBJECT
  public:
    // All three outlive the driver. `settings` is filled for each task from the task's own output settings
    // and builds its argument vector.
    ConversionDriver(ConversionWindow& window, TaskArray& tasks, ConversionSettings& settings);
    ~ConversionDriver() override;
    ConversionDriver(const ConversionDriver&) = delete;
    ConversionDriver& operator=(const ConversionDriver&) = delete;

    // The Start Converting command: starts a run of every checked task that is not finished, and returns at
    // once; the run goes on in the event loop and ends with the final message (or the computer's shutdown)
    // and RunFinished. Nothing happens while a run is going on or the list is empty.
    void StartConverting();
    // The Stop Converting command, also used when the window closes during a run. The first asks every
    // converting child to finish its file (what was written plays), ends a pre-conversion at once (its
    // intermediate file is deleted) and starts no further task; a child that has not ended after
    // StopGraceMs, or every child at a second Stop, is killed and its task fails.
    void StopConverting();

    // Controlling a run while it goes on (kept by the run control, jobs/run/run_control.h). Pause holds every
    // converting job where it is and starts no task; Resume lets them go on. The time paused counts in no
    // figure of the run.
    void PauseRun();
    void ResumeRun();
    bool Paused() const { return m_control.Paused(); }
    // No further task starts; the tasks converting now finish, then the run ends as a stopped one.
    void StopAfterCurrentTasks();
    bool StoppingAfterCurrent() const { return m_control.StoppingAfterCurrent(); }
    // Takes "stop after the current tasks" back while the run goes on: the waiting tasks start again as slots
    // are free. Nothing after a Stop, or once the run has ended.
    void GoOnAfterCurrentTasks();
    // The list's rows were moved: `order[new_row]` is the row that now lies at `new_row`. The run follows
    // them, converting rows included, and takes its waiting rows in the list's new order.
    void FollowMove(const std::vector<int>& order);
    // Rows added to the list during a run join it, in the list's order with the rows still waiting; so does
    // a waiting row ticked again.
    void JoinRun(const std::vector<int>& rows);
    // Rows unticked during a run leave it: those still waiting are not started and count in no figure of
    // the run. A row the run has started, or ended, stays.
    void LeaveRun(const std::vector<int>& rows);
    // `removed` rows (their indexes before the removal) were taken out of the list during a run; none of
    // them may be converting. The run forgets them and follows the rows below them to their new indexes.
    void FollowRemoval(const std::vector<int>& removed);
    // Whether the run has started `row` and it has not ended yet.
    bool TaskStarted(int row) const;

    // Tasks converted at once: 0 Auto, else the number. Takes effect at the next Start.
    void SetSimultaneousConversions(int simultaneous) { m_simultaneous = simultaneous; }
    int SimultaneousConversions() const { return m_simultaneous; }
    // The engine program run in the children; by default the one beside the running program.
    void SetEngineProgram(const std::string& path) { m_engine_program = path; }
    const std::string& EngineProgram() const { return m_engine_program; }
    // How output files are named and placed, and what is done with a name already taken
    // (jobs/output/output_rules.h); takes effect at the next task.
    void SetOutputRules(const OutputRules& rules) { m_output_rules = rules; }
    const OutputRules& Rules() const { return m_output_rules; }
    // How long a child asked to stop may take to finish its file before it is killed.
    void SetStopGraceMs(int milliseconds) { m_stop_grace_ms = milliseconds; }
    // Whether the children are kept apart from the terminal's Ctrl-C (EngineChild::SetApartFromTerminal):
    // for an owner whose Ctrl-C lets the files being converted complete.
    void SetChildrenApartFromTerminal(bool apart) { m_children_apart = apart; }

    // Whether a run goes on (from Start until RunFinished), and whether Stop was asked in it.
    bool Converting() const { return m_converting; }
    bool StopRequested() const { return m_control.StopRequested(); }
    // The rows converting right now, in the order they started.
    std::vector<int> ConvertingRows() const;
    // The process id of the child converting `row`; 0 when none does.
    qint64 ChildProcessId(int row) const;
    // The rows the current (or last) run converts, in order.
    const std::vector<int>& RunRows() const { return m_run_rows; }
    // How the last run ended; the tasks and the window the driver was made with.
    const RunSummary& LastRun() const { return m_last_run; }
    TaskArray& Tasks() { return m_tasks; }
    ConversionWindow& Window() { return m_window; }
    // Where intermediate files are made; the folder of this process goes with the driver.
    IntermediateFiles& Intermediates() { return m_intermediates; }
    // The run's whole progress now.
    RunProgress CurrentProgress() const;

    // The clock the progress figures use, in milliseconds; replaceable so a test can step it.
    std::function<int64_t()> clock_ms;

  signals:
    // The run's whole progress changed: a task started, reported or ended. The first comes when the run
    // starts, the last before RunFinished.
    void RunProgressed(const RunProgress& progress);
    // The run is over (every task ended); comes before the final message is shown or the computer is shut
    // down.
    void RunFinished(const RunSummary& summary);

  private:
    // A row being converted and the job working on it: a pre-conversion, then an engine child, or an engine
    // child alone. A slot without a job is one whose task is starting or ending.
    struct Slot {
        int row = -1;
        int64_t start_clock = 0; // when the task started
        TaskJob* job = nullptr;  // a child QObject of the driver
        // When the job started: a pre-conversion's figures count from it, the engine's from the task's start.
        int64_t job_start_clock = 0;
    };

    void FillSlots();
    // The next waiting row to start, or -1; a row that no longer takes part (unticked, or finished by hand
    // meanwhile) leaves the run here.
    int TakeNextRow();
    // Remembers the file a stopped or failed `row` left, which its next conversion writes over.
    void RememberRedoPath(int row);
    void StartTask(int row);
    void StartEngine(int row);
    // The working clock: the driver's clock without the paused time.
    int64_t WorkMs() const { return m_control.WorkMs(clock_ms()); }
    // The row whose slot holds `job`; -1 when none does (the job has been let go).
    int RowOf(const TaskJob* job) const;
    // Whether a pre-conversion holds the one video-edit control.
    bool VideoEditBusy() const;
    void OnChildProgress(int row, double time_seconds, qint64 size_kb);
    void OnChildFinished(int row, const ChildOutcome& outcome);
    void EndTask(int row, int status, const std::string& reason);
    // Lets go of the slot's job: it is disconnected and goes once the signal being delivered is done.
    void DropJob(Slot& slot);
    void KillJobs(const std::string& reason);
    void FinishRun();
    void EmitRunProgress();
    Slot* SlotOf(int row);
    // The pre-conversion road: the first job of a task flagged for it.
    bool StartPreconversion(int row);
    void OnPreconversionProgress(int row, double position, double total);
    void OnPreconversionComplete(int row);
    void OnPreconversionFailed(int row, const std::string& why);

    ConversionWindow& m_window;
    TaskArray& m_tasks;
    ConversionSettings& m_settings;
    int m_simultaneous = 0;
    int m_slot_count = 1;
    std::string m_engine_program;
    int m_stop_grace_ms = 10000;
    bool m_children_apart = false;
    bool m_converting = false;
    bool m_filling = false;
    RunControl m_control;
    std::string m_folder;
    std::vector<int> m_run_rows;
    std::deque<int> m_queue;                 // the rows waiting, in the list's order
    std::map<int, std::string> m_redo_paths; // row: the file a stopped or failed task left last time
    std::vector<Slot> m_slots;
    QTimer m_kill_timer;
    int64_t m_run_start_clock = 0;
    RunSummary m_last_run;
    IntermediateFiles m_intermediates;
    OutputRules m_output_rules;
};

// The status a task ends with: stopped when the engine reports a stop (255), finished only when the engine
// completed (0) and the output file exists, failed otherwise. A stop that reached the engine once it had
// written the whole range (`whole_range_written`) into an existing file leaves a finished task.
int TaskOutcome(int run_result, bool output_exists, bool whole_range_written = false);

