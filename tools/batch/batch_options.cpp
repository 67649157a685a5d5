/*
 * Turns quillon-batch's command line into BatchOptions. ParseBatchArguments reads the arguments
 * once, left to right. Queue options go to TakeQueueOption, and the last --from and --to seen are
 * kept, so each file takes the trim range in force where it stands. Each value is checked as it is
 * read (ParseJobs for --jobs, Seconds for the times), and the first mistake stops the parse with
 * its reason in `error`. After the loop it needs files or watched folders unless only help or the
 * profile list was asked for, and it refuses --retry together with --watch.
 */
#include "tools/batch/batch_options.h"

#include "jobs/settings/simultaneous_setting.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Seconds as a plain non-negative decimal number; nothing for any other text.
std::optional<double> Seconds(const std::string& text) {
    // Without this check "" would pass: strtod reads nothing, `end` stays at the start, which is
    // also the end of an empty string, and 0 would be returned.
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod only sets errno on a range error, so it is cleared first; a leftover value would
    // reject a good number.
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    // `end` short of the end rejects trailing text ("1.5s" stops at 's'), errno catches overflow
    // ("1e999"), isfinite rejects "inf" and "nan", which strtod accepts. Leading blanks pass,
    // because strtod skips them.
    if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<int> ParseJobs(const std::string& text) {
    // 0 stands for auto, which is why 0 itself is refused as a count below.
    if (text == "auto") return 0;
    // Only digits, at most three, so stoi can neither throw nor overflow; "+2", "-1" and " 2" are
    // refused, while "007" passes as 7.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < 1 || value > max_simultaneous_conversions) return std::nullopt;
    return value;
}

// The queue options' own usage text is spliced into the middle, so their help stays with the queue
// parser.
std::string BatchUsage() {
    return std::string("usage: quillon-batch --list-profiles\n"
           "       quillon-batch [--profile INDEX|NAME] [--output DIR] [--set LIST=TEXT]... [--jobs N|auto]\n"
           "                     [--retry N] [--existing number|skip|overwrite] [--name PATTERN]\n"
           "                     [--watch FOLDER]... [--from SECONDS] [--to SECONDS] FILE|FOLDER...\n"
           "\n"
           "Converts each FILE with the chosen profile into DIR (default: the output folder the window\n"
           "remembers). --from and --to set the trim range of the files after them on the line. With\n"
           "--profile 0 (the default, \"Customize Zune Setting\") the setting boxes start at their defaults "
           "and\n"
           "--set picks an item by its text; LIST is one of vcodec, vsize, framerate, vbitrate, aspect, "
           "acodec,\n"
           "achannel, abitrate, asample, avolume, vspeed. --jobs converts N files at once (auto: as many as suit this\n"
           "machine; default: the window's \"Simultaneous conversions\" setting).\n") +
           QueueOptionsUsage() +
           "Ctrl-C stops every file being converted at the point it reached, a second Ctrl-C at\n"
           "once. Exit code: 0 every file converted, 1 any failed, 130 stopped.\n"
           "Tracks: --audio-lang LIST takes the sound track of the first language of LIST (\"de,en\") that\n"
           "the file has; --subtitles none|forced|lang|first chooses subtitles by that rule, --subtitles FILE\n"
           "takes a subtitle file; --burn draws the chosen subtitles into the picture.\n";
}

std::optional<BatchOptions> ParseBatchArguments(const std::vector<std::string>& arguments,
                                                std::string& error) {
    BatchOptions options;
    // The trim range in force. Each one is replaced by the next --from or --to and never reset, so
    // it carries over to every later file.
    std::optional<double> from, to;
    // Set by "--"; after it, even words starting with '-' are file names.
    bool only_files = false;

    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A file is anything after "--", an empty word, a word not starting with '-', or the lone
        // "-".
        if (only_files || argument.empty() || argument[0] != '-' || argument == "-") {
            // Checked once per file, with the range in force: "--from 5 --to 3 a.avi" fails and
            // names a.avi. A lone --from or --to is accepted, and a bad range with no file after
            // it is never checked.
            if (from && to && *to <= *from) {
                error = "--to must lie after --from for " + argument;
                return std::nullopt;
            }
            // The file keeps the range as it stands now; a later --from changes only the files
            // after it.
            options.files.push_back({argument, from, to});
            continue;
        }
        if (argument == "--") {
            only_files = true;
            continue;
        }
        if (argument == "--list-profiles") {
            options.list_profiles = true;
            continue;
        }
        if (argument == "--burn") {
            options.burn = true;
            continue;
        }
        if (argument == "--help" || argument == "-h") {
            options.help = true;
            continue;
        }
        if (IsQueueOption(argument)) {
            if (i + 1 >= arguments.size()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            // TakeQueueOption checks the value and writes the error itself; here only its presence
            // is checked.
            if (!TakeQueueOption(argument, arguments[i + 1], options.queue, error)) return std::nullopt;
            // Skips the value just taken, so it is not read as a file.
            ++i;
            continue;
        }
        // Every other option starting with '-' that is not in this list is an error, not a file.
        const bool takes_value = argument == "--profile" || argument == "--output" || argument == "--set" ||
                                 argument == "--from" || argument == "--to" || argument == "--jobs" ||
                                 argument == "--audio-lang" || argument == "--subtitles";
        if (!takes_value) {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        if (i + 1 >= arguments.size()) {
            error = argument + " needs a value";
            return std::nullopt;
        }
        // The value is consumed here, so a value starting with '-' (such as "--set" text) is not
        // read as an option.
        const std::string& value = arguments[++i];
        if (argument == "--audio-lang" || argument == "--subtitles") {
            if (value.empty()) {
                error = argument + " needs a value";
                return std::nullopt;
            }
            (argument == "--audio-lang" ? options.audio_languages : options.subtitles) = value;
        } else if (argument == "--profile") {
            // Not checked here: an index or a name is kept as written.
            options.profile = value;
        } else if (argument == "--output") {
            if (value.empty()) {
                error = "--output needs a folder";
                return std::nullopt;
            }
            options.output_folder = value;
        } else if (argument == "--jobs") {
            options.jobs = ParseJobs(value);
            if (!options.jobs) {
                error = "--jobs needs auto or a number from 1 to " +
                        std::to_string(max_simultaneous_conversions) + ", not " + value;
                return std::nullopt;
            }
        } else if (argument == "--set") {
            // The first '=' splits, so "vsize=a=b" gives the list "vsize" and the text "a=b". An
            // empty text ("vcodec=") passes; an empty list name does not.
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) {
                error = "--set needs LIST=TEXT, not " + value;
                return std::nullopt;
            }
            options.sets.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else {
            // Only --from and --to reach this branch.
            const std::optional<double> seconds = Seconds(value);
            if (!seconds) {
                error = argument + " needs a number of seconds, not " + value;
                return std::nullopt;
            }
            (argument == "--from" ? from : to) = seconds;
        }
    }

    // Help and the profile list need no files, so they return before the file check.
    if (options.help || options.list_profiles) return options;
    // Watched folders alone are enough; the files then come from them.
    if (options.files.empty() && options.queue.watch_folders.empty()) {
        error = "no file to convert";
        return std::nullopt;
    }
    if (!options.queue.watch_folders.empty() && options.queue.retries > 0) {
        error = "--retry does not go with --watch: a watched file that failed is tried again when a new "
                "version of it arrives";
        return std::nullopt;
    }
    return options;
}
