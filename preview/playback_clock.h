// The time of a play: the sound being heard when there is a sound output, the system clock otherwise (a
// source without sound, a machine without an audio device, or after the sound has ended).
#pragma once

#include <QElapsedTimer>

class QAudioSink;

class PlaybackClock {
  public:
    // Starts at `seconds`, following `sink` (not owned; may be null) from now on.
    void Start(double seconds, const QAudioSink* sink);
    // Leaves the sound: the time goes on from where the sound was, on the system clock.
    void DropSink();
    void Pause();
    void Resume();
    bool FollowsSink() const { return m_sink != nullptr; }
    // The play's current time in seconds.
    double Seconds() const;

  private:
    double SinkSeconds() const;

    const QAudioSink* m_sink = nullptr;
    double m_base_seconds = 0;
    QElapsedTimer m_elapsed;
    bool m_running = false;
};
