/*
 * The UI-thread half of the preview. Each call posts its work to the PreviewWorker living on the
 * player's own thread and stamps it with a counter. The worker's signals come back through
 * OnOpened, OnPictureReady and OnFinished, which drop any answer whose stamp is no longer the
 * newest. m_source_generation counts Load and Unload, and m_generation counts the calls that ask
 * for pictures or end them.
 */
#include "preview/preview_player.h"

#include "preview/preview_worker.h"

#include <QMediaDevices>

PreviewPlayer::PreviewPlayer(QObject* parent) : QObject(parent), m_worker(new PreviewWorker) {
    m_thread.setObjectName("preview decoder");
    m_worker->moveToThread(&m_thread);
    // The worker has no parent, so it is deleted through this connection when the thread finishes.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &PreviewWorker::Opened, this, &PreviewPlayer::OnOpened);
    connect(m_worker, &PreviewWorker::PictureReady, this, &PreviewPlayer::OnPictureReady);
    connect(m_worker, &PreviewWorker::Finished, this, &PreviewPlayer::OnFinished);
    m_thread.start();
}

PreviewPlayer::~PreviewPlayer() {
    m_thread.quit();
    // Blocks until the thread has ended, so the worker no longer runs when the player's members
    // are destroyed.
    m_thread.wait();
}

void PreviewPlayer::Load(const QString& path) {
    // Both counters move: an Opened from an earlier Load no longer matches, and pictures still
    // coming for the old source are dropped too.
    const quint64 source = ++m_source_generation;
    ++m_generation;
    m_has_source = true;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, path, source] { worker->Open(path, source); }, Qt::QueuedConnection);
}

void PreviewPlayer::Unload() {
    ++m_source_generation;
    ++m_generation;
    m_has_source = false;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, source = m_source_generation] { worker->Close(source); },
        Qt::QueuedConnection);
}

void PreviewPlayer::ShowPicture(double seconds, QSize box) {
    // Called directly rather than queued. The worker keeps only the newest request under its
    // mutex, and the source stamp lets it hold a request until that source's Open has run.
    m_worker->RequestPicture(seconds, box, ++m_generation, m_source_generation);
}

void PreviewPlayer::Play(double from, double to, QSize box) {
    const quint64 generation = ++m_generation;
    // The device is looked up here: the sound system's bookkeeping belongs to the UI thread.
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, from, to, box, device, generation] {
            worker->Play(from, to, box, device, generation);
        },
        Qt::QueuedConnection);
}

void PreviewPlayer::Pause() {
    const quint64 generation = ++m_generation;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, generation] { worker->Pause(generation); }, Qt::QueuedConnection);
}

void PreviewPlayer::Resume() {
    // The worker's Resume tags the pictures that follow with this new counter, so they match
    // m_generation again.
    const quint64 generation = ++m_generation;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, generation] { worker->Resume(generation); }, Qt::QueuedConnection);
}

void PreviewPlayer::Stop() {
    const quint64 generation = ++m_generation;
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, generation] { worker->Stop(generation); }, Qt::QueuedConnection);
}

void PreviewPlayer::SetSubtitles(const QString& file, int stream_index, bool pictures) {
    // No counter is needed: queued calls run in order on the worker thread, so this lands after
    // any earlier Load's Open.
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, file, stream_index, pictures] { worker->SetSubtitles(file, stream_index, pictures); },
        Qt::QueuedConnection);
}

void PreviewPlayer::SetDecodeObserver(std::function<void()> observer) {
    QMetaObject::invokeMethod(
        m_worker,
        [worker = m_worker, observer = std::move(observer)] { worker->SetDecodeObserver(observer); },
        Qt::QueuedConnection);
}

void PreviewPlayer::OnOpened(quint64 source_generation, bool ok) {
    // An answer to an earlier Load or Unload, e.g. Opened(1) after a second Load has made the
    // counter 2, is ignored.
    if (source_generation != m_source_generation) return;
    if (!ok) m_has_source = false;
    emit LoadFinished(ok);
}

void PreviewPlayer::OnPictureReady(quint64 generation, const QImage& picture, double seconds) {
    if (generation == m_generation) emit PictureShown(picture, seconds);
}

void PreviewPlayer::OnFinished(quint64 generation) {
    if (generation == m_generation) emit Completed();
}
