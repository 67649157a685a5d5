// RunControl: what the user has asked of a run while it goes on, besides reordering and adding rows: whether
// it is paused (with the working clock that leaves the pauses out), whether it stops after the tasks
// converting now, and whether Stop was asked. It only keeps and answers these; the driver that owns it holds
// the jobs and applies each change to them.
#pragma once

#include "jobs/run/run_clock.h"

#include <cstdint>

class RunControl {
  public:
    // A new run: not paused, no stop asked, the clock at zero pause.
    void Begin() { *this = RunControl(); }

    // Pause at `now_ms`: true when the run was going and is paused now; false when it already was.
    bool Pause(int64_t now_ms);
    // Resume at `now_ms`: true when the run was paused and goes on now.
    bool Resume(int64_t now_ms);
    bool Paused() const { return m_clock.Paused(); }
    // The working time at `now_ms`: every millisecond the run was not paused.
    int64_t WorkMs(int64_t now_ms) const { return m_clock.WorkMs(now_ms); }

    // Stop: true the first time it is asked in a run; false for a second Stop.
    bool RequestStop();
    bool StopRequested() const { return m_stop_requested; }
    // Stop after the current tasks: refused (false) once Stop was asked, which already ends the run sooner.
    bool StopAfterCurrent();
    bool StoppingAfterCurrent() const { return m_stop_after_current; }
    // Takes "stop after the current tasks" back: true when it was asked and no Stop came since (a Stop is
    // not taken back).
    bool WithdrawStopAfterCurrent();

    // Whether the run ends without its waiting tasks, by either stop.
    bool Stopping() const { return m_stop_requested || m_stop_after_current; }
    // Whether a waiting task may start now: no stop of either kind and no pause.
    bool StartsTasks() const { return !Stopping() && !Paused(); }

  private:
    RunClock m_clock;
    bool m_stop_requested = false;
    bool m_stop_after_current = false;
};
