#include "jobs/run/progress_display.h"

#include "jobs/task/expected_size.h"
#include "jobs/task/task_cells.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr Colour hot_text = Rgb(170, 10, 150);
constexpr Colour selected_back_focus = Rgb(30, 50, 96);

// The percentage of the engine phase: 0.5 added before formatting, 100 once it reaches 99.
double EnginePercent(const TaskRecord& task, double span) {
    if (span <= 0) return 0;
    const double p = 100.0 * task.done_seconds / span + 0.5;
    return p >= 99 ? 100 : p;
}

// Seconds left: measured speed once more than 20 s are done, else the part of the range not yet done.
// Never below zero, so a position past the end shows 00:00:00.
long long RemainingSeconds(const TaskRecord& task, double span) {
    const double left = task.speed > 0 && task.done_seconds > 20 ? (span - task.done_seconds) / task.speed
                                                                 : span - task.done_seconds;
    return left > 0 ? WholeSeconds(left) : 0;
}

std::string LongText(double percent, int output_kb, long long remaining) {
    char text[256];
    std::snprintf(text, sizeof text, " %.2f%%  %.02fMB   Remain Time:%s", percent, output_kb / 1024.0,
                  FormatHms(remaining).c_str());
    return text;
}

std::string ShortText(double percent, long long remaining) {
    char text[256];
    std::snprintf(text, sizeof text, " %.2f%%    Remain Time:%s", percent, FormatHms(remaining).c_str());
    return text;
}

int BarPosition(double percent) {
    return int(WholeSeconds(percent));
}

} // namespace

void ApplyEngineProgress(TaskRecord& task, const ProgressRecord& record, int64_t elapsed_ms) {
    const double span = task.end_seconds - task.begin_seconds;
    task.output_kb = int(uint32_t(uint64_t(record.size_kb)));
    // An unknown position (before the first packet is written) counts as nothing done. A known one past the
    // range's end, as the last audio frame may reach, is the whole range. The position is that of the output
    // stream furthest behind, and a stream that writes its first packet late (sound interleaved a second
    // after the picture) pulls it back: what was done stays done, so a task's progress never falls.
    if (record.time_seconds < unknown_output_seconds)
        task.done_seconds = std::max(task.done_seconds, std::min(record.time_seconds, std::max(span, 0.0)));
    double elapsed = double(elapsed_ms / 1000);
    if (elapsed < 0.001) elapsed = 0.001;
    task.speed = task.done_seconds / elapsed;
}

void ApplyPreconversionProgress(TaskRecord& task, double position, double total, int64_t elapsed_ms) {
    task.preconversion_seconds = position;
    task.preconversion_percent = total > 0 ? 100.0 / total * position : 0;
    const double rate = elapsed_ms > 0 ? position * 1000.0 / double(elapsed_ms) : 0;
    const double left = rate > 0 && position > 20 ? (total - position) / rate : total - position;
    task.preconversion_remaining = left > 0 ? left : 0;
}

ProgressCell ProgressCellOf(const TaskRecord& task) {
    const double span = task.end_seconds - task.begin_seconds;
    switch (task.status) {
    case task_finished:
        return {task.warning.empty() ? "Finished" : "Finished with a warning: " + task.warning, 100};
    case task_failed:
        return {"Failed", 100};
    case task_stopped:
        return {"Stopped", 100};
    case task_skipped:
        return {"Skipped: its output file is already there", 100};
    default:
        break;
    }
    if (task.source_missing) return {"Source missing"};

    if (task.needs_preconversion == 0) {
        if (task.done_seconds <= 0) return {};
        // Nothing written yet is no reason to show nothing: a size-limited task's first pass writes no file
        // for the first half of its bar, and a muxer may hold its first packets back.
        const double p = EnginePercent(task, span);
        if (task.output_kb <= 0) return {ShortText(p, RemainingSeconds(task, span)), BarPosition(p)};
        return {LongText(p, task.output_kb, RemainingSeconds(task, span)), BarPosition(p)};
    }
    if (task.preconversion_phase == 1) {
        const double p = task.preconversion_percent * 0.5;
        return {ShortText(p, WholeSeconds(span * 0.5 + task.preconversion_remaining)), BarPosition(p)};
    }
    if (task.preconversion_phase == 2) {
        const double p = span > 0 ? EnginePercent(task, span) * 0.5 + 50 : 0;
        return {LongText(p, task.output_kb, RemainingSeconds(task, span)), BarPosition(p)};
    }
    // The pre-conversion has not started yet.
    return {};
}

Colour ProgressBarColour(int status) {
    switch (status) {
    case task_finished:
    case task_skipped:
        return finished_bar_colour;
    case task_failed:
        return failed_bar_colour;
    case task_stopped:
        return stopped_bar_colour;
    default:
        return progress_bar_colour;
    }
}

void FillTaskCell(const TaskArray& tasks, CellInfo& cell) {
    const bool even = cell.row % 2 == 0;
    cell.hot_text_colour = hot_text;
    cell.selected_back_colour = selected_back_focus;
    cell.text_colour = even ? Rgb(10, 5, 20) : Rgb(40, 10, 40);
    cell.back_colour = even ? Rgb(180, 180, 255) : Rgb(220, 220, 255);
    cell.selected_back_nofocus_colour = even ? Rgb(20, 20, 120) : Rgb(20, 60, 120);
    cell.selected_text_colour = even ? Rgb(240, 200, 128) : Rgb(240, 250, 128);

    if (cell.row < 0 || cell.row >= int(tasks.size())) return;
    const TaskRecord& task = tasks[size_t(cell.row)];
    cell.checked = task.checked ? 1 : 0;
    if (task.status == task_failed)
        cell.tooltip = task.failure_reason.empty() ? "Failed" : "Failed: " + task.failure_reason;
    if (cell.column == 3 && task.status == task_not_converted && cell.tooltip.empty()) {
        // What the file should come to, before it is written.
        const std::string size = ExpectedSizeText(task.settings, task.end_seconds - task.begin_seconds);
        if (!size.empty()) cell.tooltip = "Expected size: " + size;
    }
    if (cell.column >= 0 && cell.column != 4) {
        cell.text = TaskCellText(task, cell.column);
    } else if (cell.column == 4) {
        ProgressCell progress = ProgressCellOf(task);
        cell.text = std::move(progress.text);
        if (progress.bar_position >= 0) {
            cell.progress_max = 100;
            cell.progress_pos = progress.bar_position;
            cell.progress_colour = ProgressBarColour(task.status);
            // White on the three ends' full bars, so their words read on every colour.
            if (task.status != task_not_converted) cell.progress_text_colour = Rgb(255, 255, 255);
        }
    }
}

double TaskFraction(const TaskRecord& task) {
    if (task.status != task_not_converted) return 1;
    const double span = task.end_seconds - task.begin_seconds;
    const double engine = span > 0 ? std::clamp(task.done_seconds / span, 0.0, 1.0) : 0;
    if (task.needs_preconversion == 0) return engine;
    if (task.preconversion_phase == 1) return std::clamp(task.preconversion_percent / 200, 0.0, 0.5);
    if (task.preconversion_phase == 2) return 0.5 + engine / 2;
    return 0;
}

RunProgress RunProgressOf(const TaskArray& tasks, const std::vector<int>& rows, int running,
                          int64_t elapsed_ms) {
    RunProgress progress;
    progress.running = running;
    double total = 0, done = 0;
    double converted = 0, left = 0; // the seconds really converted so far, and those still to convert
    double longest_task = 0;        // the time the slowest converting task needs at its own pace
    for (const int row : rows) {
        if (row < 0 || row >= int(tasks.size())) continue;
        const TaskRecord& task = tasks[size_t(row)];
        ++progress.task_count;
        progress.tasks_done += task.status != task_not_converted;
        // A task without a known length still counts for something.
        const double weight = std::max(task.end_seconds - task.begin_seconds, 1.0);
        const double fraction = TaskFraction(task);
        total += weight;
        done += weight * fraction;
        if (task.status == task_not_converted) left += weight * (1 - fraction);
        if (task.status == task_not_converted || task.status == task_finished) converted += weight * fraction;
        const bool engine_phase = task.needs_preconversion == 0 || task.preconversion_phase == 2;
        if (task.status == task_not_converted && engine_phase && task.done_seconds > 0 && task.speed > 0) {
            const double span = task.end_seconds - task.begin_seconds;
            longest_task = std::max(longest_task, std::max(span - task.done_seconds, 0.0) / task.speed);
        }
    }
    const double fraction = total > 0 ? done / total : 0;
    progress.percent = 100 * fraction;
    // The pace is that of the seconds converted: a task that failed or stopped at once ends the run no
    // sooner. The run ends no sooner either than its slowest converting task at that task's own pace: while
    // several convert, the run's pace is theirs together, and the last task converts alone. The first
    // seconds of a run say little about it (children starting, encoders filling up).
    constexpr int64_t settled_ms = 5000;
    if (total > 0 && converted / total > 0.005 && fraction < 1 && elapsed_ms >= settled_ms) {
        const double at_run_pace = double(elapsed_ms) / 1000 * left / converted;
        progress.remaining_seconds = WholeSeconds(std::max(at_run_pace, longest_task));
    }
    if (fraction >= 1) progress.remaining_seconds = 0;
    return progress;
}

std::string RunTitle(const std::string& product, const RunProgress& progress) {
    char text[256];
    std::snprintf(text, sizeof text, "%s \u2014 %d of %d \u2014 %d %%", product.c_str(), progress.tasks_done,
                  progress.task_count, int(progress.percent));
    std::string title = text;
    if (progress.remaining_seconds > 0) title += " \u2014 " + FormatHms(progress.remaining_seconds) + " left";
    return title;
}
