// The gallery's task list: a few tasks in every state the window shows, answered cell by cell exactly as the
// main window answers its list.
#pragma once

#include "jobs/task/cell_info.h"
#include "jobs/task/task_list.h"

class CReportListCtrl;

class SampleTasks {
  public:
    SampleTasks();

    // Gives `list` the task list's columns, styles, row count and this object as the answer to its cell
    // requests; the object must outlive the list's painting.
    void Attach(CReportListCtrl& list);
    // The row converting at 45 %.
    int ConvertingRow() const { return m_converting_row; }
    // Moves the converting row on by `seconds` of its range (wrapping at its end) and redraws its progress
    // cell.
    void Advance(CReportListCtrl& list, double seconds);

  private:
    void FillCell(CellInfo& cell) const;

    TaskArray m_tasks;
    int m_converting_row = 1;
};
