#include "jobs/reports/failure_reasons.h"

#include "engine/engine.h"
#include "jobs/run/child_outcome.h"

extern "C" {
#include <libavutil/error.h>
}

#include <array>
#include <cerrno>
#include <string_view>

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
constexpr const char* repeated_mark = "Failed the same way twice: ";

constexpr int any_code = 1; // no AVERROR value is positive

// One row: a stage with an error code (any_code: every code of the stage) gives a sentence. The first match
// wins, so a stage's particular codes come before its catch-all.
struct ReasonRow {
    std::string_view stage;
    int code;
    const char* sentence;
};

const std::array<ReasonRow, 14> reason_table = {{
    {"source-open", AVERROR(ENOENT), source_gone},
    {"source-open", AVERROR(EACCES), source_refused},
    {"source-open", AVERROR(EPERM), source_refused},
    {"source-open", AVERROR(EIO), ends_early},
    {"source-open", any_code, not_readable}, // AVERROR_INVALIDDATA, unknown format, no stream information
    {"source-read", any_code, ends_early},   // a read error, or data that stops before the announced end
    {"source-streams", any_code, nothing_to_convert},
    {"output-open", AVERROR(ENOSPC), no_space},
    {"output-open", AVERROR(EDQUOT), no_space},
    {"output-open", any_code, not_writable}, // EACCES, EROFS, ENOENT, EPERM, ...
    {"output-write", AVERROR(ENOSPC), no_space},
    {"output-write", AVERROR(EDQUOT), no_space},
    {"output-write", AVERROR(EROFS), not_writable},
    {"output-write", any_code, output_failed},
}};

} // namespace

std::string PlainFailureReason(const FailureFacts& facts) {
    if (facts.crash_signal != 0)
        return converter_crashed + std::string(" (signal ") + std::to_string(facts.crash_signal) + ")";
    for (const ReasonRow& row : reason_table)
        if (row.stage == facts.stage && (row.code == any_code || row.code == facts.code)) return row.sentence;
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
        const size_t start = outcome.reason.find("The subtitle file ");
        if (start != std::string::npos)
            return outcome.reason.substr(start, outcome.reason.find('\n', start) - start);
        return "The subtitle file cannot be read";
    }
    const std::string plain = PlainFailureReason(facts);
    if (!plain.empty()) return plain;
    return outcome.reason.empty() ? "Nothing was written to the output" : outcome.reason;
}

std::string RepeatedFailureReason(const std::string& previous, const std::string& reason) {
    const std::string_view earlier =
        std::string_view(previous).starts_with(repeated_mark)
            ? std::string_view(previous).substr(std::string_view(repeated_mark).size())
            : std::string_view(previous);
    if (reason.empty() || earlier != reason) return reason;
    return repeated_mark + reason;
}
