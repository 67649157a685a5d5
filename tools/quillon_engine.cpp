// The engine's command-line front end: drives one engine run by hand with the same vector a host builds. Its
// progress reports go to standard error, one line each (rewritten in place on a terminal); the video-edit
// control reads them from its child.
#include "engine/engine.h"

#include <unistd.h>

#include <cstdio>

namespace {

void PrintReport(const ProgressRecord* record, void* context) {
    const bool terminal = context != nullptr;
    std::fprintf(stderr, "%s%s", record->report_line, terminal ? "\r" : "\n");
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    static int terminal_marker = 0;
    set_progress_hook(PrintReport, isatty(STDERR_FILENO) ? &terminal_marker : nullptr);
    return engine_main(argc, argv);
}
