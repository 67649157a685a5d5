// A night's batch through the real window: a folder tree of short videos added at once, a watched folder
// that receives more of them while the run goes on, and a few damaged files among both. The window runs on
// the offscreen platform with its settings, data and cache in a temporary folder, the "Auto" number of
// conversions at once and one profile for everything.
//   night_batch_bench [TREE_FILES] [WATCHED_FILES] [SECONDS]     300, 20 and 2 by default
// Prints the run's wall time (from Start to the last task's end), the window's resident memory at the start,
// its peak and at the end, and checks what a person finds in the morning: every good file converted once,
// into the output folder's mirror of its tree; every damaged one said with its reason (at adding, or as a
// Failed row with a log); nothing written outside the output folder.
#include "bench/source_clip.h"
#include "bench/window_bench_support.h"
#include "jobs/settings/watched_folders_setting.h"
#include "profiles/profile_catalog.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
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
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace bench;

constexpr const char* profile_name = "Zune - H.264 320x240";
constexpr const char* containers[] = {"avi", "mp4", "mkv", "flv", "mpg"};

// Every file under `folder`, by its path relative to it.
std::map<QString, qint64> FilesUnder(const QString& folder) {
    std::map<QString, qint64> files;
    QDirIterator found(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        found.next();
        files[QDir(folder).relativeFilePath(found.filePath())] = found.fileInfo().size();
    }
    return files;
}

// `count` clips of `seconds` at 320x240, in the containers by turn, as `folder`/dN/name; written by a child
// so that the encoders' memory is not counted as the window's.
bool MakeClips(const QString& folder, int count, double seconds, const QString& prefix, bool in_tree) {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        for (int i = 0; i < count; ++i) {
            const char* container = containers[i % 5];
            const QString sub = in_tree ? QString("/day %1/part %2").arg(i / 60).arg(i / 20 % 3) : QString();
            QDir().mkpath(folder + sub);
            const QString path =
                QString("%1%2/%3%4.%5").arg(folder, sub, prefix).arg(i, 3, 10, QChar('0')).arg(container);
            mediagen::ClipSpec spec;
            spec.container = container;
            spec.duration_seconds = seconds;
            spec.width = 320;
            spec.height = 240;
            if (!MakeSourceClip(path.toStdString(), spec)) _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A good clip made bad: bytes of no format under a video's name, or a file cut to its first third.
void Damage(const QString& path, bool cut) {
    QFile file(path);
    if (cut) {
        file.open(QIODevice::ReadWrite);
        file.resize(file.size() / 3);
        return;
    }
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QByteArray bytes(64 * 1024, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919 + 13) % 251);
    file.write(bytes);
}

} // namespace

int main(int argc, char** argv) {
    const int tree_files = argc > 1 ? std::atoi(argv[1]) : 300;
    const int watched_files = argc > 2 ? std::atoi(argv[2]) : 20;
    const double seconds = argc > 3 ? std::atof(argv[3]) : 2.0;
    if (tree_files < 3 || watched_files < 1 || seconds <= 0) {
        std::fprintf(stderr, "usage: %s [TREE_FILES >= 3] [WATCHED_FILES >= 1] [SECONDS]\n", argv[0]);
        return 2;
    }

    QTemporaryDir work;
    if (!work.isValid()) return 1;
    const QString tree = work.filePath("videos");
    const QString arriving = work.filePath("arriving"); // made before the run, copied in during it
    const QString watched = work.filePath("watched");
    const QString output = work.filePath("output");
    for (const QString& folder : {work.filePath("home"), work.filePath("config"), watched, output})
        QDir().mkpath(folder);
    qputenv("HOME", work.filePath("home").toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", work.filePath("config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", work.filePath("cache").toLocal8Bit());
    qputenv("XDG_DATA_HOME", work.filePath("data").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, work.filePath("config"));

    if (!MakeClips(tree, tree_files, seconds, "clip", true) ||
        !MakeClips(arriving, watched_files, seconds, "late", false)) {
        std::fprintf(stderr, "the clips could not be made\n");
        return 1;
    }
    // Two damaged files in the tree, one among the arriving ones.
    const QStringList tree_videos = [&] {
        QStringList videos;
        for (const auto& [path, size] : FilesUnder(tree))
            videos << tree + "/" + path;
        return videos;
    }();
    // The cut one is an MP4 whose index was to come at the end: nothing can read it. (A cut AVI would be
    // converted as far as it goes, with a warning.)
    Damage(tree_videos[1], false);
    for (qsizetype i = tree_videos.size() / 2; i < tree_videos.size(); ++i)
        if (tree_videos[i].endsWith(".mp4")) {
            Damage(tree_videos[i], true);
            break;
        }
    const QStringList arriving_videos = QDir(arriving).entryList(QDir::Files, QDir::Name);
    Damage(arriving + "/" + arriving_videos[arriving_videos.size() / 2], false);
    const std::map<QString, qint64> tree_before = FilesUnder(tree);
    std::printf("%d clips of %.0f s at 320x240 (avi, mp4, mkv, flv, mpg) in a tree, %d arriving in a watched "
                "folder during the run, 3 damaged; profile \"%s\"\n",
                tree_files, seconds, watched_files, profile_name);

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Quillon");
    QApplication::setApplicationName("Quillon");
    SkinEngine skin;
    CQuillonApp::StartSkin(skin);
    RememberWatchSettings({{{watched.toStdString(), profile_name}}, true});

    int power_off_requests = 0;
    int failures = 0;
    auto check = [&](bool holds, const char* what) {
        std::printf("  %-64s %s\n", what, holds ? "yes" : "NO");
        failures += holds ? 0 : 1;
    };
    {
        CMainFrameDlg frame;
        auto* page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()),
                                     std::make_unique<RecordingPowerOff>(power_off_requests), skin, &frame);
        frame.SetPage(page, skin);
        frame.show();
        const PageControls& c = page->Controls();
        c.output_folder->setText(output);
        c.profile->setCurrentIndex(c.profile->findText(profile_name));
        MessageCloser closer;
        app.installEventFilter(&closer);
        RunEventsUntil([] { return false; }, 300);
        const double rss_start = ResidentMb();

        const Clock::time_point added_at = Clock::now();
        page->AddVideoFiles({tree});
        const double add_s = MsBetween(added_at, Clock::now()) / 1000;
        const QString add_message = closer.texts.isEmpty() ? QString() : closer.texts.first();

        // The arriving files are copied in one after another while the run goes on.
        int copied = 0;
        QTimer copier;
        copier.setInterval(1500);
        QObject::connect(&copier, &QTimer::timeout, [&] {
            if (copied >= arriving_videos.size()) return copier.stop();
            const QString name = arriving_videos[copied++];
            QFile::copy(arriving + "/" + name, watched + "/" + name);
        });
        double rss_peak = rss_start;
        QTimer sampler;
        sampler.setInterval(200);
        QObject::connect(&sampler, &QTimer::timeout, [&] { rss_peak = std::max(rss_peak, ResidentMb()); });

        const Clock::time_point start = Clock::now();
        Clock::time_point last_end = start;
        QObject::connect(page, &CQuillonDlg::RunFinished, [&] { last_end = Clock::now(); });
        sampler.start();
        copier.start();
        c.start->click();
        const size_t rows_expected = size_t(tree_files - 2 + watched_files);
        RunEventsUntil(
            [&] {
                return copied == watched_files && page->Tasks().size() >= rows_expected &&
                       !page->IsConverting() && page->Watcher().PendingCount() == 0;
            },
            6 * 3600 * 1000);
        sampler.stop();
        const double wall_s = MsBetween(start, last_end) / 1000;
        RunEventsUntil([] { return false; }, 1000);

        int finished = 0;
        int failed = 0;
        bool failed_said = true;
        for (const TaskRecord& task : page->Tasks()) {
            finished += task.status == task_finished;
            if (task.status != task_failed) continue;
            ++failed;
            failed_said = failed_said && task.failure_reason == "Not a video file Quillon can read" &&
                          QFile::exists(QString::fromStdString(task.log_path));
        }
        const std::map<QString, qint64> outputs = FilesUnder(output);
        int numbered = 0;
        for (const auto& [path, size] : outputs)
            numbered += path.contains("_2.");
        const std::map<QString, qint64> watched_after = FilesUnder(watched);

        std::printf("adding the tree: %.1f s; the run: %.1f s for %zu rows (%.2f s a file)\n", add_s, wall_s,
                    page->Tasks().size(), wall_s / double(page->Tasks().size()));
        std::printf("window memory: %.1f MB at start, %.1f MB peak during the run, %.1f MB at the end "
                    "(high-water mark %.1f MB)\n",
                    rss_start, rss_peak, ResidentMb(), ResidentMb("VmHWM:"));
        std::printf("morning:\n");
        check(finished == tree_files - 2 + watched_files - 1, "every good file finished");
        check(int(outputs.size()) == finished && numbered == 0, "one output each, none numbered _2");
        check(add_message.contains("These 2 files could not be added") &&
                  add_message.contains("not a video the program can read"),
              "the two damaged files of the tree said when added");
        check(failed == 1 && failed_said, "the damaged arriving file Failed with its reason and a log");
        const QString last = QDir(tree).relativeFilePath(tree_videos.last());
        check(outputs.count(last.left(last.lastIndexOf('.')) + ".mp4") == 1,
              "outputs in the mirror of the tree");
        check(FilesUnder(tree) == tree_before && int(watched_after.size()) == watched_files,
              "nothing written beside the sources");
        check(power_off_requests == 0, "no power-off asked for");
    }
    return failures == 0 ? 0 : 1;
}
