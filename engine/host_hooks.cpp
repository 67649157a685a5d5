/*
 * Stores a host's progress callback, message pump and their contexts, a default thread count and a
 * stop request in host_hooks, and reads the process's user CPU time in microseconds.
 */
#include "engine/engine_state.h"

#include <sys/resource.h>

void set_progress_hook(ProgressCallback callback, void* context)
{
    host_hooks.progress_callback = callback;
    host_hooks.progress_context = context;
}

void set_message_pump(MessagePump pump, void* context)
{
    host_hooks.message_pump = pump;
    host_hooks.pump_context = context;
}

void set_default_thread_count(int count)
{
    // Zero or a negative count is stored as 0.
    host_hooks.default_threads = count > 0 ? count : 0;
}

void request_engine_stop() { host_hooks.stop_flag = 1; }

void pump_host_messages()
{
    if (host_hooks.message_pump) host_hooks.message_pump(host_hooks.pump_context);
}

int64_t process_user_time()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_utime.tv_sec) * 1000000 + usage.ru_utime.tv_usec;
}
