// The Progress column: figures stored from the engine's reports, and the text, bar and row colours the
// list shows for every cell.
#pragma once

#include "engine/engine.h"
#include "jobs/task/cell_info.h"
#include "jobs/run/run_summary.h"
#include "jobs/task/task_list.h"

#include <cstdint>
#include <string>
#include <vector>

// Colour of the bar of a task on its way.
inline constexpr Colour progress_bar_colour = Rgb(154, 30, 28);
// The bars of the three ends, told apart at a glance: a calm green for a finished task, a clear red for a
// failed one, a neutral grey for one the user stopped.
inline constexpr Colour finished_bar_colour = Rgb(46, 125, 70);
inline constexpr Colour failed_bar_colour = Rgb(205, 30, 30);
inline constexpr Colour stopped_bar_colour = Rgb(118, 118, 128);
// The colour a task's bar takes for its status.
Colour ProgressBarColour(int status);

// Stores one engine report in `task`: size, seconds of the trim range done (never fewer than before, at most
// the range, none while the position is unknown) and speed, with `elapsed_ms` the wall-clock time since the
// task started. The run resets the task's figures before it starts.
void ApplyEngineProgress(TaskRecord& task, const ProgressRecord& record, int64_t elapsed_ms);

// Stores one progress event of the pre-conversion in `task`: `position` seconds of its `total` written,
// `elapsed_ms` after the pre-conversion started. A total of 0 (unknown) shows as 0 %.
void ApplyPreconversionProgress(TaskRecord& task, double position, double total, int64_t elapsed_ms);

// Fills the colours of `cell` for its row and, for columns 0 to 5, its text and progress bar from `tasks`
// (each task's own format decides its Output column's extension), the row's check box from the task's `checked`, and
// for a failed task the reason as every cell's tooltip. A row outside the array gets colours only.
void FillTaskCell(const TaskArray& tasks, CellInfo& cell);

// The Progress cell of `task` as FillTaskCell makes it: text, and bar position (-1: no bar).
struct ProgressCell {
    std::string text;
    int bar_position = -1;
};
ProgressCell ProgressCellOf(const TaskRecord& task);

// How far `task` is, 0 to 1: an ended task counts whole; a RealMedia task's pre-conversion is its first half.
double TaskFraction(const TaskRecord& task);

// The whole progress of a run over `rows` of `tasks`, each task weighted by its trim range, `elapsed_ms`
// after the run started. The remaining time is extrapolated from the run's own pace once it has one.
RunProgress RunProgressOf(const TaskArray& tasks, const std::vector<int>& rows, int running,
                          int64_t elapsed_ms);

// The window's title while a run goes on: "Quillon — 2 of 5 — 37 %", with the run's remaining time when
// there is an estimate.
std::string RunTitle(const std::string& product, const RunProgress& progress);
