// The settings of one task's conversion: its own output settings copied into the record the argument vector
// is built from.
#pragma once

#include "jobs/arguments/conversion_settings.h"
#include "jobs/task/task_list.h"
#include "profiles/output_settings.h"

// Writes every output field of `settings` from `output`, so nothing of the previous task remains; the files,
// the trim range and the title are the caller's.
void FillOutputFields(const OutputSettings& output, ConversionSettings& settings);

// The track choice `task` converts with: the person's own when made, else the rules' (DefaultTrackChoice
// with the task's preferences); in both cases fitted to the task's format (FittedTrackChoice). What the
// window shows as the row's choice.
TrackChoice EffectiveTrackChoice(const TaskRecord& task);

// Writes the track fields of `settings` (subtitle_input, track_arguments, after_output_arguments) for
// `task`: the video, the chosen sound track(s) and kept subtitles mapped explicitly, the subtitle file as a
// second input, burned subtitles named to the engine. A task converted from an intermediate file (which
// holds one sound track of its own) or one whose tracks were never probed leaves the engine its automatic
// choice.
void FillTrackFields(const TaskRecord& task, bool from_intermediate, ConversionSettings& settings);
