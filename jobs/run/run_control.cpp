/*
 * Each request changes the state only when it makes a difference, and its answer tells the owning
 * driver whether to apply the change to its jobs; pause and resume go to the working clock.
 */
#include "jobs/run/run_control.h"

bool RunControl::Pause(int64_t now_ms) {
    if (Paused()) return false;
    m_clock.Pause(now_ms);
    return true;
}

bool RunControl::Resume(int64_t now_ms) {
    if (!Paused()) return false;
    m_clock.Resume(now_ms);
    return true;
}

bool RunControl::RequestStop() {
    if (m_stop_requested) return false;
    m_stop_requested = true;
    return true;
}

bool RunControl::StopAfterCurrent() {
    if (m_stop_requested) return false;
    m_stop_after_current = true;
    return true;
}

bool RunControl::WithdrawStopAfterCurrent() {
    // A Stop already asked keeps the run stopping anyway, so withdrawing is refused then and both
    // flags stay.
    if (!m_stop_after_current || m_stop_requested) return false;
    m_stop_after_current = false;
    return true;
}
