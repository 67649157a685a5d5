// Moving rows of the task list: the rows a user drags, or moves with Ctrl+Up and Ctrl+Down, go together, in
// their order, before another row.
#pragma once

#include "jobs/task/task_list.h"

#include <vector>

// Moves the records at `rows` (any order; repeats and rows outside the list are ignored) so that they lie
// together, in their order, where the record at `before` (0 to the list's size; the size is the end) lay.
// Returns the new order (`order[new_row]` is the old row now at `new_row`), or nothing when nothing moved.
std::vector<int> MoveTaskRows(TaskArray& tasks, std::vector<int> rows, int before);

// Where the moved rows and the current row are after a move given by `order`.
struct MovedSelection {
    std::vector<int> rows; // the moved rows' new places, ascending
    int current_row = -1;
};
MovedSelection SelectionAfterMove(const std::vector<int>& order, const std::vector<int>& rows, int current_row);
