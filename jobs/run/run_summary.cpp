/*
 * Turns a finished run's counts into its closing message and that message's kind, lists every
 * failed task with its reason, and pads a short message so it shows centred. FinalMessageOf tries
 * its cases in order: any stop, asked or counted, comes first; then a run where every task
 * finished or was skipped with at least one skipped; then one where all finished; anything else is
 * reported as an Error with its failure count.
 */
#include "jobs/run/run_summary.h"

namespace {

std::string Files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

} // namespace

FinalMessage FinalMessageOf(const RunSummary& summary) {
    // A task can also end as stopped without a Stop (the engine's own terminal key); it is no failure.
    if (summary.stop_requested || summary.stopped > 0) {
        std::string text = "Conversion stopped , " + std::to_string(summary.finished) + " of " +
                           Files(summary.task_count) + " finished";
        if (summary.failed > 0) text += " , " + std::to_string(summary.failed) + " failed";
        return {text + " .", "Information"};
    }
    // A skipped task's file was already there, as the user's rule wanted: no failure.
    if (summary.skipped > 0 && summary.finished + summary.skipped == summary.task_count)
        return {"Conversion finished , " + std::to_string(summary.skipped) + " of " +
                    Files(summary.task_count) + " skipped (already there) .",
                "Information"};
    if (summary.finished == summary.task_count) return {"Conversion finished successfully .", "Information"};
    return {"Conversion finished , " + std::to_string(summary.failed) + " of " + Files(summary.task_count) +
                " failed .",
            "Error"};
}

std::string FailureDetailsOf(const RunSummary& summary) {
    std::string details;
    for (const FailedTask& failure : summary.failures) {
        if (!details.empty()) details += "\n\n";
        // Failures are parted by a blank line, and an empty reason still gets words.
        details +=
            failure.file_name + ":\n" + (failure.reason.empty() ? "no reason was given" : failure.reason);
    }
    return details;
}

std::string CenterMessageText(const std::string& text) {
    const int length = int(text.size());
    if (length >= 100) return text;
    // Half the room left before 100 goes in front, then the line is padded to 99: a 40-character
    // text gets 30 spaces, itself, then 29 spaces.
    std::string result(size_t((100 - length) / 2), ' ');
    result += text;
    result.resize(99, ' ');
    return result;
}
