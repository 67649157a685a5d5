// The time of a play: the sound being heard when there is a sound output, the system clock otherwise (a
// source without sound, a machine without an audio device, or after the sound has ended).
#pragma once

#include <QElapsedTimer>

class QAudioSink;

class PlaybackClock {
  public:
    // Starts at `seconds`, following `sink` (not owned; may be null) from now on.
    void Start(double seconds, const QAudioSink* sink);
    // The sound written to the sink since Start, in bytes.
    void AddWritten(qint64 bytes) { m_written_bytes += bytes; }
    // Leaves the sound: the time goes on from where the sound was, on the system clock.
    void DropSink();
    void Pause();
    void Resume();
    bool FollowsSink() const { return m_sink != nullptr; }
    // The play's current time in seconds; it never goes back.
    double Seconds() const;

  private:
    double SinkSeconds() const;

    const QAudioSink* m_sink = nullptr;
    qint64 m_written_bytes = 0;
    double m_base_seconds = 0;
    QElapsedTimer m_elapsed;
    bool m_running = false;
    double m_paused_seconds = 0;
    mutable double m_last_seconds = 0;
};
