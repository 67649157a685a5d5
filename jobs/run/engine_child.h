// EngineChild: one engine run in a child process. It starts the engine program with a task's argument
// vector, reads the run's progress from the progress channel (jobs/run/progress_channel.h), keeps the last
// lines the engine printed on standard error, and says how the run ended. A crash, a kill or a failure of the
// child ends only this run; nothing of it can take the owner down. Signals come on the owner's thread.
#pragma once

#include "jobs/reports/task_log.h"
#include "jobs/run/child_outcome.h"
#include "jobs/run/task_job.h"

#include <QObject>
#include <QProcess>

#include <deque>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// Each child is a job a run slot can hold (jobs/run/task_job.h).
class EngineChild : public TaskJob {
    Q_OBJECT
  public:
    explicit EngineChild(QObject* parent = nullptr);
    // A child still running is asked to stop and given a moment to complete its file, then killed.
    ~EngineChild() override;
    EngineChild(const EngineChild&) = delete;
    EngineChild& operator=(const EngineChild&) = delete;

    // Starts `program` with `arguments` (the engine's vector without its program name) and, when `threads`
    // is above 0, that share of the cores (jobs/run/thread_share.h). False when the child could not be
    // started; FailureText() says why and no signal follows.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, int threads = 0);
    // Before Start: the child gets a process group of its own, so a Ctrl-C on the owner's terminal reaches
    // only the owner, which decides what becomes of the child's file.
    void SetApartFromTerminal(bool apart) { m_apart_from_terminal = apart; }
    // Asks the child to finish its file and end, as the engine's own stop does (SIGTERM, which the engine
    // program turns into its stop). Finished follows, normally with the result 255, so this answers false.
    bool RequestStop() override;
    // Ends the child at once; Finished follows with a failure that gives `reason`.
    void Kill(const std::string& reason) override;
    // Ends the child at once and waits until it has gone, so it writes nothing more; Finished does not
    // follow. The owner disconnects first when it wants no further Progress either. Safe from a handler of
    // the child's own signals.
    void EndNow();
    // Holds the child where it is (SIGSTOP: it takes no processor time and keeps its file open) and lets it
    // go on (SIGCONT). A child that has ended ignores both.
    void Pause() override;
    void Resume() override;
    // Whether the child runs now, and whether it was asked to stop.
    bool Running() const;
    bool StopRequested() const { return m_stop_requested; }
    // The child's process id; 0 when none runs.
    qint64 ProcessId() const override;
    // Why Start failed.
    const std::string& FailureText() const { return m_failure_text; }

    // The engine program beside the running program: the window's and the batch command's own.
    static std::string DefaultProgram();

  signals:
    // One report of the engine: its output position (1e10 while unknown) and the output's size so far.
    void Progress(double time_seconds, qint64 size_kb);
    // The child has ended and everything it reported has been delivered.
    void Finished(const ChildOutcome& outcome);

  private:
    void ReadChannel();
    void ReadDiagnostics();
    void OnProcessFinished(int exit_code, QProcess::ExitStatus status);
    void CloseChannel();

    QProcess* m_process = nullptr; // a child QObject
    int m_channel_fd = -1;         // our end of the progress channel
    QSocketNotifier* m_channel_notifier = nullptr;
    std::string m_channel_pending;
    std::string m_error_pending;
    std::deque<std::string> m_diagnostics; // the last lines of standard error
    BoundedLogText m_log;                  // all of standard error, its middle left out when huge
    std::vector<std::string> m_command;
    std::string m_failure_stage;
    int m_failure_code = 0;
    bool m_end_seen = false;
    int m_end_result = 1;
    std::string m_end_warning;
    bool m_stop_requested = false;
    bool m_apart_from_terminal = false;
    std::string m_kill_reason;
    std::string m_failure_text;
    bool m_finished = false;
};

// The reason a child ended by `signal_number` is given: "The converter stopped unexpectedly (signal N)".
std::string UnexpectedEndText(int signal_number);
