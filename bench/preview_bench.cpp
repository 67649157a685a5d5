// How quickly the preview answers a thumb, and how free the window stays while a thumb is dragged. A
// generated 1280x720 H.264 clip is opened by the preview player on the offscreen platform:
//  1. for positions near the start and near the end, the time from asking for the picture (what a thumb's
//     release does) to that picture painted in a preview view of the window's size;
//  2. for five seconds, a new picture asked for every 16 ms at positions sweeping back and forth over the
//     clip, as a dragged thumb does, while a 1 ms timer on the window's thread notes when it runs: the
//     longest gap between two of its runs is how long a click or a repaint could have waited.
//   preview_bench [SECONDS]      clip length, 30 by default
#include "bench/source_clip.h"
#include "preview/picture_view.h"
#include "preview/preview_player.h"
#include "tools/mediagen/mediagen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

const QSize preview_size(300, 210);

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Asks for the picture at `seconds` and waits until it has been painted; the milliseconds it took, or -1.
double TimeToPicture(PreviewPlayer& player, PreviewPictureView& view, double seconds) {
    QEventLoop loop;
    QElapsedTimer clock;
    double painted_ms = -1;
    const QMetaObject::Connection shown =
        QObject::connect(&player, &PreviewPlayer::PictureShown, &view, [&](const QImage& picture, double) {
            view.SetPicture(picture);
            view.repaint();
            painted_ms = double(clock.nsecsElapsed()) / 1e6;
            loop.quit();
        });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    clock.start();
    player.ShowPicture(seconds, preview_size);
    loop.exec();
    QObject::disconnect(shown);
    return painted_ms;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double clip_seconds = argc > 1 ? std::max(10.0, std::atof(argv[1])) : 30.0;

    QTemporaryDir folder;
    const QString path = folder.filePath("preview.mp4");
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.width = 1280;
    spec.height = 720;
    spec.duration_seconds = clip_seconds;
    spec.video_bitrate_kbps = 2500;
    if (!MakeSourceClip(path.toStdString(), spec)) return 1;

    PreviewPlayer player;
    PreviewPictureView view;
    view.resize(preview_size);
    view.show();
    bool loaded = false;
    {
        QEventLoop loop;
        QObject::connect(&player, &PreviewPlayer::LoadFinished, &loop, [&](bool ok) {
            loaded = ok;
            loop.quit();
        });
        player.Load(path);
        loop.exec();
    }
    if (!loaded) {
        std::fprintf(stderr, "preview_bench: the preview cannot open the clip\n");
        return 1;
    }

    std::printf("1280x720 H.264 clip of %.0f s (key frame every 12 pictures), preview %dx%d\n", clip_seconds,
                preview_size.width(), preview_size.height());
    const struct {
        const char* name;
        double first;
    } places[] = {{"near the start", 0.3}, {"near the end", clip_seconds - 2.0}};
    for (const auto& place : places) {
        std::vector<double> times;
        // Positions a few pictures apart, each reached from the other side of the clip: every one seeks.
        for (int i = 0; i < 8; ++i) {
            TimeToPicture(player, view, place.first < 1 ? clip_seconds - 1 : 0.1);
            times.push_back(TimeToPicture(player, view, place.first + 0.17 * i));
        }
        std::printf("thumb release to picture painted, %s: median %.1f ms, longest %.1f ms\n", place.name,
                    Median(times), *std::max_element(times.begin(), times.end()));
    }

    // The drag: requests every 16 ms, the window's own timer every 1 ms.
    QElapsedTimer clock;
    clock.start();
    double last_tick_ms = 0, longest_gap_ms = 0;
    int pictures = 0, requests = 0;
    QObject::connect(&player, &PreviewPlayer::PictureShown, &view, [&](const QImage& picture, double) {
        view.SetPicture(picture);
        ++pictures;
    });
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const double now = double(clock.nsecsElapsed()) / 1e6;
        longest_gap_ms = std::max(longest_gap_ms, now - last_tick_ms);
        last_tick_ms = now;
    });
    QTimer drag;
    drag.setTimerType(Qt::PreciseTimer);
    QObject::connect(&drag, &QTimer::timeout, [&] {
        // Back and forth over the whole clip once a second.
        const double phase = std::fmod(double(clock.elapsed()) / 1000.0, 1.0);
        const double along = phase < 0.5 ? phase * 2 : 2 - phase * 2;
        player.ShowPicture(along * clip_seconds, preview_size);
        ++requests;
    });
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    last_tick_ms = double(clock.nsecsElapsed()) / 1e6;
    ticker.start(1);
    drag.start(16);
    loop.exec();
    std::printf("5 s thumb drag back and forth: %d requests, %d pictures shown, longest gap in the window's "
                "events %.1f ms\n",
                requests, pictures, longest_gap_ms);
    return 0;
}
