// What a user does to a run while it goes on: pause and resume it, let it end after the tasks converting
// now, reorder its rows, and add rows to it. The driver keeps rows by their index in the list; a move remaps
// every index it holds (its slots, waiting rows, run rows and the files to rewrite), so the children's
// reports, which find their row through their slot, keep landing on the row that moved.
#include "jobs/run/conversion_driver.h"

#include "jobs/run/engine_child.h"
#include "jobs/preconversion/video_edit.h"

#include <algorithm>

int ConversionDriver::RowOf(const EngineChild* child) const {
    for (const Slot& slot : m_slots)
        if (slot.child == child) return slot.row;
    return -1;
}

int ConversionDriver::PreconvertingRow() const {
    for (const Slot& slot : m_slots)
        if (slot.preconverting) return slot.row;
    return -1;
}

bool ConversionDriver::TaskStarted(int row) const {
    return std::any_of(m_slots.begin(), m_slots.end(), [row](const Slot& slot) { return slot.row == row; });
}

void ConversionDriver::PauseRun() {
    if (!m_converting || Paused()) return;
    m_clock.Pause(clock_ms());
    for (Slot& slot : m_slots)
        if (slot.child) slot.child->Pause();
    if (PreconvertingRow() >= 0) m_window.VideoEdit().Pause();
    EmitRunProgress();
}

void ConversionDriver::ResumeRun() {
    if (!Paused()) return;
    m_clock.Resume(clock_ms());
    for (Slot& slot : m_slots)
        if (slot.child) slot.child->Resume();
    if (PreconvertingRow() >= 0) m_window.VideoEdit().Resume();
    EmitRunProgress();
    // A task that ended while the run was paused left its slot free.
    FillSlots();
}

void ConversionDriver::StopAfterCurrentTasks() {
    if (!m_converting || m_stop_requested) return;
    m_stop_after_current = true;
    // A paused run would never get to its end.
    ResumeRun();
    FillSlots();
}

void ConversionDriver::FollowMove(const std::vector<int>& order) {
    std::vector<int> new_row_of(order.size(), -1);
    for (size_t new_row = 0; new_row < order.size(); ++new_row)
        if (order[new_row] >= 0 && size_t(order[new_row]) < order.size()) new_row_of[size_t(order[new_row])] = int(new_row);
    auto remap = [&](int row) { return row >= 0 && size_t(row) < new_row_of.size() ? new_row_of[size_t(row)] : row; };

    for (Slot& slot : m_slots)
        slot.row = remap(slot.row);
    for (int& row : m_run_rows)
        row = remap(row);
    std::sort(m_run_rows.begin(), m_run_rows.end());
    for (int& row : m_queue)
        row = remap(row);
    std::sort(m_queue.begin(), m_queue.end());
    std::map<int, std::string> redo;
    for (auto& [row, path] : m_redo_paths)
        redo[remap(row)] = std::move(path);
    m_redo_paths = std::move(redo);
}

void ConversionDriver::JoinRun(const std::vector<int>& rows) {
    if (!m_converting) return;
    for (const int row : rows) {
        if (row < 0 || row >= int(m_tasks.size()) || !TaskTakesPartInRun(m_tasks[size_t(row)])) continue;
        if (std::find(m_run_rows.begin(), m_run_rows.end(), row) != m_run_rows.end()) continue;
        ResetTaskProgress(m_tasks[size_t(row)]);
        m_run_rows.push_back(row);
        m_queue.push_back(row);
    }
    std::sort(m_run_rows.begin(), m_run_rows.end());
    std::sort(m_queue.begin(), m_queue.end());
    EmitRunProgress();
    FillSlots();
}
