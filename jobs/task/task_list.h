// The room of the task and its settings: the task list and its records (this header), each task's settings as
// the boxes show and change them (task_settings), moving rows (task_order), the list kept between starts
// (queue_file, queue_tracks), what the list shows in its cells (task_cells, cell_info), and what a task's
// settings promise about its file (expected_size, size_budget).
//
// The task list: one TaskRecord per source video, in the order the list view shows them (index = row).
#pragma once

#include "engine/engine.h"
#include "jobs/tracks/sidecar_subtitles.h"
#include "jobs/tracks/track_choice.h"
#include "profiles/output_settings.h"

#include <string>
#include <vector>

// Values of TaskRecord::status.
inline constexpr int task_not_converted = 0; // not reached in this run (or no run yet)
inline constexpr int task_finished = 1;      // the engine completed and the output file exists
inline constexpr int task_failed = 2;        // the engine failed or wrote no output
inline constexpr int task_stopped = 3;       // the user stopped the run during this task
inline constexpr int task_skipped = 4;       // its output file was already there and the rule says skip

// One row of the task list; a plain value, copied field by field.
struct TaskRecord {
    std::string source_path;
    double begin_seconds = 0; // trim range
    double end_seconds = 0;
    double duration_seconds = 0; // as probed
    double frame_rate = 0;       // of the main video stream as probed, frames per second; 0 when unknown
    int picture_width = 0;       // the main picture as probed and seen: upright, square pixels; 0 when unknown
    int picture_height = 0;
    std::string picture_light;   // as probed: "HDR (PQ, 1000 nits)", "HDR (HLG)"; empty for standard video
    std::string title;           // file name without folder and extension; base of the output name
    int has_video = 1;
    int has_audio = 1;
    std::string output_name; // output file name without folder and extension
    int status = task_not_converted;
    int output_kb = 0;           // written so far
    double speed = 0;            // source seconds converted per wall-clock second
    double done_seconds = 0;     // of the trim range
    int needs_preconversion = 0; // a RealMedia source
    std::string intermediate_path;
    int preconversion_phase = 0; // 0 not started, 1 running, 2 done
    int preconversion_finished = 0;
    double preconversion_seconds = 0;
    double preconversion_percent = 0;
    double preconversion_remaining = 0;
    std::string output_path;    // full path the last run wrote (or tried to write) for this task
    bool checked = true;        // the row's check box: only checked rows take part in a run
    std::string failure_reason; // why the last run failed this task (the engine's last error lines), or empty
    std::string warning;        // what the engine said beside a finished run ("the sound is ..."), or empty
    bool source_missing = false; // the source file was gone when the kept list came back at start-up
    // The output settings this task converts with, taken from the window when the task was added and changed
    // with the boxes while its row is selected; profile_name is the profile they came from, empty for the
    // user's own choices in the boxes.
    std::string profile_name;
    OutputSettings settings;
    // The source's sound and subtitle tracks and main video stream as probed, the subtitle files beside it
    // (both found when the task was added), and which of them the conversion takes.
    std::vector<SourceTrack> tracks;
    int video_stream = -1;
    std::vector<SidecarSubtitle> sidecar_subtitles;
    TrackChoice track_choice;

    // Kept for a queue left to run overnight: the log of the task's last engine run
    // (jobs/reports/task_log.h), empty when none was kept; and the reason of the failure before the last run,
    // so a second failure the same way can say so.
    std::string log_path;
    std::string previous_failure;
    // Where the task's output goes under the output folder when a folder's tree is kept: the source's folder
    // relative to the folder the user added ("a/b"), empty for a file added by itself.
    std::string output_subfolder;
};

using TaskArray = std::vector<TaskRecord>;

// A record for `path` from its probe: trim range = the whole source, title from the file name, RealMedia
// flag, the source's tracks and the subtitle files beside it.
TaskRecord NewTaskFromProbe(const std::string& path, const MediaInfo& info);
// The least trim range of `task`, in seconds: one frame of its source at the probed rate, or 1/25 s when the
// rate is unknown or not one a video plays at.
double OneFrameSeconds(const TaskRecord& task);
// Stores `task` as the last element; returns its index.
int AppendTask(TaskArray& tasks, const TaskRecord& task);
// Removes the record at `index` and moves the later ones up; an index outside the array does nothing.
void RemoveTaskAt(TaskArray& tasks, int index);
void RemoveAllTasks(TaskArray& tasks);
// Zeroes the status, progress figures and failure reason of every task (names, times and the RealMedia flag
// stay). The caller redraws the Progress column.
void ResetProgress(TaskArray& tasks);
// The same for one task.
void ResetTaskProgress(TaskRecord& task);
// true when the next run converts `task`: its check box is ticked and it has not finished yet. A finished
// task converts again only once the user asks for it, which sets it back to not converted.
bool TaskTakesPartInRun(const TaskRecord& task);
// The extension of the files of `output_format`: "mp4" for "mp4", else "wmv".
std::string OutputExtension(const std::string& output_format);
// The Profile column's word for a task whose settings are the user's own rather than a profile's.
inline constexpr const char* custom_profile_text = "Custom";

// Whole seconds as "%02d:%02d:%02d" (hours, minutes, seconds).
std::string FormatHms(long long seconds);
// `seconds` truncated toward zero, held inside the range FormatHms and the progress bar can show.
long long WholeSeconds(double seconds);
