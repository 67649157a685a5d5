// How long the window goes without handling its events while two tasks convert in children, what it holds
// in memory before, during and after a run, and how long a Stop takes until every child has ended with a file
// that plays. The real page in its frame, on the offscreen platform with its settings in a temporary folder,
// converts a generated 1280x720 H.264 clip twice at once with the "Zune - H.264 320x240" profile. A 1 ms
// timer of the window notes every time it runs; the gaps between two runs are how long a click or a repaint
// can wait.
//   window_pump_bench [SECONDS]      clip length, 30 by default
// Prints the timer's runs, the median, 99th-percentile and longest gap, the window's resident memory at
// start, its peak during the run and after it, the run's wall time, the Stop figures, and its memory once a
// 1080p 10-bit video is added and shown in the preview.
#include "bench/source_clip.h"
#include "bench/window_bench_support.h"
#include "engine/engine.h"
#include "platform/power_off.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "shell/skin_engine.h"
#include "tools/mediagen/mediagen.h"
#include "ui/page/page_controls.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr const char* profile_name = "Zune - H.264 320x240";

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    const size_t rank = size_t(std::ceil(fraction * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// A 25 fps H.264 clip with AAC sound in MP4, `seconds` long, 1280x720 unless told (and in the encoder's
// pixel format unless told). Written by a child process, so that the encoder's memory is not counted as the
// window's.
bool MakeSource(const QString& path, double seconds, int width = 1280, int height = 720,
                const char* pixel_format = "") {
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = seconds;
    spec.width = width;
    spec.height = height;
    spec.pixel_format = pixel_format;
    spec.video_bitrate_kbps = 4000;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) _exit(MakeSourceClip(path.toStdString(), spec) ? 0 : 1);
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const double clip_seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    if (clip_seconds <= 0) {
        std::fprintf(stderr, "usage: %s [SECONDS]\n", argv[0]);
        return 2;
    }

    // Settings, home and output in a folder of our own: the benchmark never touches the user's settings.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString home = work.filePath("home");
    const QString config = work.filePath("config");
    const QString output = work.filePath("output");
    for (const QString& folder : {home, config, output})
        QDir().mkpath(folder);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_CACHE_HOME", work.filePath("cache").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);

    const QString source = work.filePath("source.mp4");
    if (!MakeSource(source, clip_seconds)) return 1;
    std::printf("source: %.0f s of 1280x720 25 fps H.264 (mp4), twice at once, profile \"%s\"\n", clip_seconds,
                profile_name);

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillon");
    QApplication::setApplicationName("Quillon");

    SkinEngine skin;
    CQuillonApp::StartSkin(skin);

    int power_off_requests = 0;
    bool finished = false;
    {
        CMainFrameDlg frame;
        auto* page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()),
                                     std::make_unique<RecordingPowerOff>(power_off_requests), skin, &frame);
        frame.SetPage(page, skin);
        frame.show();
        QCoreApplication::processEvents();

        page->AddVideoFiles({source, source});
        const PageControls& c = page->Controls();
        const int profile = c.profile->findText(profile_name);
        if (profile < 0 || page->Tasks().size() != 2) {
            std::fprintf(stderr, "no profile \"%s\" or the clips were not added\n", profile_name);
            return 1;
        }
        c.profile->setCurrentIndex(profile);
        c.output_folder->setText(output);
        page->Driver().SetSimultaneousConversions(2);
        RunEventsUntil([] { return false; }, 300);
        const double rss_start = ResidentMb();

        // The run, with the window's timer and its memory watched.
        std::vector<Clock::time_point> ticks;
        double rss_peak = rss_start;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ticks.push_back(Clock::now());
            if (ticks.size() % 100 == 0) rss_peak = std::max(rss_peak, ResidentMb());
        });
        MessageCloser closer;
        app.installEventFilter(&closer);
        const Clock::time_point start = Clock::now();
        tick.start();
        c.start->click();
        RunEventsUntil([&] { return !page->IsConverting() && closer.shown; }, 3600 * 1000);
        tick.stop();
        finished = page->Driver().LastRun().finished == 2;
        const double wall_s = MsBetween(start, closer.shown_at) / 1000;
        RunEventsUntil([] { return false; }, 1000);
        const double rss_after = ResidentMb();

        std::vector<double> gaps;
        for (size_t i = 1; i < ticks.size(); ++i)
            gaps.push_back(MsBetween(ticks[i - 1], ticks[i]));
        std::sort(gaps.begin(), gaps.end());
        std::printf("result=%d timer_runs=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.2f over_16ms=%d wall_s=%.3f\n",
                    finished ? 0 : 1, ticks.size(), Percentile(gaps, 0.5), Percentile(gaps, 0.99),
                    gaps.empty() ? 0 : gaps.back(),
                    int(std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 16; })), wall_s);
        std::printf("window resident memory: start %.0f MB, peak during the run %.0f MB, after %.0f MB\n",
                    rss_start, rss_peak, rss_after);
        std::printf("final message: %s\n", closer.text.toUtf8().constData());

        // Stop: both tasks converted again, Stop pressed once both children have written for a while.
        for (const int row : {0, 1})
            page->Driver().Tasks()[size_t(row)].status = task_not_converted;
        closer.shown = false;
        c.start->click();
        RunEventsUntil([&] {
            return page->Tasks()[0].done_seconds > clip_seconds / 4 && page->Tasks()[1].done_seconds > 0;
        }, 3600 * 1000);
        const Clock::time_point stop_at = Clock::now();
        c.stop->click();
        RunEventsUntil([&] { return !page->IsConverting(); }, 60 * 1000);
        const double stop_ms = MsBetween(stop_at, Clock::now());
        RunEventsUntil([&] { return closer.shown; }, 10 * 1000);
        app.removeEventFilter(&closer);
        int playable = 0;
        for (const TaskRecord& task : page->Tasks()) {
            MediaInfo info;
            playable += task.status == task_stopped && probe_media_file(task.output_path, info) == 1 &&
                        info.duration > 0;
        }
        std::printf("stop: %.0f ms from Stop until every child had ended; %d of 2 stopped files play\n", stop_ms,
                    playable);

        // A phone's 1080p 10-bit video added and shown in the preview: the heaviest picture it holds.
        const QString deep = work.filePath("deep.mp4");
        if (MakeSource(deep, 4, 1920, 1080, "yuv420p10le")) {
            page->AddVideoFiles({deep});
            c.task_list->SelectRows({int(page->Tasks().size()) - 1});
            RunEventsUntil([] { return false; }, 3000);
            std::printf("window resident memory: three rows idle, the third a 1080p 10-bit video in the preview "
                        "%.0f MB\n",
                        ResidentMb());
        }
    }
    skin.Shutdown();
    return finished && power_off_requests == 0 ? 0 : 1;
}
