// A task's tracks as the kept queue holds them: the probed sound and subtitle tracks, the subtitle files
// beside the source and the task's track choice, in one "tracks" object of the task's element.
#pragma once

#include "jobs/task/task_list.h"

#include <QJsonObject>

// The "tracks" object of `task`.
QJsonObject TracksObject(const TaskRecord& task);
// Reads `object` (a "tracks" object) into `task`. Whatever is missing or not of its kind keeps the task's
// default: a queue written before tasks had tracks loads with the rules' choice.
void ReadTracks(const QJsonObject& object, TaskRecord& task);
