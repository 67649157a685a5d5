#include "jobs/run/engine_child.h"

#include "jobs/run/argument_bytes.h"
#include "jobs/run/progress_channel.h"
#include "jobs/run/thread_share.h"

#include <QProcessEnvironment>
#include <QSocketNotifier>
#include <QStringList>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr size_t kept_diagnostic_lines = 12;
constexpr size_t reason_lines = 3;
constexpr size_t longest_line = 4096;
// How long a child asked to stop is waited for when its owner goes away.
constexpr int destructor_grace_ms = 5000;
// Children run a little below the desktop, so the window stays smooth while every core converts.
constexpr int child_niceness = 5;

// Splits complete lines off `pending` (which keeps the unfinished rest) and hands each to `take`. Text that
// never ends a line is cut, so a child cannot make its owner hold an unbounded buffer.
template <typename Take> void TakeLines(std::string& pending, Take take) {
    size_t start = 0;
    for (size_t end = pending.find_first_of("\r\n"); end != std::string::npos;
         end = pending.find_first_of("\r\n", start)) {
        if (end > start) take(std::string_view(pending).substr(start, end - start));
        start = end + 1;
    }
    pending.erase(0, start);
    if (pending.size() > longest_line) pending.clear();
}

} // namespace

std::string UnexpectedEndText(int signal_number) {
    return "The converter stopped unexpectedly (signal " + std::to_string(signal_number) + ")";
}

std::string EngineChild::DefaultProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("quillon-engine") : (self.parent_path() / "quillon-engine").string();
}

EngineChild::EngineChild(QObject* parent) : TaskJob(parent) {}

EngineChild::~EngineChild() {
    if (Running()) {
        m_process->disconnect(this);
        m_process->terminate();
        Resume(); // a paused child takes its stop only once it goes on
        if (!m_process->waitForFinished(destructor_grace_ms)) {
            m_process->kill();
            m_process->waitForFinished(destructor_grace_ms);
        }
    }
    CloseChannel();
}

bool EngineChild::Running() const {
    return m_process && m_process->state() != QProcess::NotRunning;
}

qint64 EngineChild::ProcessId() const {
    return m_process ? m_process->processId() : 0;
}

bool EngineChild::Start(const std::string& program, const std::vector<std::string>& arguments, int threads) {
    if (m_process) return false;
    int channel[2];
    if (pipe2(channel, O_CLOEXEC) != 0) {
        m_failure_text = std::string("cannot make the progress channel: ") + std::strerror(errno);
        return false;
    }
    m_channel_fd = channel[0];
    const int child_end = channel[1];
    fcntl(m_channel_fd, F_SETFL, fcntl(m_channel_fd, F_GETFL) | O_NONBLOCK);

    std::vector<std::string> as_text = arguments;
    const std::string byte_arguments = ArgumentsAsText(as_text);
    QStringList argument_list;
    for (const std::string& argument : as_text)
        argument_list << QString::fromStdString(argument);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(byte_arguments_variable);
    if (!byte_arguments.empty())
        environment.insert(byte_arguments_variable, QString::fromStdString(byte_arguments));
    environment.insert(progress_fd_variable, QString::number(child_end));
    environment.remove(thread_share_variable);
    if (threads > 0) environment.insert(thread_share_variable, QString::number(threads));

    m_command.assign(1, program);
    m_command.insert(m_command.end(), arguments.begin(), arguments.end());
    m_process = new QProcess(this);
    m_process->setProgram(QString::fromStdString(program));
    m_process->setArguments(argument_list);
    m_process->setProcessEnvironment(environment);
    // The engine reads keys from its standard input and prints nothing a driver needs on its output.
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    const bool apart = m_apart_from_terminal;
    m_process->setChildProcessModifier([child_end, apart] {
        if (apart) setpgid(0, 0);
        // Only the child's end of the channel crosses the exec; every other descriptor of ours stays behind.
        fcntl(child_end, F_SETFD, 0);
        // An owner that dies (killed, crashed) leaves no child writing on: it completes its file and ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (nice(child_niceness) == -1) {
        }
    });
    connect(m_process, &QProcess::readyReadStandardError, this, &EngineChild::ReadDiagnostics);
    connect(m_process, &QProcess::finished, this, &EngineChild::OnProcessFinished);
    m_process->start();
    const bool started = m_process->waitForStarted();
    close(child_end);
    if (!started) {
        m_failure_text = "cannot start " + program + ": " + m_process->errorString().toStdString();
        delete m_process;
        m_process = nullptr;
        CloseChannel();
        return false;
    }
    m_channel_notifier = new QSocketNotifier(m_channel_fd, QSocketNotifier::Read, this);
    connect(m_channel_notifier, &QSocketNotifier::activated, this, &EngineChild::ReadChannel);
    return true;
}

bool EngineChild::RequestStop() {
    if (!Running() || m_stop_requested) return false;
    m_stop_requested = true;
    m_process->terminate();
    Resume();
    return false;
}

void EngineChild::Kill(const std::string& reason) {
    if (!Running()) return;
    if (m_kill_reason.empty()) m_kill_reason = reason;
    m_process->kill();
}

void EngineChild::EndNow() {
    m_finished = true; // no Finished follows
    if (!Running()) return;
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(destructor_grace_ms);
}

void EngineChild::Pause() {
    if (Running()) ::kill(pid_t(m_process->processId()), SIGSTOP);
}

void EngineChild::Resume() {
    if (Running()) ::kill(pid_t(m_process->processId()), SIGCONT);
}

void EngineChild::ReadChannel() {
    if (m_channel_fd < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(m_channel_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0) {
            m_channel_pending.append(buffer, size_t(n));
            continue;
        }
        // The child's end is closed (it has ended), or nothing more is waiting now.
        if (n == 0 && m_channel_notifier) m_channel_notifier->setEnabled(false);
        break;
    }
    TakeLines(m_channel_pending, [this](std::string_view line) {
        const ChannelLine parsed = ParseChannelLine(line);
        if (parsed.kind == ChannelLine::progress) {
            emit Progress(parsed.time_seconds, qint64(parsed.size_kb));
        } else if (parsed.kind == ChannelLine::end) {
            m_end_seen = true;
            m_end_result = parsed.result;
            m_end_warning = parsed.warning;
        } else if (parsed.kind == ChannelLine::failure) {
            m_failure_stage = parsed.stage;
            m_failure_code = parsed.code;
        }
    });
}

void EngineChild::ReadDiagnostics() {
    if (!m_process) return;
    const QByteArray text = m_process->readAllStandardError();
    m_log.Append(std::string_view(text.constData(), size_t(text.size())));
    m_error_pending += text.toStdString();
    TakeLines(m_error_pending, [this](std::string_view line) {
        m_diagnostics.emplace_back(line.substr(0, 500));
        if (m_diagnostics.size() > kept_diagnostic_lines) m_diagnostics.pop_front();
    });
}

void EngineChild::OnProcessFinished(int exit_code, QProcess::ExitStatus status) {
    if (m_finished) return;
    m_finished = true;
    // Everything the child wrote before it ended is read before its end is told.
    ReadChannel();
    ReadDiagnostics();
    if (!m_error_pending.empty()) m_diagnostics.push_back(m_error_pending.substr(0, 500));
    CloseChannel();

    ChildOutcome outcome;
    outcome.command = m_command;
    outcome.diagnostics = m_log.Text();
    const bool crashed = status == QProcess::CrashExit;
    if (m_end_seen && m_end_result == 0 && m_kill_reason.empty()) {
        // The engine had completed its file when the stop reached it: the task is finished, not stopped.
        outcome.result = 0;
        outcome.warning = m_end_warning;
    } else if (!m_kill_reason.empty()) {
        outcome.reason = m_kill_reason;
    } else if (crashed) {
        // A child ended by the stop's own signal before it could catch it has written nothing to keep.
        if (m_stop_requested && (exit_code == SIGTERM || exit_code == SIGINT))
            outcome.result = 255;
        else {
            outcome.reason = UnexpectedEndText(exit_code);
            outcome.crash_signal = exit_code;
        }
    } else {
        outcome.result = m_end_seen ? m_end_result : exit_code;
        if (outcome.result == 0) outcome.warning = m_end_warning;
        if (outcome.result != 0 && outcome.result != 255) {
            outcome.failure_stage = m_failure_stage;
            outcome.failure_code = m_failure_code;
        }
        if (outcome.result != 0 && outcome.result != 255) {
            const size_t first =
                m_diagnostics.size() > reason_lines ? m_diagnostics.size() - reason_lines : 0;
            for (size_t i = first; i < m_diagnostics.size(); ++i)
                outcome.reason += (outcome.reason.empty() ? "" : "\n") + m_diagnostics[i];
            if (outcome.reason.empty())
                outcome.reason = "The converter ended with code " + std::to_string(exit_code);
        }
    }
    emit Finished(outcome);
}

void EngineChild::CloseChannel() {
    delete m_channel_notifier;
    m_channel_notifier = nullptr;
    if (m_channel_fd >= 0) close(m_channel_fd);
    m_channel_fd = -1;
}
