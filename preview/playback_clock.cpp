#include "preview/playback_clock.h"

#include <QAudioSink>

#include <algorithm>

void PlaybackClock::Start(double seconds, const QAudioSink* sink) {
    m_base_seconds = seconds;
    m_sink = sink;
    m_running = true;
    m_elapsed.start();
}

void PlaybackClock::DropSink() {
    if (!m_sink) return;
    m_base_seconds = Seconds();
    m_sink = nullptr;
    m_elapsed.start();
}

void PlaybackClock::Pause() {
    if (!m_running) return;
    if (!m_sink) m_base_seconds = Seconds();
    m_running = false;
}

void PlaybackClock::Resume() {
    if (m_running) return;
    m_running = true;
    m_elapsed.start();
}

double PlaybackClock::Seconds() const {
    if (m_sink) return m_base_seconds + SinkSeconds();
    return m_base_seconds + (m_running ? double(m_elapsed.nsecsElapsed()) / 1e9 : 0.0);
}

double PlaybackClock::SinkSeconds() const {
    // What the sink has taken, less what still waits in its buffer: the sound that has been heard. A
    // suspended sink takes nothing, so its time stands still by itself.
    const qint64 bytes_per_second = m_sink->format().bytesForDuration(1000000);
    const double buffered =
        bytes_per_second > 0 ? double(m_sink->bufferSize() - m_sink->bytesFree()) / double(bytes_per_second)
                             : 0;
    return std::max(0.0, double(m_sink->processedUSecs()) / 1e6 - std::max(0.0, buffered));
}
