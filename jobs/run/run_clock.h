// The clock a run's figures are measured on: wall-clock time with the paused stretches left out, so a run
// paused overnight does not report itself as slow, nor its remaining time as long.
#pragma once

#include <cstdint>

class RunClock {
  public:
    // The working time at the wall-clock moment `now_ms`: every millisecond that was not paused.
    int64_t WorkMs(int64_t now_ms) const {
        return now_ms - m_paused_ms - (m_paused ? now_ms - m_pause_began_ms : 0);
    }
    // Pausing twice, or resuming what does not pause, changes nothing.
    void Pause(int64_t now_ms) {
        if (m_paused) return;
        m_paused = true;
        m_pause_began_ms = now_ms;
    }
    void Resume(int64_t now_ms) {
        if (!m_paused) return;
        m_paused = false;
        m_paused_ms += now_ms - m_pause_began_ms;
    }
    bool Paused() const { return m_paused; }

  private:
    bool m_paused = false;
    int64_t m_pause_began_ms = 0;
    int64_t m_paused_ms = 0; // of the pauses that are over
};
