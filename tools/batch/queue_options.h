// The options of quillon-batch that shape a queue left to run on its own: --retry, --existing, --name, --watch.
#pragma once

#include "jobs/output/output_rules.h"

#include <string>
#include <vector>

struct QueueOptions {
    int retries = 0; // --retry N: a failed file is tried up to N more times
    OutputRules rules;
    std::vector<std::string> watch_folders; // --watch DIR, each: converted as videos arrive, until Ctrl-C
};

// true for an option this file takes (each takes a value).
bool IsQueueOption(const std::string& argument);

// Takes `value` of `argument` into `options`; false with the reason in `error` when it is not usable.
bool TakeQueueOption(const std::string& argument, const std::string& value, QueueOptions& options,
                     std::string& error);

// The lines of the usage text about them.
std::string QueueOptionsUsage();
