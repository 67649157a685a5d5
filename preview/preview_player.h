// PreviewPlayer: shows a source's pictures and plays it with sound, for the preview area of the main
// window. It lives on the UI thread and returns at once from every call: a worker thread of its own opens
// and decodes the source, and the results come back as signals on the UI thread. Each call makes the
// results of the calls before it out of date; those are never signalled.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThread>

#include <functional>

class PreviewWorker;

class PreviewPlayer : public QObject {
    Q_OBJECT
  public:
    explicit PreviewPlayer(QObject* parent = nullptr);
    // Stops the worker thread and waits for it.
    ~PreviewPlayer() override;

    // Opens the file at `path`, closing what was open; LoadFinished follows. A file that cannot be
    // previewed (unreadable, no video, video that cannot be decoded) fails quietly.
    void Load(const QString& path);
    // Closes the source.
    void Unload();
    // True from a Load until it fails or the source is unloaded.
    bool HasSource() const { return m_has_source; }
    // Asks for the picture at `seconds` (the source's time stamps), fitted into `box` with its shape
    // kept; PictureShown follows. Stops a play. While requests come faster than pictures are decoded, only
    // the newest is decoded.
    void ShowPicture(double seconds, QSize box);
    // Plays from `from` to `to` seconds, with sound where there is any; pictures come as PictureShown and
    // Completed at the end.
    void Play(double from, double to, QSize box);
    // Holds a play where it is; no picture comes until Resume.
    void Pause();
    // Goes on with a paused play from where it was held.
    void Resume();
    // Ends a play; no picture or completion of it comes after this.
    void Stop();

    // Burns subtitle stream `stream_index` of `file` into the pictures of the source loaded last, as the
    // conversion will (text through libass when `pictures` is false; DVD, DVB, PGS pictures when true); an
    // empty `file` shows none. Call after Load; a later Load starts without subtitles. The next picture
    // asked for shows them.
    void SetSubtitles(const QString& file, int stream_index, bool pictures);

    // Called on the decoding thread for every decoded picture (diagnostics and tests).
    void SetDecodeObserver(std::function<void()> observer);

  signals:
    // The newest Load opened its file (true) or could not (false).
    void LoadFinished(bool ok);
    // A picture for the newest request or of the running play, and its time in seconds.
    void PictureShown(const QImage& picture, double seconds);
    // The running play reached its end.
    void Completed();

  private:
    void OnOpened(quint64 source_generation, bool ok);
    void OnPictureReady(quint64 generation, const QImage& picture, double seconds);
    void OnFinished(quint64 generation);

    QThread m_thread;
    PreviewWorker* m_worker;         // lives on m_thread, deleted when it ends
    quint64 m_generation = 0;        // of the newest call that asks for pictures or ends them
    quint64 m_source_generation = 0; // of the newest Load or Unload
    bool m_has_source = false;
};
