// What the task list shows of a task in its text columns: the list view, the Tracks dialog's title and
// quillon-batch's lines read a task the same way.
#pragma once

#include "jobs/task/cell_info.h"
#include "jobs/task/task_list.h"

#include <string>

// Text of column 0 (source file name), 1 (begin), 2 (end), 3 (output name with the extension of the task's
// own format; for a finished task, the name of the file it wrote) or 5 (the task's profile, or
// "Custom", followed by its sound and subtitles when the source has several to choose from) of `task`;
// empty for any other column.
std::string TaskCellText(const TaskRecord& task, int column);
// Where the row of `cell` comes from and goes to, beside its words: the Source cell's tooltip names the whole
// source path and, for HDR video, its light ("HDR (PQ, 1000 nits)"), before any other tooltip; and the Output
// cell names the sub-folder the file goes to
// ("talks/boat.mp4") when the task came with a folder's tree and `keeps_folder_tree`. Nothing for a row
// outside `tasks` or another column.
void AddTaskPlaceToCell(const TaskArray& tasks, bool keeps_folder_tree, CellInfo& cell);
