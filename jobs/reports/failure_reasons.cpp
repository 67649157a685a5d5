/*
 * Turns how a failed engine run ended into one sentence for the person. TaskFailureReason collects
 * the outcome's stage, code and crash signal together with the task's picture and sound flags. It
 * takes a subtitle-file failure from the engine's own text, asks PlainFailureReason for everything
 * else, and otherwise falls back to the engine's reason. PlainFailureReason scans reason_table in
 * order. UnopenedSourceReason asks the file system about a source that never opened, and
 * RepeatedFailureReason marks a reason that equals the previous one.
 */
#include "jobs/reports/failure_reasons.h"

#include "engine/engine.h"
#include "jobs/run/child_outcome.h"

extern "C" {
#include <libavutil/error.h>
}

#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace {

constexpr const char* not_readable = "Not a video file Quillon can read";
constexpr const char* ends_early = "The file ends early (damaged or still downloading)";
constexpr const char* no_space = "No space left in the output folder";
constexpr const char* not_writable = "The output folder cannot be written";
constexpr const char* nothing_to_convert = "The source has no picture and no sound";
constexpr const char* converter_crashed = "The converter stopped unexpectedly";
constexpr const char* source_gone = "The source file is no longer there";
constexpr const char* source_refused = "The source file cannot be read (no permission)";
constexpr const char* output_failed = "The output file could not be written";
constexpr const char* codec_unknown = "The source uses a format Quillon cannot decode";
constexpr const char* nothing_decoded = "Nothing in the source could be decoded (damaged?)";
constexpr const char* sound_undecodable = "The source's sound could not be decoded";
constexpr const char* picture_undecodable = "The source's picture could not be decoded";
constexpr const char* trim_after_end = "The trim starts after the end of the source";
constexpr const char* out_of_memory = "The computer ran out of memory";
constexpr const char* settings_refused = "The converter could not convert this source with these settings";
constexpr const char* repeated_mark = "Failed the same way twice: ";

// Works as a wildcard in the table scan of PlainFailureReason, since it cannot equal a real error
// code.
constexpr int any_code = 1; // no AVERROR value is positive

// One row: a stage with an error code (any_code: every code of the stage) gives a sentence. The first match
// wins, so a stage's particular codes come before its catch-all.
struct ReasonRow {
    std::string_view stage;
    int code;
    const char* sentence;
};

// Example: stage "output-write" with AVERROR(EROFS) passes the ENOSPC and EDQUOT rows and matches
// the EROFS row, giving not_writable; with AVERROR(EIO) it reaches the catch-all and gives
// output_failed.
const std::array<ReasonRow, 21> reason_table = {{
    {"source-open", AVERROR(ENOENT), source_gone},
    {"source-open", AVERROR(EACCES), source_refused},
    {"source-open", AVERROR(EPERM), source_refused},
    {"source-open", AVERROR(EIO), ends_early},
    {"source-open", any_code, not_readable}, // AVERROR_INVALIDDATA, unknown format, no stream information
    {"source-read", any_code, ends_early},   // a read error, or data that stops before the announced end
    {"source-streams", any_code, nothing_to_convert},
    {"source-codec", any_code, codec_unknown},
    {"source-decode", any_code, nothing_decoded},
    {"sound-decode", any_code, sound_undecodable},
    {"picture-decode", any_code, picture_undecodable},
    {"output-open", AVERROR(ENOSPC), no_space},
    {"output-open", AVERROR(EDQUOT), no_space},
    {"output-open", any_code, not_writable}, // EACCES, EROFS, ENOENT, EPERM, ...
    {"output-write", AVERROR(ENOSPC), no_space},
    {"output-write", AVERROR(EDQUOT), no_space},
    {"output-write", AVERROR(EROFS), not_writable},
    {"output-write", any_code, output_failed},
    {"trim-start", any_code, trim_after_end},
    {"conversion", AVERROR(ENOMEM), out_of_memory},
    {"conversion", any_code, settings_refused}, // the vector, the settings, or the converter itself
}};

} // namespace

std::string PlainFailureReason(const FailureFacts& facts) {
    // A crash signal outranks any stage. Example: signal 11 gives "The converter stopped
    // unexpectedly (signal 11)".
    if (facts.crash_signal != 0)
        return converter_crashed + std::string(" (signal ") + std::to_string(facts.crash_signal) + ")";
    for (const ReasonRow& row : reason_table)
        if (row.stage == facts.stage && (row.code == any_code || row.code == facts.code)) return row.sentence;
    // Only reached for a stage no row names. A source with neither picture nor sound still gets a
    // sentence, and otherwise "" means no plain sentence applies.
    if (!facts.source_has_picture && !facts.source_has_sound) return nothing_to_convert;
    return {};
}

std::string TaskFailureReason(const ChildOutcome& outcome, const TaskRecord& task) {
    FailureFacts facts;
    facts.stage = outcome.failure_stage;
    facts.code = outcome.failure_code;
    facts.crash_signal = outcome.crash_signal;
    facts.source_has_picture = task.has_video != 0;
    facts.source_has_sound = task.has_audio != 0;
    // The subtitle file the person chose cannot be read, not the video: the engine's sentence names the file.
    if (facts.stage == failure_stage_word(FailureStage::subtitle_file)) {
        // The engine's sentence is cut from "The subtitle file " to the next newline, or to the
        // end of the text when there is none.
        const size_t start = outcome.reason.find("The subtitle file ");
        if (start != std::string::npos)
            return outcome.reason.substr(start, outcome.reason.find('\n', start) - start);
        return "The subtitle file cannot be read";
    }
    const std::string plain = PlainFailureReason(facts);
    if (!plain.empty()) return plain;
    // An empty engine reason with no plain sentence still yields a reason, so the task never fails
    // with an empty text.
    return outcome.reason.empty() ? "Nothing was written to the output" : outcome.reason;
}

std::string UnopenedSourceReason(const std::string& path) {
    std::error_code error;
    // A path whose existence cannot be checked also counts as gone.
    if (!std::filesystem::exists(std::filesystem::path(path), error)) return source_gone;
    // errno is read straight after access, before any other call can change it. A file that exists
    // and is readable, or one refused for another reason, gets not_readable.
    if (access(path.c_str(), R_OK) != 0 && (errno == EACCES || errno == EPERM)) return source_refused;
    return not_readable;
}

std::string RepeatedFailureReason(const std::string& previous, const std::string& reason) {
    // Strips an earlier mark, so the mark never stacks. Example: previous "Failed the same way
    // twice: X" with reason X gives the marked text once.
    const std::string_view earlier =
        std::string_view(previous).starts_with(repeated_mark)
            ? std::string_view(previous).substr(std::string_view(repeated_mark).size())
            : std::string_view(previous);
    // An empty reason is returned unmarked, even when the previous one was empty too.
    if (reason.empty() || earlier != reason) return reason;
    return repeated_mark + reason;
}
