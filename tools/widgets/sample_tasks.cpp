/*
 * Holds a fixed list of sample task records, one for each state the task list can draw, and serves
 * them to a report list on demand. Attach gives the list its columns and a cell-request callback,
 * which hands each requested cell to FillTaskCell with these records. Advance moves the converting
 * row's progress on and redraws only that row's progress cell.
 */
#include "tools/widgets/sample_tasks.h"

#include "jobs/run/progress_display.h"
#include "shell/report_list_ctrl.h"

#include <utility>

namespace {

// Must match the index of the "Progress" column inserted in Attach, or Advance redraws the wrong
// cell.
constexpr int progress_column = 4;

// The duration equals the end time, so a task is treated as cut from a source exactly as long as
// its end.
TaskRecord Task(std::string path, double begin, double end) {
    TaskRecord task;
    task.source_path = std::move(path);
    task.begin_seconds = begin;
    task.end_seconds = end;
    task.duration_seconds = end;
    const size_t slash = task.source_path.rfind('/');
    const size_t dot = task.source_path.rfind('.');
    // The title is the text between the last slash and the last dot: for "/v/clip.avi", slash is 2
    // and dot is 7, so substr(3, 4) gives "clip"; with no slash, npos + 1 wraps to 0.
    task.title = task.source_path.substr(slash + 1, dot - slash - 1);
    task.output_name = task.title;
    task.settings.format = "mp4";
    task.profile_name = "Zune HD - H.264 480x272";
    return task;
}

} // namespace

SampleTasks::SampleTasks() {
    m_tasks.push_back(Task("/home/ann/Videos/holiday.avi", 0, 90.5)); // waiting

    TaskRecord converting = Task("/home/ann/Videos/interview.mpg", 0, 100);
    converting.done_seconds = 44.5; // shows 45.00 %
    converting.output_kb = 12636;
    converting.speed = 2.5;
    m_tasks.push_back(converting);

    TaskRecord finished = Task("/home/ann/Videos/concert.wmv", 12, 372);
    finished.status = task_finished;
    m_tasks.push_back(finished);

    TaskRecord failed = Task("/home/ann/Videos/broken.flv", 0, 61);
    failed.status = task_failed;
    m_tasks.push_back(failed);

    TaskRecord stopped = Task("/home/ann/Videos/lecture.mov", 0, 3725);
    stopped.status = task_stopped;
    m_tasks.push_back(stopped);

    m_tasks.push_back(Task("/home/ann/Videos/Tom & Jerry.avi", 5, 420)); // '&' shows as itself

    TaskRecord preconverting = Task("/home/ann/Videos/trailer.rmvb", 0, 60);
    preconverting.needs_preconversion = 1;
    preconverting.preconversion_phase = 1;
    preconverting.preconversion_percent = 40;
    preconverting.preconversion_remaining = 30;
    m_tasks.push_back(preconverting);

    m_tasks.push_back(
        Task("/home/ann/Videos/camera_2024_summer_trip_to_the_lakes_part_three_of_five.mp4", 0, 900));
}

// SetItemCount comes after SetCellRequest, so the list has the callback before it asks for any
// cell.
void SampleTasks::Attach(CReportListCtrl& list) {
    // The task list's columns and styles as the main window sets them.
    list.InsertColumn(0, "Source", Qt::AlignLeft, 120);
    list.InsertColumn(1, "Begin Time", Qt::AlignHCenter, 80);
    list.InsertColumn(2, "End Time", Qt::AlignHCenter, 80);
    list.InsertColumn(3, "Output", Qt::AlignLeft, 120);
    list.InsertColumn(4, "Progress", Qt::AlignLeft, 270);
    list.SetShowSelectionAlways(true);
    list.SetFullRowSelect(true);
    list.SetCheckBoxes(true);
    list.SetCellRequest([this](CellInfo& cell) { FillCell(cell); });
    list.SetItemCount(int(m_tasks.size()));
}

// Past the row's span the progress starts again at 0.5 s; the output size follows as 284 kB per
// second done, for example 45 s gives 12780 kB.
void SampleTasks::Advance(CReportListCtrl& list, double seconds) {
    TaskRecord& task = m_tasks[size_t(m_converting_row)];
    const double span = task.end_seconds - task.begin_seconds;
    task.done_seconds += seconds;
    if (task.done_seconds > span) task.done_seconds = 0.5;
    task.output_kb = int(task.done_seconds * 284);
    list.RedrawCells(m_converting_row, m_converting_row, progress_column);
}

void SampleTasks::FillCell(CellInfo& cell) const {
    FillTaskCell(m_tasks, cell);
}
