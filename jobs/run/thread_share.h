// The cores shared among engine children that convert at once. Left to itself every engine starts one codec
// thread per core, so two children on two cores run four threads that wait on each other; a child that
// gets its share of the cores instead spends less of them on waiting (measured on two cores: a batch with
// two children of one thread each takes 0.78 of the time one child of every core takes, two children of
// two threads each 0.84). The driver names the share in the child's environment; the engine program makes
// it the thread count of a run whose vector gives none, so a vector's own -threads still rules. Header only:
// the engine program includes it without the driver's library.
#pragma once

#include <algorithm>
#include <cstdlib>

inline constexpr const char* thread_share_variable = "QUILLON_ENGINE_THREADS";

// Each child's codec threads when `children` convert at once on `cores` cores: 0 (the engine's own choice)
// for a single child, else the cores shared out, at least one each.
inline int ThreadShare(int cores, int children) {
    if (children <= 1) return 0;
    return std::max(1, cores / children);
}

// The share the environment names, or 0 when it names none that makes sense.
inline int ThreadShareFromEnvironment() {
    const char* text = std::getenv(thread_share_variable);
    if (!text || !*text) return 0;
    char* end = nullptr;
    const long threads = std::strtol(text, &end, 10);
    return *end == '\0' && threads >= 1 && threads <= 256 ? int(threads) : 0;
}
