// The engine's command-line front end: drives one engine run by hand with the same vector a host builds. Its
// progress reports go to standard error, one line each (rewritten in place on a terminal); the video-edit
// control reads them from its child.
//
// A driver that runs it as a child names a file descriptor in QUILLON_PROGRESS_FD: the reports then go
// there in the progress channel's form instead, with where a failed run went wrong and the run's result
// last, and standard error keeps only the diagnostics. SIGTERM, and a first SIGINT, ask the run to stop the
// way the host's Stop does: the output file is completed with what was written so far. A driver that runs
// several at once names each one's share of the cores in QUILLON_ENGINE_THREADS (jobs/run/thread_share.h).
//
// "-sizelimit BYTES" anywhere in the vector makes the run fit the file in that many bytes: the program runs
// the engine twice, as tools/size_limited_run.h describes, and its progress still only grows.
#include "engine/engine.h"
#include "jobs/run/argument_bytes.h"
#include "jobs/run/progress_channel.h"
#include "jobs/run/thread_share.h"
#include "tools/size_limited_run.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int stopped_result = 255; // engine_main's result of a run the host stopped
volatile std::sig_atomic_t stop_signalled = 0;
int progress_fd = -1;

void OnStopSignal(int) {
    stop_signalled = 1;
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    // A second Ctrl-C on the terminal ends the program at once, as terminals are used to.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, nullptr);
    // A driver that went away must not end the run before its file is complete.
    std::signal(SIGPIPE, SIG_IGN);
}

// The signal becomes the engine's own stop between two packets; the engine clears its flag when a run
// begins, so a signal that came during the set-up is honoured at the first packet.
void StopPump(void*) {
    if (stop_signalled) request_engine_stop();
}

void WriteChannel(const std::string& line) {
    if (progress_fd < 0) return;
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = write(progress_fd, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            progress_fd = -1; // nobody reads any more; the run goes on regardless
            return;
        }
        written += size_t(n);
    }
}

void PrintReport(const ProgressRecord* record, void* context) {
    const bool terminal = context != nullptr;
    std::fprintf(stderr, "%s%s", record->report_line, terminal ? "\r" : "\n");
    std::fflush(stderr);
}

void SendReport(const ProgressRecord* record, void*) {
    WriteChannel(ProgressChannelLine(record->time_seconds, record->size_kb));
}

// The descriptor QUILLON_PROGRESS_FD names, when it is a number above the standard streams that is open.
int ProgressFdFromEnvironment() {
    const char* text = std::getenv(progress_fd_variable);
    if (!text || !*text) return -1;
    char* end = nullptr;
    const long fd = std::strtol(text, &end, 10);
    if (*end != '\0' || fd <= STDERR_FILENO || fd > 1 << 20) return -1;
    return write(int(fd), "", 0) == 0 ? int(fd) : -1;
}

void SendSizeRunReport(double time_seconds, int64_t size_kb) {
    WriteChannel(ProgressChannelLine(time_seconds, size_kb));
}

void PrintSizeRunReport(double time_seconds, int64_t size_kb) {
    std::fprintf(stderr, "size-limited run: time=%.1f size=%lldkB\n", time_seconds,
                 static_cast<long long>(size_kb));
}

bool StopAsked() {
    return stop_signalled != 0;
}

} // namespace

// libx265 keeps a few of its process-wide tables until exit; the leak checker of a sanitised build must not
// fail a run for them.
extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libx265.so\n";
}

int main(int argc, char** argv) {
    static int terminal_marker = 0;
    CatchStopSignals();
    set_message_pump(StopPump, nullptr);
    set_default_thread_count(ThreadShareFromEnvironment());
    progress_fd = ProgressFdFromEnvironment();
    if (progress_fd >= 0)
        set_progress_hook(SendReport, nullptr);
    else
        set_progress_hook(PrintReport, isatty(STDERR_FILENO) ? &terminal_marker : nullptr);
    std::vector<std::string> arguments(argv, argv + argc);
    // A driver's arguments that are not UTF-8 (file names are bytes) came as text; the run takes the bytes.
    if (!ArgumentsFromText(arguments, std::getenv(byte_arguments_variable))) {
        std::fprintf(stderr, "Conversion failed: %s names no arguments this program can read\n",
                     byte_arguments_variable);
        WriteChannel(FailureChannelLine(failure_stage_word(FailureStage::conversion), 0));
        WriteChannel(EndChannelLine(1));
        return 1;
    }
    const int64_t limit_bytes = TakeSizeLimit(arguments);
    int result = 0;
    if (limit_bytes < 0) {
        std::fprintf(stderr, "Conversion failed: -sizelimit takes a number of bytes above 0\n");
        result = 1;
    } else if (limit_bytes > 0) {
        // The warning is the last engine run's: the pass that wrote the file.
        result = RunWithinSize(arguments, limit_bytes, progress_fd >= 0 ? SendSizeRunReport : PrintSizeRunReport,
                               StopAsked);
    } else {
        std::vector<const char*> engine_argv;
        for (const std::string& argument : arguments)
            engine_argv.push_back(argument.c_str());
        engine_argv.push_back(nullptr);
        result = engine_main(int(arguments.size()), engine_argv.data());
    }
    // Every failure tells its stage, also one the size-limited run met around the engine's runs.
    if (result != 0 && result != stopped_result) {
        const RunFailure failure = last_run_failure().stage != FailureStage::none
                                       ? last_run_failure()
                                       : RunFailure{FailureStage::conversion, 0};
        WriteChannel(FailureChannelLine(failure_stage_word(failure.stage), failure.code));
    }
    WriteChannel(EndChannelLine(result, result == 0 ? last_run_warning() : std::string()));
    return result;
}
