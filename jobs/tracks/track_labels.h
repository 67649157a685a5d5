// How sound tracks, subtitles and a task's choice of them read for a person: in the Tracks dialog's lists and
// in the task list's Profile column.
#pragma once

#include "jobs/task/task_list.h"

#include <string>

// "2: deu - Commentary - ac3, 6 channels - default": the track's place among the source's tracks of its
// kind (counted from 1) before its description (TrackDescription).
std::string TrackLabel(const SourceTrack& track, int number);
// "film.en.srt (en)": a subtitle file by its name, with the language its name states.
std::string SidecarLabel(const SidecarSubtitle& sidecar);
// The place of `stream` among the source's tracks of its kind, counted from 1; 0 when it is no such track.
int TrackNumber(const std::vector<SourceTrack>& tracks, int stream);
// What `task` converts with, in a few words: "deu + eng · subtitles eng, burned in". Empty for a source
// with one sound track and no subtitles (nothing to choose), or a source whose tracks were never probed.
std::string TrackChoiceSummary(const TaskRecord& task);
