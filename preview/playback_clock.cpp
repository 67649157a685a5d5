/*
 * Tells the playback position from the audio sink's played bytes when a sink is given, else from a
 * wall-clock timer. Start sets the base position. DropSink and Pause fold the current position
 * into the base so the switch shows no jump. Seconds never goes backwards between Starts.
 */
#include "preview/playback_clock.h"

#include <QAudioSink>

#include <algorithm>

void PlaybackClock::Start(double seconds, const QAudioSink* sink) {
    m_base_seconds = m_last_seconds = seconds;
    m_sink = sink;
    m_written_bytes = 0;
    m_running = true;
    m_elapsed.start();
}

void PlaybackClock::DropSink() {
    if (!m_sink) return;
    // Folded in before the sink goes, so the timer continues from the sound's position.
    m_base_seconds = Seconds();
    m_sink = nullptr;
    m_elapsed.start();
}

void PlaybackClock::Pause() {
    if (!m_running) return;
    m_paused_seconds = Seconds();
    if (!m_sink) m_base_seconds = m_paused_seconds;
    m_running = false;
}

void PlaybackClock::Resume() {
    if (m_running) return;
    m_running = true;
    m_elapsed.start();
}

double PlaybackClock::Seconds() const {
    if (!m_running) return m_paused_seconds;
    const double seconds =
        m_sink ? m_base_seconds + SinkSeconds() : m_base_seconds + double(m_elapsed.nsecsElapsed()) / 1e9;
    // Clamped to the highest value returned so far, so a shrinking buffer estimate or a restarted
    // timer never moves the position back.
    m_last_seconds = std::max(m_last_seconds, seconds);
    return m_last_seconds;
}

double PlaybackClock::SinkSeconds() const {
    // What was written, less what still waits in the output's buffer: the sound that has been played.
    const qint64 bytes_per_second = m_sink->format().bytesForDuration(1000000);
    // A format with no bytes per second gives 0 instead of dividing by zero.
    if (bytes_per_second <= 0) return 0;
    // Clamped so the waiting bytes never exceed what was written. With 192000 bytes/s, 96000
    // written and 48000 waiting, the result is 0.25 s.
    const qint64 waiting = std::clamp<qint64>(m_sink->bufferSize() - m_sink->bytesFree(), 0, m_written_bytes);
    return double(m_written_bytes - waiting) / double(bytes_per_second);
}
