#include "jobs/arguments/task_arguments.h"
#include "jobs/arguments/engine_path.h"

void FillOutputFields(const OutputSettings& o, ConversionSettings& s) {
    s.width = o.width;
    s.height = o.height;
    s.frame_rate = o.frame_rate;
    s.video_bitrate = o.video_bitrate;
    s.vcodec = o.vcodec;
    s.aspect = o.aspect;
    s.format = o.format;
    s.target = o.target;
    s.author = o.author;
    s.album = o.album;
    s.comment = o.comment;
    s.year = o.year;
    s.track = o.track;
    s.bitexact = o.bitexact;
    s.level = o.level;
    s.coder = o.coder;
    s.bitrate_tolerance = o.bitrate_tolerance;
    s.buffer_size = o.buffer_size;
    s.max_rate = o.max_rate;
    s.gop_size = o.gop_size;
    s.video_disabled = o.video_disabled;
    s.audio_bitrate = o.audio_bitrate;
    s.channels = o.channels;
    s.volume = o.volume;
    s.sample_rate = o.sample_rate;
    s.acodec = o.acodec;
    s.video_profile = o.video_profile;
    s.quality = o.quality;
    s.size_limit_mb = o.size_limit_mb;
    s.encoder_speed = o.encoder_speed;
    s.max_width = o.max_width;
    s.max_height = o.max_height;
    s.max_frame_rate = o.max_frame_rate;
}

namespace {

std::string StreamReference(int file, int stream) {
    return std::to_string(file) + ":" + std::to_string(stream);
}

void AddPair(std::vector<std::string>& arguments, const char* name, const std::string& value) {
    arguments.emplace_back(name);
    arguments.push_back(value);
}

// The language a kept subtitle track is labelled with: its own, or the subtitle file's.
std::string KeptLanguage(const TaskRecord& task, const TrackChoice& choice) {
    if (const SourceTrack* track = TrackOfStream(task.tracks, choice.subtitle_stream))
        return ThreeLetterLanguage(track->language);
    for (const SidecarSubtitle& sidecar : task.sidecar_subtitles)
        if (sidecar.path == choice.subtitle_file) return ThreeLetterLanguage(sidecar.language);
    return {};
}

} // namespace

TrackChoice EffectiveTrackChoice(const TaskRecord& task) {
    const TrackChoice choice = task.track_choice.made_by_person
                                   ? task.track_choice
                                   : DefaultTrackChoice(task.tracks, task.sidecar_subtitles, task.settings);
    return FittedTrackChoice(choice, task.tracks, task.settings);
}

void FillTrackFields(const TaskRecord& task, bool from_intermediate, ConversionSettings& s) {
    s.subtitle_input.clear();
    s.track_arguments.clear();
    s.after_output_arguments.clear();
    if (from_intermediate) return;
    TrackChoice choice = EffectiveTrackChoice(task);
    const bool has_subtitles = choice.subtitle_stream >= 0 || !choice.subtitle_file.empty();
    if (choice.sound_stream < 0 && !has_subtitles) return;
    const bool video = task.has_video && task.video_stream >= 0 && task.settings.video_disabled <= 0;
    // Subtitles are drawn into the picture or kept beside it; without a picture there is nothing to burn.
    if (choice.burn && !video) choice = TrackChoice{choice.made_by_person, choice.sound_stream,
                                                    choice.second_sound_stream, -1, {}, false};

    std::string subtitles;
    if (choice.subtitle_stream >= 0) {
        subtitles = StreamReference(0, choice.subtitle_stream);
    } else if (!choice.subtitle_file.empty()) {
        s.subtitle_input = EnginePath(choice.subtitle_file);
        subtitles = StreamReference(1, 0);
    }
    std::vector<std::string>& a = s.track_arguments;
    // The engine takes either no maps or one per output stream, in the order it makes them: the picture,
    // the sound, the kept subtitles, then the second sound track after the output file. A task whose sound
    // was never probed (a queue kept before tracks were) leaves the streams to the engine's own choice.
    const bool maps = choice.sound_stream >= 0 || !task.has_audio;
    if (maps && video) AddPair(a, "-map", StreamReference(0, task.video_stream));
    if (maps && choice.sound_stream >= 0) AddPair(a, "-map", StreamReference(0, choice.sound_stream));
    if (!subtitles.empty() && !choice.burn) {
        if (maps) AddPair(a, "-map", subtitles);
        AddPair(a, "-scodec", "mov_text");
        if (const std::string language = KeptLanguage(task, choice); !language.empty())
            AddPair(a, "-slang", language);
    } else {
        a.emplace_back("-sn");
        if (!subtitles.empty()) AddPair(a, "-burn_subtitles", subtitles);
    }
    if (maps && choice.second_sound_stream >= 0) {
        std::vector<std::string>& after = s.after_output_arguments;
        AddPair(after, "-map", StreamReference(0, choice.second_sound_stream));
        if (!task.settings.acodec.empty()) AddPair(after, "-acodec", task.settings.acodec);
        after.emplace_back("-newaudio");
    }
}
