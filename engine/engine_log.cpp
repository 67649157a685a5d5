/*
 * Writes engine messages to standard error. default_log_sink drops messages above engine.log_level
 * and prefixes the first piece of a line with its context's item name and address, keeping track
 * of line starts across calls; note_failure prints one failure line and keeps only the first in
 * engine.failure_reason.
 */
#include "engine/engine_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
// 1 while the next message starts a new line; the prefix of a context is printed only there.
int at_line_start = 1;
} // namespace

void default_log_sink(void* context, int level, const char* format, va_list arguments)
{
    if (level > engine.log_level) return;
    if (at_line_start && context) {
        // The context's first member must be its AVClass pointer.
        const AVClass* avc = *static_cast<const AVClass**>(context);
        if (avc && avc->item_name) std::fprintf(stderr, "[%s @ %p]", avc->item_name(context), context);
    }
    // A newline anywhere in the format, not only at its end, counts as ending the line.
    at_line_start = std::strchr(format, '\n') != nullptr;
    std::vfprintf(stderr, format, arguments);
}

void engine_log(void* context, int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    default_log_sink(context, level, format, arguments);
    va_end(arguments);
}

void note_failure(const char* format, ...)
{
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "%s\n", line);
    if (engine.failure_reason.empty()) engine.failure_reason = line;
}
