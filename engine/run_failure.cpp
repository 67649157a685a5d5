// The stage and error code of a failed run, kept for the host beside the engine's own lines: the lines are
// for a developer's eyes, the stage and code let a host say in plain words what went wrong.
#include "engine/engine_state.h"

#include <array>
#include <string_view>

namespace {

struct StageWord {
    FailureStage stage;
    const char* word;
};

constexpr std::array<StageWord, 12> stage_words = {{
    {FailureStage::source_open, "source-open"},
    {FailureStage::source_read, "source-read"},
    {FailureStage::source_streams, "source-streams"},
    {FailureStage::source_codec, "source-codec"},
    {FailureStage::source_decode, "source-decode"},
    {FailureStage::sound_decode, "sound-decode"},
    {FailureStage::picture_decode, "picture-decode"},
    {FailureStage::output_open, "output-open"},
    {FailureStage::output_write, "output-write"},
    {FailureStage::subtitle_file, "subtitle-file"},
    {FailureStage::trim_start, "trim-start"},
    {FailureStage::conversion, "conversion"},
}};

} // namespace

void note_failure_stage(FailureStage stage, int code)
{
    if (engine.failure.stage == FailureStage::none) engine.failure = {stage, code};
}

const RunFailure& last_run_failure()
{
    return engine.failure;
}

const char* failure_stage_word(FailureStage stage)
{
    for (const StageWord& entry : stage_words)
        if (entry.stage == stage) return entry.word;
    return "";
}

FailureStage failure_stage_of_word(const std::string& word)
{
    for (const StageWord& entry : stage_words)
        if (std::string_view(entry.word) == word) return entry.stage;
    return FailureStage::none;
}
