/*
 * Checks the functions that turn a task's state into what the list shows. ApplyEngineProgress and
 * ApplyPreconversionProgress fold one report into a TaskRecord's done time, speed, size or
 * pre-conversion figures. ProgressCellOf derives the Progress column's text and bar from those
 * fields. FillTaskCell fills one list cell's text, colours, tooltip and bar for a given row and
 * column. RunProgressOf and RunTitle add the tasks up for the whole run. Span and Report build the
 * smallest records these need, so each case sets fields by hand and reads the result with no
 * conversion running.
 */
#include "jobs/run/progress_display.h"
#include "jobs/task/task_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the range is set and every other field keeps its default, so a plain Span is a task with
// nothing reported, which shows an empty Progress cell.
TaskRecord Span(double begin, double end) {
    TaskRecord task;
    task.begin_seconds = begin;
    task.end_seconds = end;
    return task;
}

ProgressRecord Report(double time_seconds, int64_t size_kb) {
    ProgressRecord record;
    record.time_seconds = time_seconds;
    record.size_kb = size_kb;
    return record;
}

// The position counts from the range's start: the task spans 10 s to 10+span, yet a position of 50
// gives 50 s done. Done is the position held between 0 and the span, and never below what was done
// before, so 12 after 40 stays 40. A position of 1e10 leaves done and speed at 0. Speed is done
// over elapsed whole seconds, with 0 s counting as 0.001: 30 s in 10999 ms is 30/10 = 3, and 2 s
// in 999 ms is 2000.
TEST(ApplyEngineProgress, StoresSizeDoneAndSpeed) {
    struct Case {
        const char* name;
        double span, done_before, position;
        int64_t size_kb, elapsed_ms;
        double done, speed;
        int output_kb;
    };
    const std::vector<Case> cases = {
        {"plain", 100, 0, 50, 2048, 20000, 50, 2.5, 2048},
        {"elapsed truncated to whole seconds", 100, 0, 30, 10, 10999, 30, 3, 10},
        {"under a second counts as 0.001 s", 100, 0, 2, 10, 999, 2, 2000, 10},
        {"position beyond the range counts as all of it", 100, 90, 100.5, 10, 5000, 100, 20, 10},
        {"no position yet", 100, 0, 1e10, 0, 5000, 0, 0, 0},
        {"position at the end", 100, 0, 100, 10, 5000, 100, 20, 10},
        {"a stream starting late does not take back what was done", 100, 40, 12, 10, 5000, 40, 8, 10},
        {"size beyond 32 bits keeps its low bits", 100, 0, 1, (int64_t(1) << 32) + 5, 1000, 1, 1, 5},
    };
    for (const Case& c : cases) {
        TaskRecord task = Span(10, 10 + c.span);
        task.done_seconds = c.done_before;
        ApplyEngineProgress(task, Report(c.position, c.size_kb), c.elapsed_ms);
        EXPECT_DOUBLE_EQ(task.done_seconds, c.done) << c.name;
        // Speed uses the done time after clamping: 100 over 5 s is 20 for the 100.5 position, and
        // 40/5 = 8 for the late stream rather than 12/5.
        EXPECT_DOUBLE_EQ(task.speed, c.speed) << c.name;
        // output_kb keeps only the report's low 32 bits, so (1<<32)+5 KB reads 5.
        EXPECT_EQ(task.output_kb, c.output_kb) << c.name;
    }
}

// The percent is done/span*100 plus 0.5 with two decimals: 50 of 100 shows 50.50, and 30 of 7200
// shows 0.92. At 99.6 done it shows 100.00. The bar is the shown figure cut to a whole number, so
// 98.90 gives 98. Size is KB/1024 in MB and is left out at 0 KB. Time left is the rest of the span
// over the speed, taken at 1 while 20 s or less are done: 90 s left shows 00:01:30 despite a speed
// of 50, and 7170/0.5 shows 03:59:00.
TEST(ProgressCellOf, EnginePhaseTexts) {
    struct Case {
        const char* name;
        double span, done, speed;
        int kb;
        const char* text;
        int bar;
    };
    const std::vector<Case> cases = {
        {"half done", 100, 50, 2.5, 2048, " 50.50%  2.00MB   Remain Time:00:00:20", 50},
        {"speed ignored up to 20 s", 100, 10, 50, 100, " 10.50%  0.10MB   Remain Time:00:01:30", 10},
        {"speed ignored at exactly 20 s", 100, 20, 50, 100, " 20.50%  0.10MB   Remain Time:00:01:20", 20},
        {"99 and up shows 100", 100, 99.6, 1, 1536, " 100.00%  1.50MB   Remain Time:00:00:00", 100},
        {"98.4 rounds up for the bar", 100, 98.4, 1, 1536, " 98.90%  1.50MB   Remain Time:00:00:01", 98},
        {"nothing done yet", 100, 0, 0, 100, "", -1},
        {"nothing written yet (a first pass)", 100, 5, 1, 0, " 5.50%    Remain Time:00:01:35", 5},
        {"empty span", 0, 5, 1, 100, " 0.00%  0.10MB   Remain Time:00:00:00", 0},
        {"hours left", 7200, 30, 0.5, 4096, " 0.92%  4.00MB   Remain Time:03:59:00", 0},
    };
    for (const Case& c : cases) {
        TaskRecord task = Span(0, c.span);
        task.done_seconds = c.done;
        task.speed = c.speed;
        task.output_kb = c.kb;
        // Zero done with zero speed gives an empty cell and bar -1 even with 100 KB set. A zero
        // span gives 0.00% and 00:00:00.
        const ProgressCell cell = ProgressCellOf(task);
        EXPECT_EQ(cell.text, c.text) << c.name;
        EXPECT_EQ(cell.bar_position, c.bar) << c.name;
    }
}

// A finished, failed or stopped status replaces the figures with its word and a full bar, though
// 10 s and 10 KB are set.
TEST(ProgressCellOf, OutcomesWinOverFigures) {
    for (const auto& [status, text] : std::vector<std::pair<int, const char*>>{
             {task_finished, "Finished"}, {task_failed, "Failed"}, {task_stopped, "Stopped"}}) {
        TaskRecord task = Span(0, 100);
        task.done_seconds = 10;
        task.output_kb = 10;
        task.status = status;
        const ProgressCell cell = ProgressCellOf(task);
        EXPECT_EQ(cell.text, text);
        EXPECT_EQ(cell.bar_position, 100);
    }
}

// A finished run the engine warned about says so in its row; the warning never shows on another end.
TEST(ProgressCellOf, AFinishedRunShowsTheEnginesWarning) {
    TaskRecord task = Span(0, 100);
    task.warning = "the sound is shorter than the source";
    task.status = task_finished;
    EXPECT_EQ(ProgressCellOf(task).text, "Finished with a warning: the sound is shorter than the source");
    EXPECT_EQ(ProgressCellOf(task).bar_position, 100);
    task.status = task_failed;
    EXPECT_EQ(ProgressCellOf(task).text, "Failed");
    task.status = task_finished;
    // ResetTaskProgress empties the warning even on a finished task.
    ResetTaskProgress(task);
    EXPECT_EQ(task.warning, "");
}

// Every column 0 to 4 of an ended row carries the same tooltip: "Failed:" plus the reason when a
// failed task has one, "Failed" alone when it has none, and nothing for finished or stopped. The
// Progress column, 4, shows the word, that status's bar colour and a full bar. A row left checked
// reads as checked 1.
TEST(FillTaskCell, TheThreeEndsAreToldApartByColourAndWordAndAFailureGivesItsReason) {
    struct Case {
        int status;
        const char* word;
        Colour bar;
        const char* reason;
        const char* tooltip;
    };
    const Case cases[] = {
        {task_finished, "Finished", finished_bar_colour, "", ""},
        {task_failed, "Failed", failed_bar_colour, "Invalid data found when processing input",
         "Failed: Invalid data found when processing input"},
        {task_failed, "Failed", failed_bar_colour, "", "Failed"},
        {task_stopped, "Stopped", stopped_bar_colour, "", ""},
    };
    EXPECT_NE(finished_bar_colour, failed_bar_colour);
    EXPECT_NE(finished_bar_colour, stopped_bar_colour);
    EXPECT_NE(failed_bar_colour, stopped_bar_colour);
    for (const Case& c : cases) {
        TaskArray tasks(1, Span(0, 10));
        tasks[0].status = c.status;
        tasks[0].failure_reason = c.reason;
        tasks[0].output_name = "clip";
        for (int column = 0; column <= 4; ++column) {
            CellInfo cell;
            cell.column = column;
            FillTaskCell(tasks, cell);
            EXPECT_EQ(cell.tooltip, c.tooltip) << c.word << " column " << column;
            EXPECT_EQ(cell.checked, 1);
            if (column != 4) continue;
            EXPECT_EQ(cell.text, c.word);
            EXPECT_EQ(cell.progress_colour, c.bar) << c.word;
            EXPECT_EQ(cell.progress_pos, 100);
        }
    }
    // A task on its way keeps the run's colour; an unchecked row shows its box empty.
    TaskArray tasks(1, Span(0, 100));
    tasks[0].done_seconds = 10;
    tasks[0].output_kb = 10;
    tasks[0].checked = false;
    CellInfo cell;
    cell.column = 4;
    FillTaskCell(tasks, cell);
    EXPECT_EQ(cell.progress_colour, progress_bar_colour);
    EXPECT_EQ(cell.checked, 0);
}

// A task that needs pre-conversion gives each phase half the cell. Phase 1 shows half the
// pre-conversion percent, so 40 becomes 20.00%. Phase 2 shows 50 plus half the engine figure, so
// 30 of 60 s is 50 + 50.50/2 = 75.25% with the bar at 75. For this 60 s span, phase 1's time left
// is the pre-conversion's 30 s plus 30.
TEST(ProgressCellOf, RealMediaPhases) {
    TaskRecord pre = Span(0, 60);
    pre.needs_preconversion = 1;
    pre.preconversion_phase = 1;
    pre.preconversion_percent = 40;
    pre.preconversion_remaining = 30;
    EXPECT_EQ(ProgressCellOf(pre).text, " 20.00%    Remain Time:00:01:00");
    EXPECT_EQ(ProgressCellOf(pre).bar_position, 20);

    TaskRecord engine_phase = Span(0, 60);
    engine_phase.needs_preconversion = 1;
    engine_phase.preconversion_phase = 2;
    engine_phase.done_seconds = 30;
    // In phase 2 a zero size still shows as 0.00MB, while a plain task leaves the size out.
    EXPECT_EQ(ProgressCellOf(engine_phase).text, " 75.25%  0.00MB   Remain Time:00:00:30");
    EXPECT_EQ(ProgressCellOf(engine_phase).bar_position, 75);

    // Before its pre-conversion starts the cell is empty, whatever figures an earlier run left.
    TaskRecord waiting = Span(0, 100);
    waiting.needs_preconversion = 1;
    waiting.done_seconds = 50;
    waiting.output_kb = 2048;
    EXPECT_EQ(ProgressCellOf(waiting).text, "");
    EXPECT_EQ(ProgressCellOf(waiting).bar_position, -1);
}

// Stores the position, its percent of the total and the time left. Up to 20 s in, or with no time
// elapsed, the rate is taken as 1, so 10 of 40 leaves 30 s; later it is position over elapsed
// seconds, so 30 s in 10 s leaves 30/3 = 10. A total of 0 gives 0 % and 0 left. The cell of this
// 60 s span adds 30 s to that estimate: 36 left shows 00:01:06, and a finished first half still
// shows 00:00:30.
TEST(ApplyPreconversionProgress, FiguresOfTheFirstHalf) {
    struct Case {
        const char* name;
        double position, total;
        int64_t elapsed_ms;
        double percent, remaining;
        const char* text; // the cell of a 60 s span
    };
    const Case cases[] = {
        {"rate ignored up to 20 s", 10, 40, 1000, 25, 30, " 12.50%    Remain Time:00:01:00"},
        {"rate used past 20 s", 30, 60, 10000, 50, 10, " 25.00%    Remain Time:00:00:40"},
        {"unknown total shows 0 %", 12, 0, 1000, 0, 0, " 0.00%    Remain Time:00:00:30"},
        {"no time elapsed yet", 24, 60, 0, 40, 36, " 20.00%    Remain Time:00:01:06"},
        {"done", 60, 60, 30000, 100, 0, " 50.00%    Remain Time:00:00:30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TaskRecord task = Span(0, 60);
        task.needs_preconversion = 1;
        task.preconversion_phase = 1;
        ApplyPreconversionProgress(task, c.position, c.total, c.elapsed_ms);
        EXPECT_DOUBLE_EQ(task.preconversion_seconds, c.position);
        EXPECT_DOUBLE_EQ(task.preconversion_percent, c.percent);
        EXPECT_DOUBLE_EQ(task.preconversion_remaining, c.remaining);
        EXPECT_EQ(ProgressCellOf(task).text, c.text);
    }
}

// Colours alternate by row index, even and odd. Column 0 shows the source's file name and column 3
// the output name with the format as its extension. Column 0 has no bar (progress_max -1), while
// column 4 runs to 100.
TEST(FillTaskCell, RowColoursAlternateAndProgressHasItsBar) {
    TaskRecord task = Span(0, 100);
    task.source_path = "/v/clip.avi";
    task.output_name = "clip";
    task.settings.format = "mp4";
    task.done_seconds = 50;
    task.output_kb = 1024;
    const TaskArray tasks{task, task};

    CellInfo even;
    even.row = 0;
    even.column = 0;
    FillTaskCell(tasks, even);
    EXPECT_EQ(even.text, "clip.avi");
    EXPECT_EQ(even.text_colour, Rgb(10, 5, 20));
    EXPECT_EQ(even.back_colour, Rgb(180, 180, 255));
    EXPECT_EQ(even.selected_back_nofocus_colour, Rgb(20, 20, 120));
    EXPECT_EQ(even.selected_text_colour, Rgb(240, 200, 128));
    EXPECT_EQ(even.hot_text_colour, Rgb(170, 10, 150));
    EXPECT_EQ(even.selected_back_colour, Rgb(30, 50, 96));
    EXPECT_EQ(even.progress_max, -1);

    CellInfo odd;
    odd.row = 1;
    odd.column = 4;
    FillTaskCell(tasks, odd);
    EXPECT_EQ(odd.text_colour, Rgb(40, 10, 40));
    EXPECT_EQ(odd.back_colour, Rgb(220, 220, 255));
    EXPECT_EQ(odd.selected_back_nofocus_colour, Rgb(20, 60, 120));
    EXPECT_EQ(odd.selected_text_colour, Rgb(240, 250, 128));
    EXPECT_EQ(odd.hot_text_colour, Rgb(170, 10, 150));
    EXPECT_EQ(odd.progress_max, 100);
    EXPECT_EQ(odd.progress_pos, 50);
    EXPECT_EQ(odd.progress_colour, Rgb(154, 30, 28));
    EXPECT_EQ(odd.text.substr(0, 7), " 50.50%");

    CellInfo output;
    output.row = 1;
    output.column = 3;
    FillTaskCell(tasks, output);
    EXPECT_EQ(output.text, "clip.mp4");

    // Row 2 lies past the two tasks: it gets no text but still takes the even-row background.
    CellInfo beyond;
    beyond.row = 2;
    beyond.column = 0;
    FillTaskCell(tasks, beyond);
    EXPECT_EQ(beyond.text, "");
    EXPECT_EQ(beyond.back_colour, Rgb(180, 180, 255));
}

// A row still to convert, with video and audio bitrates set, gets an "Expected size" tooltip in MB
// on its output cell; a finished row gets none.
TEST(FillTaskCell, TheOutputCellOfARowToConvertTellsTheSizeToExpect) {
    TaskRecord task = Span(0, 100);
    task.settings.format = "mp4";
    task.settings.video_bitrate = 1000;
    task.settings.audio_bitrate = 128;
    TaskArray tasks{task, task};
    tasks[1].status = task_finished;
    CellInfo waiting;
    waiting.row = 0;
    waiting.column = 3;
    FillTaskCell(tasks, waiting);
    EXPECT_EQ(waiting.tooltip.rfind("Expected size: ", 0), 0u) << waiting.tooltip;
    EXPECT_NE(waiting.tooltip.find("MB"), std::string::npos) << waiting.tooltip;
    CellInfo written;
    written.row = 1;
    written.column = 3;
    FillTaskCell(tasks, written);
    EXPECT_EQ(written.tooltip, "");
}

TEST(FillTaskCell, EmptyProgressCellHasNoBar) {
    const TaskArray tasks{Span(0, 100)};
    CellInfo cell;
    cell.row = 0;
    cell.column = 4;
    FillTaskCell(tasks, cell);
    EXPECT_EQ(cell.text, "");
    EXPECT_EQ(cell.progress_max, -1);
}

// Each task weighs its range in seconds. A finished or failed task counts whole and a running one
// by its done part, so with rows 0 to 2, 30 + 10 + 30 of 100 gives 70 %. task_count is the number
// of rows passed in, tasks_done the ended ones among them, and running the figure passed in.
TEST(RunProgress, WeighsTasksByTheirRangeAndCountsEndedTasksWhole) {
    TaskArray tasks = {Span(0, 30), Span(0, 10), Span(0, 60), Span(0, 100)};
    tasks[0].status = task_finished;
    tasks[1].status = task_failed;
    tasks[2].done_seconds = 30;
    tasks[3].needs_preconversion = 1;
    tasks[3].preconversion_phase = 1;
    tasks[3].preconversion_percent = 50; // a quarter of the task
    // Row 3 left out: the run converts only rows 0 to 2.
    RunProgress run = RunProgressOf(tasks, {0, 1, 2}, 1, 2000);
    EXPECT_EQ(run.task_count, 3);
    EXPECT_EQ(run.tasks_done, 2);
    EXPECT_EQ(run.running, 1);
    EXPECT_DOUBLE_EQ(run.percent, 100.0 * 70 / 100);
    EXPECT_EQ(run.remaining_seconds, -1); // no estimate in the first seconds

    // Row 3's first phase at 50 % is a quarter of its 100 s, so adding it gives 30 + 10 + 30 + 25
    // = 95 of 200.
    run = RunProgressOf(tasks, {0, 1, 2, 3}, 2, 14000);
    EXPECT_DOUBLE_EQ(run.percent, 100.0 * 95 / 200);
    // 85 s converted in 14 s, 105 s to go; the failed task's 10 s were never converted and make it no faster.
    EXPECT_EQ(run.remaining_seconds, WholeSeconds(14.0 * 105 / 85));

    tasks[3].preconversion_phase = 2;
    tasks[3].done_seconds = 50;
    // In phase 2 the engine's half adds to the finished first half: 0.5 + 50/100 * 0.5 = 0.75.
    EXPECT_DOUBLE_EQ(TaskFraction(tasks[3]), 0.75);

    // Only row 2 still converts, at 1.5 s a second: the run is no sooner done than its 30 s left at that
    // pace, however fast the run went while several converted.
    tasks[2].speed = 1.5;
    tasks[3].status = task_finished;
    run = RunProgressOf(tasks, {0, 1, 2, 3}, 1, 14000);
    EXPECT_EQ(run.remaining_seconds, 20);
}

// The percent is cut to a whole number, so 37.9 shows 37. With the default remaining time no time
// is shown; 3725 s shows 01:02:05 left.
TEST(RunProgress, TitleShowsTasksPercentAndTimeLeft) {
    RunProgress run;
    run.task_count = 5;
    run.tasks_done = 2;
    run.percent = 37.9;
    EXPECT_EQ(RunTitle("Quillon", run), "Quillon \u2014 2 of 5 \u2014 37 %");
    run.remaining_seconds = 3725;
    EXPECT_EQ(RunTitle("Quillon", run), "Quillon \u2014 2 of 5 \u2014 37 % \u2014 01:02:05 left");
}

} // namespace
