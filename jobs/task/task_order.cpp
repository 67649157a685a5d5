/*
 * Moves a set of task rows as one block before a target row, then works out where the selection
 * landed. MoveTaskRows cleans the row set and builds a permutation in which order[new_row] is the
 * old row. It then rebuilds the array from that permutation. SelectionAfterMove needs both the
 * order that MoveTaskRows returned and the rows that were moved.
 */
#include "jobs/task/task_order.h"

#include <algorithm>

std::vector<int> MoveTaskRows(TaskArray& tasks, std::vector<int> rows, int before) {
    const int count = int(tasks.size());
    std::sort(rows.begin(), rows.end());
    // Sorting and dropping repeats keeps the block in ascending row order, and lets moved() use a
    // binary search.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [count](int row) { return row < 0 || row >= count; }),
               rows.end());
    if (rows.empty() || before < 0 || before > count) return {};

    std::vector<int> order;
    order.reserve(size_t(count));
    auto moved = [&](int row) { return std::binary_search(rows.begin(), rows.end(), row); };
    // Running up to count inclusive lets the block go in when before equals count, at the end.
    // Example: count 5, rows {1,3}, before 0 gives order {1,3,0,2,4}.
    for (int row = 0; row <= count; ++row) {
        if (row == before) order.insert(order.end(), rows.begin(), rows.end());
        if (row < count && !moved(row)) order.push_back(row);
    }
    bool changed = false;
    for (int row = 0; row < count; ++row)
        changed = changed || order[size_t(row)] != row;
    // A move that leaves every row in place returns empty. For example, rows {2} before 2 or
    // before 3 both trace back to 0,1,2,3,4.
    if (!changed) return {};

    // The records are moved out of tasks, so tasks holds moved-from records until the assignment
    // below.
    TaskArray reordered;
    reordered.reserve(tasks.size());
    for (const int old_row : order)
        reordered.push_back(std::move(tasks[size_t(old_row)]));
    tasks = std::move(reordered);
    return order;
}

MovedSelection SelectionAfterMove(const std::vector<int>& order, const std::vector<int>& rows, int current_row) {
    MovedSelection moved;
    for (int new_row = 0; new_row < int(order.size()); ++new_row) {
        const int old_row = order[size_t(new_row)];
        // A linear find, so rows need not be sorted here.
        if (std::find(rows.begin(), rows.end(), old_row) != rows.end()) moved.rows.push_back(new_row);
        // current_row stays -1 when the given row is not in order, for example -1 itself.
        if (old_row == current_row) moved.current_row = new_row;
    }
    return moved;
}
