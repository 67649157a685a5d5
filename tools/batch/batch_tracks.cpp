/*
 * Applies quillon-batch's track options in two places. --audio-lang and a --subtitles word that is
 * one of the four rules go into the shared output settings. A --subtitles value that is no rule is
 * taken as a subtitle file path, and it and --burn are written into one task's own track choice.
 * That choice is built on top of the one EffectiveTrackChoice gives the task.
 */
#include "tools/batch/batch_tracks.h"

#include "jobs/arguments/task_arguments.h"

#include <filesystem>

namespace {

bool IsRule(const std::string& word) {
    return word == "none" || word == "forced" || word == "lang" || word == "first";
}

} // namespace

void ApplyBatchTrackPreferences(const BatchOptions& options, OutputSettings& settings) {
    if (options.audio_languages) settings.track_languages = *options.audio_languages;
    if (options.subtitles && IsRule(*options.subtitles)) settings.subtitle_rule = *options.subtitles;
}

void ApplyBatchTrackChoice(const BatchOptions& options, TaskRecord& task) {
    const bool file = options.subtitles && !IsRule(*options.subtitles);
    if (!file && !options.burn) return;
    // Starts from the choice the task would have anyway, so only the subtitle file and burning are
    // changed.
    TrackChoice choice = EffectiveTrackChoice(task);
    if (file) {
        choice.subtitle_stream = -1;
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(*options.subtitles, error);
        // If the path cannot be made absolute, it is kept as given.
        choice.subtitle_file = error ? *options.subtitles : absolute.string();
    }
    if (options.burn) choice.burn = true;
    choice.made_by_person = true;
    task.track_choice = choice;
}
