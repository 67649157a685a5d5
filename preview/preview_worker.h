// The decoding side of the preview player. It lives on the player's worker thread: every operation but
// RequestPicture runs there, queued by the player, and its results go back as signals.
#pragma once

#include "preview/picture_scaler.h"
#include "preview/playback_clock.h"
#include "preview/preview_source.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

class PreviewWorker : public QObject {
    Q_OBJECT
  public:
    explicit PreviewWorker(QObject* parent = nullptr);
    ~PreviewWorker() override;

    // Any thread: remembers the newest request for a picture of the source opened by the Open (or Close)
    // of `source_generation`, and makes sure one ServePicture is queued. A request not yet served when a
    // newer one comes is dropped.
    void RequestPicture(double seconds, QSize box, quint64 generation, quint64 source_generation);

    // Opens `path`, closing what was open; Opened follows.
    void Open(const QString& path, quint64 source_generation);
    void Close(quint64 source_generation);
    // Decodes the newest requested picture; PictureReady follows. A play started before it stops.
    void ServePicture();
    // Plays from `from` to `to` seconds, the sound through `device` (none when null); pictures come as
    // PictureReady, and Finished at the end.
    void Play(double from, double to, QSize box, const QAudioDevice& device, quint64 generation);
    void Pause(quint64 generation);
    void Resume(quint64 generation);
    void Stop(quint64 generation);
    void SetDecodeObserver(std::function<void()> observer);
    // Burns these subtitles into the open source's pictures (PreviewSource::SetSubtitles); an Open forgets them.
    void SetSubtitles(const QString& file, int stream_index, bool pictures);

  signals:
    void Opened(quint64 source_generation, bool ok);
    void PictureReady(quint64 generation, const QImage& picture, double seconds);
    void Finished(quint64 generation);

  private:
    enum class PlayState { idle, running, paused };

    void Tick();
    bool StartSound(double from, double to, const QAudioDevice& device);
    void WatchSoundClock();
    void FeedSound();
    void StopPlay();
    void QueueServe();
    void Deliver(const AVFrame* picture, QSize box, quint64 generation);
    double Seconds(const FramePtr& picture) const { return m_source->PictureSeconds(picture.get()); }

    std::unique_ptr<PreviewSource> m_source;
    PictureScaler m_scaler;
    std::function<void()> m_decode_observer;

    struct PictureRequest {
        double seconds = 0;
        QSize box;
        quint64 generation = 0;
        quint64 source_generation = 0;
        bool pending = false;
    };
    std::mutex m_request_mutex;
    PictureRequest m_request; // guarded by m_request_mutex
    std::atomic<bool> m_serve_queued{false};
    quint64 m_command_generation = 0; // of the newest play, pause, resume or stop
    quint64 m_source_generation = 0;  // of the newest Open or Close done

    PlayState m_play = PlayState::idle;
    quint64 m_play_generation = 0;
    double m_play_to = 0;
    QSize m_play_box;
    FramePtr m_next; // the next picture of the play, decoded ahead
    double m_last_shown_seconds = 0;
    QTimer* m_tick;
    QTimer* m_rest; // lets the source rest once nothing has been asked of it for a while
    PlaybackClock m_clock;

    QAudioSink* m_sink = nullptr; // a child, while a play has sound
    QIODevice* m_sink_input = nullptr;
    std::vector<int16_t> m_pcm; // decoded sound not yet taken by the sink
    size_t m_pcm_taken = 0;
    bool m_sound_ended = false;
    double m_sound_clock_seconds = 0;  // the sound's time when last seen moving,
    QElapsedTimer m_sound_clock_moved; // and since when it stands
};
