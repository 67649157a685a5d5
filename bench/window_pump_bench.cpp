// How long the window goes without handling its events while a conversion runs on its thread. The real page
// in its frame, on the offscreen platform with its settings in a temporary folder, converts a generated
// 1280x720 H.264 clip with the "Zune - H.264 320x240" profile; the engine's message pump is replaced by one
// that notes the time of every call and then does what the page's own pump does. The gaps between two calls
// are how long a click or a repaint can wait.
//   window_pump_bench [SECONDS]      clip length, 60 by default
// Prints the pump calls, the median, 99th-percentile and longest gap, the time spent inside the pump, the
// longest gaps with where in the run they fell, and the conversion's wall time.
#include "bench/source_clip.h"
#include "engine/engine.h"
#include "platform/power_off.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "shell/skin_button.h"
#include "shell/skin_engine.h"
#include "tools/mediagen/mediagen.h"
#include "ui/combo_choice_box.h"
#include "ui/page_controls.h"
#include "ui/quillon_dlg.h"

#include <QApplication>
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
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* profile_name = "Zune - H.264 320x240";

double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A power-off that only counts the requests: a benchmark never switches the machine off.
class RecordingPowerOff : public PowerOffAction {
  public:
    explicit RecordingPowerOff(int& requests) : m_requests(requests) {}
    void PowerOff(Done done) override {
        ++m_requests;
        done(true, QString());
    }
    void CanPowerOff(Done done) override { done(true, QString()); }

  private:
    int& m_requests;
};

// The times of the pump's calls and how long each call took.
struct PumpLog {
    std::vector<Clock::time_point> calls;
    double longest_inside_ms = 0;
    double total_inside_ms = 0;
};

void TimedPump(void* context) {
    auto* log = static_cast<PumpLog*>(context);
    const Clock::time_point now = Clock::now();
    log->calls.push_back(now);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const double inside = MsBetween(now, Clock::now());
    log->longest_inside_ms = std::max(log->longest_inside_ms, inside);
    log->total_inside_ms += inside;
}

// Notes when the Start button comes back (the driver is done with the engine) and when the run's final
// message appears, and closes the message as a user would with OK.
class RunEndWatcher : public QObject {
  public:
    explicit RunEndWatcher(const QWidget* start_button) : m_start_button(start_button) {}

    Clock::time_point start_back_at, shown_at;
    QString text;
    bool start_back = false, shown = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched == m_start_button && !start_back) {
            start_back_at = Clock::now();
            start_back = true;
        }
        if (event->type() == QEvent::Show && !shown) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                shown_at = Clock::now();
                shown = true;
                text = box->text().simplified();
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    const QWidget* m_start_button;
};

double Percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    const size_t rank = size_t(std::ceil(fraction * double(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

// A 1280x720 25 fps H.264 clip with AAC sound in MP4, `seconds` long.
bool MakeSource(const QString& path, double seconds) {
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = seconds;
    spec.width = 1280;
    spec.height = 720;
    spec.video_bitrate_kbps = 4000;
    return MakeSourceClip(path.toStdString(), spec);
}

void PrintReport(const PumpLog& log, const RunEndWatcher& watcher, Clock::time_point start, bool finished) {
    std::vector<double> gaps;
    for (size_t i = 1; i < log.calls.size(); ++i)
        gaps.push_back(MsBetween(log.calls[i - 1], log.calls[i]));
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    std::vector<size_t> longest(gaps.size());
    for (size_t i = 0; i < longest.size(); ++i)
        longest[i] = i;
    std::sort(longest.begin(), longest.end(), [&gaps](size_t a, size_t b) { return gaps[a] > gaps[b]; });

    // After the last call come the engine's flush and trailer and the driver's end of run; the window waits
    // until the final message box runs an event loop of its own.
    const Clock::time_point end = watcher.shown ? watcher.shown_at : Clock::now();
    const double tail_ms = MsBetween(log.calls.back(), end);
    const int over_target = int(std::count_if(gaps.begin(), gaps.end(), [](double gap) { return gap > 50; }));
    std::printf("result=%d pump_calls=%zu median_ms=%.2f p99_ms=%.2f max_ms=%.2f over_50ms=%d tail_ms=%.1f "
                "wall_s=%.3f\n",
                finished ? 0 : 1, log.calls.size(), Percentile(sorted, 0.5), Percentile(sorted, 0.99),
                sorted.back(), over_target, tail_ms, MsBetween(start, end) / 1000);
    std::printf("final message: %s\n", watcher.text.toUtf8().constData());
    std::printf("inside the pump: longest %.2f ms, %.1f ms in all\n", log.longest_inside_ms,
                log.total_inside_ms);
    std::printf("from Start to the first call (the driver's own, before the task): %.1f ms\n",
                MsBetween(start, log.calls.front()));
    if (watcher.start_back)
        std::printf("after the last call: %.1f ms until the engine's run is over (Start shown again), "
                    "%.1f ms more until the final message\n",
                    MsBetween(log.calls.back(), watcher.start_back_at),
                    MsBetween(watcher.start_back_at, end));
    std::printf("longest gaps (ms, between calls N and N+1, seconds into the run):\n");
    for (size_t i = 0; i < std::min<size_t>(8, longest.size()); ++i) {
        const size_t gap = longest[i];
        std::printf("  %8.2f  calls %zu-%zu  %.2f s\n", gaps[gap], gap + 1, gap + 2,
                    MsBetween(start, log.calls[gap + 1]) / 1000);
    }
}

} // namespace

int main(int argc, char** argv) {
    const double clip_seconds = argc > 1 ? std::atof(argv[1]) : 60.0;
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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);

    const QString source = work.filePath("source.mp4");
    if (!MakeSource(source, clip_seconds)) return 1;
    std::printf("source: %.0f s of 1280x720 25 fps H.264 (mp4), profile \"%s\"\n", clip_seconds,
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

        page->AddVideoFiles({source});
        const PageControls& c = page->Controls();
        const int profile = c.profile->findText(profile_name);
        if (profile < 0 || page->Tasks().size() != 1) {
            std::fprintf(stderr, "no profile \"%s\" or the clip was not added\n", profile_name);
            return 1;
        }
        c.profile->setCurrentIndex(profile);
        c.output_folder->setText(output);
        QCoreApplication::processEvents();

        PumpLog log;
        RunEndWatcher watcher(c.start);
        app.installEventFilter(&watcher);
        set_message_pump(TimedPump, &log);
        const Clock::time_point start = Clock::now();
        c.start->click(); // returns when the run is over and its message closed
        set_message_pump(nullptr, nullptr);
        app.removeEventFilter(&watcher);

        if (log.calls.size() < 2) {
            std::fprintf(stderr, "the pump ran %zu times\n", log.calls.size());
            return 1;
        }
        finished = page->Driver().LastRun().finished == 1;
        PrintReport(log, watcher, start, finished);
    }
    skin.Shutdown();
    return finished && power_off_requests == 0 ? 0 : 1;
}
