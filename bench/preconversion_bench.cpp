// What the pre-conversion of a RealMedia source costs. The real page in its frame, on the offscreen platform
// with its settings and cache folder in a temporary folder, converts the trim range (from 1/6 to 5/6 of the
// clip) of a generated 640x480 25 fps RealMedia clip with the "Zune - H.264 320x240" profile, twice:
//  1. as a ".rm" file, the two-step road: the video-edit control's child process writes the range into an
//     intermediate file while the window waits in its event loop, then the engine converts that file. Over
//     the pre-conversion alone (from the control's child appearing, with the task in its first phase, to
//     the control's completion) the window's process should stay near idle while the child does the work;
//  2. as a ".RM" copy of the same file, which the page does not flag, so the engine converts it directly
//     with the same settings and range.
// Both outputs are then compared with the source's own pictures over the range (see output_psnr.h).
//   preconversion_bench [SECONDS]      clip length, 30 by default
// Prints the pre-conversion's wall time, the window process's own CPU time over it (and its share of one
// core), the child's CPU time, the engine phase's wall and CPU time, then for each road its wall time (Start
// to the final message) and the luma and overall PSNR of its output against the source picture on show at
// the same moment; then the PSNR against the picture each output picture was made from, and how many source
// frames early or late the output shows its pictures. The generated picture changes strongly from one frame
// to the next, so a picture shown a frame early or late weighs far more in the first figures than coding.
#include "bench/output_psnr.h"
#include "bench/source_clip.h"
#include "jobs/preconversion/video_edit.h"
#include "platform/power_off.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "shell/range_slider.h"
#include "shell/skin_button.h"
#include "shell/skin_engine.h"
#include "tools/mediagen/mediagen.h"
#include "ui/page/page_controls.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* profile_name = "Zune - H.264 320x240";

double SecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// User and system CPU seconds of this process (RUSAGE_SELF, every thread) or of its reaped children
// (RUSAGE_CHILDREN).
double RusageCpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system CPU seconds of a running process as the kernel shows them; -1 when it cannot be read.
double ProcessCpuSeconds(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The command name in parentheses may hold spaces; the fields after it are plain numbers.
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(text.substr(name_end + 1));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i >= 14) ticks += std::atof(field.c_str()); // utime and stime
    return ticks / double(sysconf(_SC_CLK_TCK));
}

// A power-off that refuses: a benchmark never switches the machine off.
class NoPowerOff : public PowerOffAction {
  public:
    void PowerOff(Done done) override { done(false, QString("not in a benchmark")); }
    void CanPowerOff(Done done) override { done(false, QString("not in a benchmark")); }
    void Suspend(Done done) override { done(false, QString("not in a benchmark")); }
};

// Watches the window's video-edit control through one pre-conversion: its child process appearing (the
// task is then in its first phase) and the control's end, which comes before the driver moves the task to
// its second phase. Notes the wall and CPU times at both, and samples the child's own CPU time while it runs.
class PreconversionWatch : public QObject {
  public:
    PreconversionWatch(const CQuillonDlg& page, CVideoEdit& edit) : m_page(page), m_edit(edit) {
        m_edit.installEventFilter(this);
        // Connected before the driver's own connections, so these run first.
        connect(&m_edit, &CVideoEdit::Complete, this, [this] { End(true); });
        connect(&m_edit, &CVideoEdit::Failed, this, [this] { End(false); });
        connect(&m_sampler, &QTimer::timeout, this, &PreconversionWatch::SampleChild);
    }

    bool started = false, ended = false, completed = false;
    bool first_phase_at_start = false, first_phase_at_end = false;
    Clock::time_point start_at, end_at;
    double own_cpu_start = 0, own_cpu_end = 0, children_cpu_start = 0, children_cpu_end = 0;
    qint64 child_pid = 0;
    double child_cpu_seen = -1; // the child's CPU time at the last sample before it ended
    std::string intermediate_path;
    uintmax_t intermediate_bytes = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_edit && event->type() == QEvent::ChildAdded && !started) {
            // The child's QProcess is still being made; its process id is read once the control returned.
            started = true;
            start_at = Clock::now();
            own_cpu_start = RusageCpuSeconds(RUSAGE_SELF);
            children_cpu_start = RusageCpuSeconds(RUSAGE_CHILDREN);
            first_phase_at_start = Phase() == 1;
            QTimer::singleShot(0, this, &PreconversionWatch::FindChild);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    int Phase() const { return m_page.Tasks().empty() ? -1 : m_page.Tasks().front().preconversion_phase; }

    void FindChild() {
        if (const auto* child = m_edit.findChild<QProcess*>()) child_pid = child->processId();
        if (child_pid <= 0) return;
        SampleChild();
        m_sampler.start(250);
    }

    void SampleChild() {
        const double seen = ProcessCpuSeconds(child_pid);
        if (seen >= 0) child_cpu_seen = seen;
    }

    void End(bool complete) {
        if (ended) return;
        ended = true;
        completed = complete;
        end_at = Clock::now();
        own_cpu_end = RusageCpuSeconds(RUSAGE_SELF);
        // The control reports its end after the child was reaped, so its CPU time is counted by now.
        children_cpu_end = RusageCpuSeconds(RUSAGE_CHILDREN);
        m_sampler.stop();
        first_phase_at_end = Phase() == 1;
        if (!m_page.Tasks().empty()) intermediate_path = m_page.Tasks().front().intermediate_path;
        std::error_code error;
        intermediate_bytes = std::filesystem::file_size(intermediate_path, error);
        if (error) intermediate_bytes = 0;
    }

    const CQuillonDlg& m_page;
    CVideoEdit& m_edit;
    QTimer m_sampler;
};

// Notes when the run's final message appears and closes it as a user would with OK.
class FinalMessageWatch : public QObject {
  public:
    bool shown = false;
    Clock::time_point shown_at;
    double own_cpu_at_shown = 0;
    QString text;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !shown) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                shown = true;
                shown_at = Clock::now();
                own_cpu_at_shown = RusageCpuSeconds(RUSAGE_SELF);
                text = box->text().simplified();
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// One conversion of one source on the page.
struct Road {
    bool finished = false;
    bool flagged = false; // the page marked the task for pre-conversion
    double begin_seconds = 0, end_seconds = 0;
    double wall_seconds = 0;
    Clock::time_point message_at;
    double own_cpu_at_message = 0;
    std::string output_path;
};

// The range from `begin` to `end` seconds as the user sets it: the slider's thumbs placed there, then a
// Shift+Right and Shift+Left key on the slider, which report the selection (to the nearest pixel) to the
// page.
void SetTrim(const PageControls& c, double begin, double end) {
    c.slider->SetSelection(begin, end);
    QTest::keyClick(c.slider, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(c.slider, Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::processEvents();
}

// Adds `source` as the page's only task, sets its range and converts it; returns when the run's final
// message has been closed.
Road ConvertOnPage(CQuillonDlg& page, const QString& source, double begin, double end) {
    Road road;
    const PageControls& c = page.Controls();
    c.remove_all->click();
    page.AddVideoFiles({source});
    if (page.Tasks().size() != 1) return road;
    SetTrim(c, begin, end);
    const TaskRecord& task = page.Tasks().front();
    road.flagged = task.needs_preconversion == 1;
    road.begin_seconds = task.begin_seconds;
    road.end_seconds = task.end_seconds;

    FinalMessageWatch watch;
    qApp->installEventFilter(&watch);
    const Clock::time_point start = Clock::now();
    c.start->click(); // the run goes on in the event loop, in children
    if (!QTest::qWaitFor([&] { return !page.IsConverting() && watch.shown; }, 3600 * 1000))
        std::fprintf(stderr, "the run did not end within an hour\n");
    qApp->removeEventFilter(&watch);

    road.finished = page.Driver().LastRun().finished == 1 && watch.shown;
    road.message_at = watch.shown ? watch.shown_at : Clock::now();
    road.wall_seconds = SecondsBetween(start, road.message_at);
    road.own_cpu_at_message = watch.own_cpu_at_shown;
    road.output_path = page.Tasks().front().output_path;
    if (!road.finished)
        std::fprintf(stderr, "the run on %s did not finish: %s\n", source.toUtf8().constData(),
                     watch.text.toUtf8().constData());
    return road;
}

bool MakeSource(const QString& path, double seconds) {
    mediagen::ClipSpec spec;
    spec.container = "rm";
    spec.duration_seconds = seconds;
    spec.width = 640;
    spec.height = 480;
    return MakeSourceClip(path.toStdString(), spec);
}

bool PrintRoad(const char* name, const Road& road, const std::string& source) {
    const PsnrReport psnr = MeasurePsnr(source, road.begin_seconds, road.end_seconds, road.output_path);
    if (!psnr.ok) {
        std::fprintf(stderr, "no PSNR for the %s road: %s\n", name, psnr.error.c_str());
        return false;
    }
    std::printf("road=%s wall_s=%.3f psnr_y=%.2f psnr_yuv=%.2f frames=%d\n", name, road.wall_seconds,
                psnr.psnr_y, psnr.psnr_yuv, psnr.frames);
    std::printf("  same picture: psnr_y=%.2f psnr_yuv=%.2f frames=%d; shown on time: %d, source frames early "
                "(mean min max): %.2f %d %d\n",
                psnr.same_picture_psnr_y, psnr.same_picture_psnr_yuv, psnr.same_picture_frames,
                psnr.on_time_frames, psnr.offset_mean, psnr.offset_min, psnr.offset_max);
    return true;
}

// The pre-conversion phase (the window's own CPU time against the wall time, the child's CPU time) and the
// engine phase after it, up to the run's final message. false when the watch did not see a whole phase.
bool PrintPhases(const PreconversionWatch& precon, const Road& road, const std::string& cache) {
    if (!precon.started || !precon.ended || !precon.completed || precon.child_pid <= 0) {
        std::fprintf(stderr, "pre-conversion: started %d, ended %d, complete %d, child %lld\n",
                     precon.started, precon.ended, precon.completed,
                     static_cast<long long>(precon.child_pid));
        return false;
    }
    if (!precon.first_phase_at_start || !precon.first_phase_at_end)
        std::fprintf(stderr, "the task was not in its first phase at the %s of the pre-conversion\n",
                     precon.first_phase_at_start ? "end" : "start");
    if (precon.intermediate_path.rfind(cache, 0) != 0)
        std::fprintf(stderr, "the intermediate file %s is outside the cache folder %s\n",
                     precon.intermediate_path.c_str(), cache.c_str());
    const double wall = SecondsBetween(precon.start_at, precon.end_at);
    const double own_cpu = precon.own_cpu_end - precon.own_cpu_start;
    std::printf("phase1 wall_s=%.3f parent_cpu_s=%.3f parent_cpu_pct=%.1f child_cpu_s=%.3f child_pid=%lld "
                "child_cpu_last_sample_s=%.3f intermediate_mb=%.1f\n",
                wall, own_cpu, 100 * own_cpu / wall, precon.children_cpu_end - precon.children_cpu_start,
                static_cast<long long>(precon.child_pid), precon.child_cpu_seen,
                double(precon.intermediate_bytes) / 1e6);
    std::printf("phase2 wall_s=%.3f parent_cpu_s=%.3f\n", SecondsBetween(precon.end_at, road.message_at),
                road.own_cpu_at_message - precon.own_cpu_end);
    return precon.first_phase_at_start && precon.first_phase_at_end;
}

} // namespace

int main(int argc, char** argv) {
    const double clip_seconds = argc > 1 ? std::atof(argv[1]) : 30.0;
    // The frame index drawn into each picture repeats after max_frame_index + 1 frames.
    if (!(clip_seconds >= 3 && clip_seconds * 25 <= mediagen::max_frame_index)) {
        std::fprintf(stderr, "usage: %s [SECONDS]   (3 to %d)\n", argv[0], mediagen::max_frame_index / 25);
        return 2;
    }
    const double trim_begin = clip_seconds / 6, trim_end = clip_seconds * 5 / 6;

    // Settings, home, cache and output in a folder of our own: the benchmark never touches the user's.
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const QString home = work.filePath("home"), config = work.filePath("config");
    const QString cache = work.filePath("cache"), output = work.filePath("output");
    for (const QString& folder : {home, config, cache, output})
        QDir().mkpath(folder);
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", config.toLocal8Bit());
    qputenv("XDG_CACHE_HOME", cache.toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);

    // The same bytes under two names: ".rm" takes the two-step road, ".RM" the direct one.
    const QString two_step_source = work.filePath("two_step.rm"), direct_source = work.filePath("direct.RM");
    if (!MakeSource(two_step_source, clip_seconds) || !QFile::copy(two_step_source, direct_source)) return 1;
    std::printf("source: %.0f s of 640x480 25 fps RealVideo + RealAudio (rm), profile \"%s\"\n", clip_seconds,
                profile_name);

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillon");
    QApplication::setApplicationName("Quillon");

    SkinEngine skin;
    CQuillonApp::StartSkin(skin);

    Road two_step, direct;
    bool phases_ok = false;
    {
        CMainFrameDlg frame;
        auto* page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()), std::make_unique<NoPowerOff>(),
                                     skin, &frame);
        frame.SetPage(page, skin);
        frame.show();
        QCoreApplication::processEvents();

        const PageControls& c = page->Controls();
        const int profile = c.profile->findText(profile_name);
        if (profile < 0) {
            std::fprintf(stderr, "no profile \"%s\"\n", profile_name);
            return 1;
        }
        c.profile->setCurrentIndex(profile);
        c.output_folder->setText(output);

        PreconversionWatch precon(*page, page->VideoEdit());
        two_step = ConvertOnPage(*page, two_step_source, trim_begin, trim_end);
        direct = ConvertOnPage(*page, direct_source, trim_begin, trim_end);
        phases_ok = PrintPhases(precon, two_step, cache.toStdString());
    }
    skin.Shutdown();

    if (!two_step.flagged || direct.flagged) {
        std::fprintf(stderr, "the page flagged the .rm source %s and the .RM copy %s for pre-conversion\n",
                     two_step.flagged ? "as it should" : "not", direct.flagged ? "too" : "not");
        return 1;
    }
    std::printf("trim begin_s=%.3f end_s=%.3f (two-step), begin_s=%.3f end_s=%.3f (direct)\n",
                two_step.begin_seconds, two_step.end_seconds, direct.begin_seconds, direct.end_seconds);
    const bool two_step_ok =
        two_step.finished && PrintRoad("two-step", two_step, two_step_source.toStdString());
    const bool direct_ok = direct.finished && PrintRoad("direct", direct, direct_source.toStdString());
    return phases_ok && two_step_ok && direct_ok ? 0 : 1;
}
