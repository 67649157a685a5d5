/*
 * Checks and stores the batch tool's four queue options, each of which takes a value.
 * IsQueueOption answers whether an argument is one of them. TakeQueueOption validates the value
 * and writes it into QueueOptions, and QueueOptionsUsage returns their help text. --retry,
 * --existing and --name overwrite their field, so the last one given counts, while each --watch
 * appends another folder. On a bad value TakeQueueOption fills error, returns false and leaves
 * options as they were.
 */
#include "tools/batch/queue_options.h"

namespace {

// Upper bound for --retry. Together with the two-digit length check below, it means std::stoi only
// ever sees one or two digits, so it neither throws nor overflows.
constexpr int most_retries = 20;

} // namespace

bool IsQueueOption(const std::string& argument) {
    return argument == "--retry" || argument == "--existing" || argument == "--name" || argument == "--watch";
}

bool TakeQueueOption(const std::string& argument, const std::string& value, QueueOptions& options,
                     std::string& error) {
    if (argument == "--retry") {
        // The tests short-circuit in order. "" fails as empty, "-1" and "7a" fail on a non-digit,
        // and "123" fails on length. Only then is the value parsed: "25" is refused as above
        // most_retries, while "05" passes as 5.
        if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(value) > most_retries) {
            error = "--retry needs a number from 0 to " + std::to_string(most_retries) + ", not " + value;
            return false;
        }
        options.retries = std::stoi(value);
        return true;
    }
    if (argument == "--existing") {
        // The returned rule is tested for emptiness and then dereferenced; any word other than the
        // three named in the message leaves it empty.
        const auto rule = ExistingFileRuleOf(value);
        if (!rule) {
            error = "--existing needs number, skip or overwrite, not " + value;
            return false;
        }
        options.rules.existing = *rule;
        return true;
    }
    if (argument == "--watch") {
        if (value.empty()) {
            error = "--watch needs a folder";
            return false;
        }
        // Appended, not replaced, so several --watch options collect several folders. An empty
        // value is refused, but a duplicate folder is kept.
        options.watch_folders.push_back(value);
        return true;
    }
    if (argument == "--name") {
        // An empty result means the pattern is usable; otherwise the reason is passed on, prefixed
        // with the option's name.
        const std::string problem = NamePatternProblem(value);
        if (!problem.empty()) {
            error = "--name: " + problem;
            return false;
        }
        options.rules.name_pattern = value;
        return true;
    }
    // Any argument that IsQueueOption rejects ends here, so a caller that skips that test still
    // gets an error.
    error = "unknown option " + argument;
    return false;
}

std::string QueueOptionsUsage() {
    return "--retry N tries a failed file up to N more times. --existing says what to do when an output file\n"
           "of the same name is there: number (the default: write beside it, _2, _3, ...), skip, or overwrite.\n"
           "--name PATTERN names the outputs from {name} (the source's name, the default), {profile} and {size}.\n"
           "A FILE that is a folder gives the videos inside it and its sub-folders, written into the same\n"
           "sub-folders under DIR.\n"
           "--watch FOLDER (may be given more than once) converts every video that arrives in FOLDER or under it,\n"
           "and the videos already there, once each has stopped growing, until Ctrl-C, which lets the files\n"
           "being converted complete. Files taken are remembered, so none is converted twice, also after a\n"
           "restart; a file replaced by another of the same name is new.\n";
}
