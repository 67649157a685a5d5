#include "jobs/task/task_list.h"

#include <cmath>
#include <cstdio>

TaskRecord NewTaskFromProbe(const std::string& path, const MediaInfo& info) {
    TaskRecord task;
    task.source_path = path;
    // A range counts from the source's first picture or sound (the engine's -ss, the preview and the range
    // slider all do), whatever time stamp the container starts at: the whole file is 0 to its length.
    task.begin_seconds = 0;
    task.end_seconds = double(info.duration);
    task.duration_seconds = double(info.duration);
    task.frame_rate = double(info.frame_rate);
    task.picture_width = info.shown_width;
    task.picture_height = info.shown_height;
    task.picture_light = info.light_text;
    task.has_video = info.has_video;
    task.has_audio = info.has_audio;
    task.tracks = info.tracks;
    task.video_stream = info.video_stream;
    task.sidecar_subtitles = FindSidecarSubtitles(path);

    const size_t slash = path.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    // A name without an extension (or with nothing before it) keeps the whole name as its title: an empty
    // title would make an output named ".mp4", a hidden file the user never finds.
    const bool has_extension = dot != std::string::npos && dot > name_start;
    task.title = path.substr(name_start, has_extension ? dot - name_start : std::string::npos);
    task.output_name = task.title;

    // Case-sensitive on purpose: .rm and .rmvb are flagged, .RM is not.
    task.needs_preconversion = dot != std::string::npos && path.find("rm", dot) != std::string::npos ? 1 : 0;
    return task;
}

// A rate read from a stream's time base rather than its frames (1000 for many files) is no frame rate.
double OneFrameSeconds(const TaskRecord& task) {
    constexpr double fallback_rate = 25;
    constexpr double lowest_rate = 1, highest_rate = 240;
    const bool plausible = task.frame_rate >= lowest_rate && task.frame_rate <= highest_rate;
    return 1.0 / (plausible ? task.frame_rate : fallback_rate);
}

int AppendTask(TaskArray& tasks, const TaskRecord& task) {
    tasks.push_back(task);
    return int(tasks.size()) - 1;
}

void RemoveTaskAt(TaskArray& tasks, int index) {
    if (index < 0 || index >= int(tasks.size())) return;
    tasks.erase(tasks.begin() + index);
}

void RemoveAllTasks(TaskArray& tasks) {
    tasks.clear();
}

void ResetProgress(TaskArray& tasks) {
    for (TaskRecord& task : tasks)
        ResetTaskProgress(task);
}

void ResetTaskProgress(TaskRecord& task) {
    task.previous_failure = task.status == task_failed ? task.failure_reason : std::string();
    task.status = task_not_converted;
    task.output_kb = 0;
    task.speed = 0;
    task.done_seconds = 0;
    task.preconversion_phase = 0;
    task.preconversion_finished = 0;
    task.preconversion_seconds = 0;
    task.preconversion_percent = 0;
    task.preconversion_remaining = 0;
    task.failure_reason.clear();
    task.warning.clear();
}

bool TaskTakesPartInRun(const TaskRecord& task) {
    return task.checked && task.status != task_finished;
}

long long WholeSeconds(double seconds) {
    // Limits keep the conversion defined for absurd figures (a speed near zero, a corrupt probe); a hundred
    // thousand hours is already far beyond any real source.
    constexpr double limit = 360000000.0;
    if (std::isnan(seconds)) return 0;
    if (seconds > limit) return (long long)limit;
    if (seconds < -limit) return -(long long)limit;
    return (long long)seconds;
}

std::string FormatHms(long long seconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds % 3600 / 60,
                  seconds % 60);
    return text;
}

std::string OutputExtension(const std::string& output_format) {
    return output_format == "mp4" ? "mp4" : "wmv";
}
