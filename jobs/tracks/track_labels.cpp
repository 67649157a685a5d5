/*
 * Builds the texts people see for tracks: numbered labels, sidecar file labels, and a one-line
 * summary of a task's choice. TrackNumber counts only tracks of the same kind. TrackChoiceSummary
 * reads the choice through EffectiveTrackChoice, and gives nothing when the task offers nothing to
 * choose.
 */
#include "jobs/tracks/track_labels.h"

#include "jobs/arguments/task_arguments.h"

#include <algorithm>

namespace {

std::string FileNameOf(const std::string& path) {
    // Only '/' is looked for; a path without one is returned whole.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A track in the summary: its language, else its place ("track 2").
std::string ShortName(const std::vector<SourceTrack>& tracks, int stream) {
    const SourceTrack* track = TrackOfStream(tracks, stream);
    if (!track) return {};
    if (!track->language.empty()) return track->language;
    // Used for a track without a language; the second sound track gives "track 2".
    return "track " + std::to_string(TrackNumber(tracks, stream));
}

bool HasChoice(const TaskRecord& task) {
    const auto sounds = std::count_if(task.tracks.begin(), task.tracks.end(),
                                      [](const SourceTrack& t) { return t.kind == track_sound; });
    const bool subtitles = std::any_of(task.tracks.begin(), task.tracks.end(),
                                       [](const SourceTrack& t) { return t.kind == track_subtitle; });
    // A single sound track with no subtitle track, no sidecar and no chosen file offers no choice,
    // so the summary is empty.
    return sounds > 1 || subtitles || !task.sidecar_subtitles.empty() || !task.track_choice.subtitle_file.empty();
}

} // namespace

int TrackNumber(const std::vector<SourceTrack>& tracks, int stream) {
    const SourceTrack* track = TrackOfStream(tracks, stream);
    if (!track) return 0;
    int number = 0;
    for (const SourceTrack& each : tracks) {
        if (each.kind == track->kind) ++number;
        // Comparing addresses stops the count exactly at the track that TrackOfStream found;
        // subtitles before it do not raise a sound track's number.
        if (&each == track) return number;
    }
    return 0;
}

std::string TrackLabel(const SourceTrack& track, int number) {
    return std::to_string(number) + ": " + TrackDescription(track);
}

std::string SidecarLabel(const SidecarSubtitle& sidecar) {
    const std::string name = FileNameOf(sidecar.path);
    return sidecar.language.empty() ? name : name + " (" + sidecar.language + ")";
}

std::string TrackChoiceSummary(const TaskRecord& task) {
    if (!HasChoice(task)) return {};
    const TrackChoice choice = EffectiveTrackChoice(task);
    std::string sound = ShortName(task.tracks, choice.sound_stream);
    const std::string second = ShortName(task.tracks, choice.second_sound_stream);
    // An empty first name leaves the second name standing alone, without " + ".
    if (!second.empty()) sound += (sound.empty() ? "" : " + ") + second;

    std::string subtitles;
    if (choice.subtitle_stream >= 0)
        subtitles = ShortName(task.tracks, choice.subtitle_stream);
    else if (!choice.subtitle_file.empty())
        subtitles = FileNameOf(choice.subtitle_file);
    std::string summary = sound;
    if (!subtitles.empty()) {
        // For example, "eng · subtitles ger, burned in".
        if (!summary.empty()) summary += " \u00b7 ";
        summary += "subtitles " + subtitles + (choice.burn ? ", burned in" : ", kept");
    } else {
        // The summary still says there are no subtitles, for example "eng · no subtitles".
        summary += summary.empty() ? "no subtitles" : " \u00b7 no subtitles";
    }
    return summary;
}
