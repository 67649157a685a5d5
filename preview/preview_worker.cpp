/*
 * Serves the preview on its decoding thread, holding one PreviewSource at a time. A single picture
 * goes RequestPicture, then QueueServe, then ServePicture, with only the newest request kept under
 * a mutex and at most one serve queued. A play goes Play, StartSound, then repeated Tick calls.
 * Tick feeds the QAudioSink, reads the PlaybackClock and delivers the pictures that are due,
 * ending with Finished. m_command_generation makes picture requests older than the newest play,
 * pause or stop stale, and m_rest calls Rest once the worker has been idle for a while.
 */
#include "preview/preview_worker.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// How much sound the output holds ahead: enough to ride over a slow picture, little enough that a pause is
// heard at once.
constexpr int sound_buffer_us = 250000;
// The longest wait between two looks at the clock while playing: the sound output is fed at least this
// often.
constexpr int longest_tick_ms = 20;
// A sound output whose time has not moved for this long while playing is given up.
constexpr int stuck_sound_ms = 1000;

} // namespace

// Both timers are children, so they move with the worker to its thread and fire there.
PreviewWorker::PreviewWorker(QObject* parent)
    : QObject(parent), m_tick(new QTimer(this)), m_rest(new QTimer(this)) {
    m_tick->setSingleShot(true);
    m_tick->setTimerType(Qt::PreciseTimer);
    connect(m_tick, &QTimer::timeout, this, &PreviewWorker::Tick);
    // A picture shown and nothing more asked: the decoder's memory goes back until the next request.
    constexpr int rest_after_ms = 2000;
    m_rest->setSingleShot(true);
    m_rest->setInterval(rest_after_ms);
    connect(m_rest, &QTimer::timeout, this, [this] {
        if (m_play == PlayState::idle && m_source) m_source->Rest();
    });
}

PreviewWorker::~PreviewWorker() {
    StopPlay();
}

void PreviewWorker::SetDecodeObserver(std::function<void()> observer) {
    m_decode_observer = std::move(observer);
    if (m_source) m_source->SetDecodeObserver(m_decode_observer);
}

void PreviewWorker::SetSubtitles(const QString& file, int stream_index, bool pictures) {
    if (m_source) m_source->SetSubtitles(file.toStdString(), stream_index, pictures);
}

void PreviewWorker::Open(const QString& path, quint64 source_generation) {
    // Closing first also records the new source stamp, so a waiting request for it can be served
    // even if opening fails.
    Close(source_generation);
    auto source = std::make_unique<PreviewSource>();
    source->SetDecodeObserver(m_decode_observer);
    std::string error;
    const bool ok = source->Open(path.toStdString(), &error);
    // On failure m_source stays null, because Close has already reset it.
    if (ok)
        m_source = std::move(source);
    else
        std::fprintf(stderr, "preview: %s\n", error.c_str());
    // A request that arrived before this Open was held back by ServePicture's stamp check; it can
    // be served now.
    emit Opened(source_generation, ok);
    // A picture asked for while the file was opening.
    QueueServe();
}

void PreviewWorker::Close(quint64 source_generation) {
    StopPlay();
    m_source.reset();
    m_source_generation = source_generation;
}

void PreviewWorker::RequestPicture(double seconds, QSize box, quint64 generation, quint64 source_generation) {
    {
        std::lock_guard lock(m_request_mutex);
        m_request = PictureRequest{seconds, box, generation, source_generation, true};
    }
    QueueServe();
}

void PreviewWorker::QueueServe() {
    // exchange returns the previous flag, so a burst of requests posts a single ServePicture.
    if (!m_serve_queued.exchange(true))
        QMetaObject::invokeMethod(this, &PreviewWorker::ServePicture, Qt::QueuedConnection);
}

void PreviewWorker::ServePicture() {
    // Cleared before the request is read, so a request made while this one decodes queues another
    // serve.
    m_serve_queued = false;
    PictureRequest request;
    {
        std::lock_guard lock(m_request_mutex);
        // A request for a source still to be opened waits for its Open, which serves it.
        if (m_request.source_generation != m_source_generation) return;
        request = m_request;
        m_request.pending = false;
    }
    // A request made before the newest play, pause or stop is out of date.
    if (!request.pending || request.generation < m_command_generation) return;
    // A picture request ends any play, and requests older than this one become stale.
    StopPlay();
    m_command_generation = request.generation;
    if (!m_source) return;
    if (const AVFrame* picture = m_source->PictureAt(request.seconds))
        Deliver(picture, request.box, request.generation);
    // Restarted after each served picture, so Rest runs 2 s after the last one if nothing else
    // comes.
    m_rest->start();
}

void PreviewWorker::Deliver(const AVFrame* picture, QSize box, quint64 generation) {
    const QImage image = m_scaler.Scale(picture, box);
    if (!image.isNull()) emit PictureReady(generation, image, m_source->PictureSeconds(picture));
}

void PreviewWorker::Play(double from, double to, QSize box, const QAudioDevice& device, quint64 generation) {
    StopPlay();
    m_command_generation = m_play_generation = generation;
    if (!m_source) return;
    // Sound is started before PictureAt because StartAudio drops the held pictures, which makes
    // PictureAt seek both streams from the same place.
    const bool sound = StartSound(from, to, device);
    const AVFrame* first = m_source->PictureAt(from);
    if (!first) {
        StopPlay();
        emit Finished(generation);
        return;
    }
    m_play_to = to;
    m_play_box = box;
    m_last_shown_seconds = m_source->PictureSeconds(first);
    Deliver(first, box, generation);
    // The source's frame is only valid until its next call, so a clone is kept as the next
    // picture.
    if (const AVFrame* next = m_source->NextPicture()) m_next.reset(av_frame_clone(next));
    if (sound) {
        m_sink_input = m_sink->start();
        if (!m_sink_input || m_sink->error() != QAudio::NoError) {
            std::fprintf(stderr, "preview: the sound output cannot start; playing without sound\n");
            delete m_sink;
            m_sink = nullptr;
            m_sink_input = nullptr;
            m_source->StopAudio();
        }
    }
    // m_sink is null when there is no sound, and the clock then runs on the system clock.
    m_clock.Start(from, m_sink);
    FeedSound();
    m_sound_clock_seconds = from;
    m_sound_clock_moved.start();
    m_play = PlayState::running;
    m_tick->start(0);
}

bool PreviewWorker::StartSound(double from, double to, const QAudioDevice& device) {
    if (!m_source->HasAudio() || device.isNull()) return false; // the system clock keeps the time
    QAudioFormat format;
    format.setSampleFormat(QAudioFormat::Int16);
    format.setSampleRate(m_source->AudioSampleRate());
    // A 6-channel source asks for stereo; the source's resampler does the downmix.
    format.setChannelCount(std::clamp(m_source->AudioChannels(), 1, 2));
    if (!device.isFormatSupported(format)) {
        format = device.preferredFormat();
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format)) return false;
    }
    if (!m_source->StartAudio(from, to, format.sampleRate(), format.channelCount())) return false;
    m_sink = new QAudioSink(device, format, this);
    // At 48000 Hz stereo Int16 this is 48000 × 0.25 × 4 = 48000 bytes.
    m_sink->setBufferSize(format.bytesForDuration(sound_buffer_us));
    m_pcm.clear();
    m_pcm_taken = 0;
    m_sound_ended = false;
    return true;
}

void PreviewWorker::FeedSound() {
    if (!m_sink_input) return;
    // Only whole frames are written: with 4-byte frames and 4097 bytes free, at most 4096 go out.
    const qsizetype frame_bytes = std::max(1, m_sink->format().bytesPerFrame());
    qsizetype free_bytes = m_sink->bytesFree();
    while (free_bytes >= frame_bytes) {
        if (m_pcm_taken >= m_pcm.size()) {
            m_pcm.clear();
            m_pcm_taken = 0;
            // Once the sound has ended, ReadAudio is not called again.
            if (m_sound_ended || !m_source->ReadAudio(&m_pcm)) {
                m_sound_ended = true;
                return;
            }
            continue;
        }
        const qsizetype left = qsizetype((m_pcm.size() - m_pcm_taken) * sizeof(int16_t));
        const qsizetype bytes = std::min(left, free_bytes / frame_bytes * frame_bytes);
        const qint64 written =
            m_sink_input->write(reinterpret_cast<const char*>(m_pcm.data() + m_pcm_taken), bytes);
        if (written <= 0) return;
        // The clock derives the sound's time from the bytes written.
        m_clock.AddWritten(written);
        m_pcm_taken += size_t(written) / sizeof(int16_t);
        free_bytes -= written;
    }
}

void PreviewWorker::Tick() {
    // A timeout that was queued before a pause or stop does nothing.
    if (m_play != PlayState::running) return;
    FeedSound();
    WatchSoundClock();
    const double now = m_clock.Seconds();

    // The newest picture that is due; late ones before it are skipped.
    FramePtr due;
    // Picks the newest due picture. With now = 1.10 s and pictures at 1.00, 1.04, 1.08 and 1.12,
    // it delivers 1.08 and keeps 1.12.
    while (m_next && Seconds(m_next) <= now && Seconds(m_next) <= m_play_to) {
        due = std::move(m_next);
        if (const AVFrame* next = m_source->NextPicture()) m_next.reset(av_frame_clone(next));
    }
    if (due) {
        m_last_shown_seconds = Seconds(due);
        Deliver(due.get(), m_play_box, m_play_generation);
    }

    const bool pictures_done = !m_next || Seconds(m_next) > m_play_to;
    // The last picture has had its full length, e.g. a picture at 9.96 s with 0.04 s frames is
    // over at 10.00 s, and any followed sound has ended too.
    const bool video_over = !m_next && now >= m_last_shown_seconds + m_source->FrameSeconds() &&
                            (!m_clock.FollowsSink() || m_sound_ended);
    if (pictures_done && (now >= m_play_to || video_over)) {
        const quint64 generation = m_play_generation;
        StopPlay();
        emit Finished(generation);
        return;
    }
    int wait_ms = longest_tick_ms;
    // With the next picture at 1.12 s and now at 1.105 s, the wait is 15 ms; it is never over 20
    // ms, so the sound keeps being fed.
    if (m_next) wait_ms = std::clamp(int(std::ceil((Seconds(m_next) - now) * 1000)), 1, longest_tick_ms);
    m_tick->start(wait_ms);
}

void PreviewWorker::WatchSoundClock() {
    if (!m_sink || !m_clock.FollowsSink()) return;
    // When the sound is over, the output fails, or its time stands still for too long (an output that
    // takes no more sound), the pictures go on by the system clock.
    const bool failed = m_sink->error() != QAudio::NoError && m_sink->error() != QAudio::UnderrunError;
    const bool heard_all = m_sound_ended && m_sink->state() != QAudio::ActiveState;
    const double seconds = m_clock.Seconds();
    if (seconds != m_sound_clock_seconds) {
        m_sound_clock_seconds = seconds;
        m_sound_clock_moved.start();
    }
    const bool stuck = m_sound_clock_moved.elapsed() > stuck_sound_ms;
    if (failed || heard_all || stuck) {
        if (stuck)
            std::fprintf(stderr, "preview: the sound output stopped taking sound; playing on without it\n");
        // After this FollowsSink is false, so the watch stops.
        m_clock.DropSink();
    }
}

void PreviewWorker::Pause(quint64 generation) {
    // Recorded even when nothing plays, so older picture requests are still dropped.
    m_command_generation = generation;
    if (m_play != PlayState::running) return;
    m_play = PlayState::paused;
    m_tick->stop();
    m_clock.Pause();
    if (m_sink) m_sink->suspend();
}

void PreviewWorker::Resume(quint64 generation) {
    m_command_generation = generation;
    if (m_play != PlayState::paused) return;
    m_play_generation = generation;
    m_play = PlayState::running;
    m_clock.Resume();
    if (m_sink) m_sink->resume();
    // The paused time is not counted as a stuck output.
    m_sound_clock_moved.start();
    m_tick->start(0);
}

void PreviewWorker::Stop(quint64 generation) {
    m_command_generation = generation;
    StopPlay();
}

void PreviewWorker::StopPlay() {
    m_tick->stop();
    m_rest->start(); // a play that ends leaves the source idle too
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    m_sink_input = nullptr;
    // A fresh clock drops the pointer to the sink deleted above.
    m_clock = PlaybackClock();
    if (m_source) m_source->StopAudio();
    m_next.reset();
    m_pcm.clear();
    m_pcm_taken = 0;
    m_play = PlayState::idle;
}
