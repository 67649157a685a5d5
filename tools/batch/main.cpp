// quillon-batch: converts a list of files without a window, with the same driver, profiles and engine
// program as the window, several files at once.
#include "jobs/output/output_place.h"
#include "jobs/reports/failure_reasons.h"
#include "jobs/run/conversion_driver.h"
#include "jobs/settings/output_folder_setting.h"
#include "jobs/settings/own_profile_file.h"
#include "jobs/settings/simultaneous_setting.h"
#include "jobs/task/task_list.h"
#include "jobs/watch/folder_videos.h"
#include "profiles/memory_choice_box.h"
#include "profiles/own_profiles.h"
#include "profiles/profile_catalog.h"
#include "profiles/setting_boxes.h"
#include "tools/batch/batch_options.h"
#include "tools/batch/batch_tracks.h"
#include "tools/batch/batch_watch.h"
#include "tools/batch/batch_window.h"
#include "tools/batch/stderr_capture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr int exit_finished = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;
constexpr int exit_stopped = 130;

volatile std::sig_atomic_t interrupted = 0; // how many Ctrl-C came, up to two
int interrupt_pipe[2] = {-1, -1};

// Only a count and a byte: the byte wakes the event loop, which turns the first into the Stop command and the
// second into the end of every child, so the summary still says which files were cut. The children on the
// same terminal get the Ctrl-C too and finish their files (at the second, they end at once). A third Ctrl-C
// finds the default action back in place and ends the program without a word.
void OnInterrupt(int) {
    if (interrupted < 2) interrupted = interrupted + 1;
    if (interrupted >= 2) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGINT, &fallback, nullptr);
    }
    const int saved_errno = errno;
    if (interrupt_pipe[1] >= 0) {
        const ssize_t written = write(interrupt_pipe[1], "", 1);
        static_cast<void>(written); // a full pipe already holds a wake-up
    }
    errno = saved_errno;
}

void CatchInterrupt() {
    if (pipe2(interrupt_pipe, O_CLOEXEC | O_NONBLOCK) != 0) interrupt_pipe[0] = interrupt_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    // A reader of the output that goes away (a pager, a pipe closed by the same Ctrl-C) must not end the
    // program before the children have completed the files they are writing.
    signal(SIGPIPE, SIG_IGN);
}

// The rows being converted when Ctrl-C came, for the summary.
struct InterruptedRows {
    std::vector<int> at_first;  // at the first: each completes its file, unless a second Ctrl-C cuts it
    std::vector<int> at_second; // at the second: ended at once
    bool second_handled = false;

    static bool Holds(const std::vector<int>& rows, size_t row) {
        return std::find(rows.begin(), rows.end(), int(row)) != rows.end();
    }
};

// Turns Ctrl-C into the driver's Stop, from the event loop. While folders are watched it ends the watching
// instead, and the files being converted complete (their children do not see the terminal's Ctrl-C). The
// second ends every child at once.
void WatchInterrupt(QSocketNotifier& notifier, ConversionDriver& driver, BatchWatch& watch,
                    InterruptedRows& rows) {
    QObject::connect(&notifier, &QSocketNotifier::activated, [&driver, &watch, &rows] {
        char drained[64];
        while (read(interrupt_pipe[0], drained, sizeof drained) > 0) {
        }
        if (!interrupted) return;
        if (rows.at_first.empty()) rows.at_first = driver.ConvertingRows();
        if (interrupted >= 2 && !rows.second_handled) {
            rows.second_handled = true;
            watch.Stop();
            if (!driver.Converting()) {
                QCoreApplication::quit();
                return;
            }
            rows.at_second = driver.ConvertingRows();
            // A cut file is not taken: a later start converts it again.
            watch.LeaveUntaken(rows.at_second);
            std::printf("Ending at once; the files being converted are cut .\n");
            std::fflush(stdout);
            if (!driver.StopRequested()) driver.StopConverting();
            driver.StopConverting(); // the second Stop ends whatever still runs
            return;
        }
        if (interrupted >= 2) return;
        if (watch.Watching()) {
            watch.Stop();
            std::printf("Watching ends; the files being converted complete (a second Ctrl-C ends at once) .\n");
            std::fflush(stdout);
            if (driver.Converting())
                driver.StopAfterCurrentTasks();
            else
                QCoreApplication::quit();
            return;
        }
        if (driver.Converting() && !driver.StopRequested()) {
            std::printf(
                "Stopping; the files being converted are completed (a second Ctrl-C ends at once) .\n");
            std::fflush(stdout);
            driver.StopConverting();
        }
    });
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The Select Profile index that `choice` names: a whole index, else a name (exact, then ignoring case).
std::optional<int> ProfileIndex(const std::vector<std::string>& names, const std::string& choice) {
    if (!choice.empty() &&
        std::all_of(choice.begin(), choice.end(), [](unsigned char c) { return std::isdigit(c); })) {
        if (choice.size() > 9) return std::nullopt;
        const int index = std::stoi(choice);
        return index < int(names.size()) ? std::optional<int>(index) : std::nullopt;
    }
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == choice) return int(i);
    std::optional<int> found;
    for (size_t i = 0; i < names.size(); ++i) {
        if (Lower(names[i]) != Lower(choice)) continue;
        if (found) return std::nullopt; // ambiguous
        found = int(i);
    }
    return found;
}

// Every entry by its index; the user's own profiles are marked, as they are only on this account.
void ListProfiles(ProfileCatalog& catalog, const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i)
        std::printf("%3zu  %s%s\n", i, names[i].c_str(), catalog.IsOwnProfile(int(i)) ? "  (own)" : "");
}

std::string Items(const MemoryChoiceBox& box) {
    std::string text;
    for (const std::string& item : box.Items())
        text += (text.empty() ? "" : ", ") + ("\"" + item + "\"");
    return text;
}

int Usage(const std::string& error) {
    std::fprintf(stderr, "quillon-batch: %s\n\n%s", error.c_str(), BatchUsage().c_str());
    return exit_usage;
}

// A well-formed line that asks for something that is not there.
int Refuse(const std::string& error) {
    std::fprintf(stderr, "quillon-batch: %s\n", error.c_str());
    return exit_usage;
}

std::string Squeezed(const std::string& text) {
    std::string result;
    for (unsigned char c : text)
        if (!std::isspace(c)) result += char(std::tolower(c));
    return result;
}

// The item `text` names: as the box finds it, else the one equal to it when blanks and case are ignored
// ("768kbps" for "768   kbps"), else the only one whose text before its remark in parentheses or before its
// unit matches ("320x240" for "320x240 (QVGA)", "25" for "25  fps").
int FindSettingItem(const MemoryChoiceBox& box, const std::string& text) {
    const int item = box.FindItem(text);
    if (item >= 0) return item;
    const std::string wanted = Squeezed(text);
    if (wanted.empty()) return -1;
    for (int i = 0; i < box.ItemCount(); ++i)
        if (Squeezed(box.ItemText(i)) == wanted) return i;
    for (const char* ends : {"(", " (%"}) {
        int found = -1;
        bool ambiguous = false;
        for (int i = 0; i < box.ItemCount(); ++i) {
            const std::string item_text = box.ItemText(i);
            const size_t start = item_text.find_first_not_of(' ');
            if (start == std::string::npos) continue;
            if (Squeezed(item_text.substr(start, item_text.find_first_of(ends, start) - start)) != wanted)
                continue;
            ambiguous = ambiguous || found >= 0;
            found = i;
        }
        if (found >= 0) return ambiguous ? -1 : found;
    }
    return -1;
}

// A path the engine reads as the local file meant, whatever it starts with.
std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

// A path as the person reads it: names are bytes, and those that are no UTF-8 show a replacement character.
std::string Shown(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path)).toStdString();
}

// The last line of a failed task's reason: the plain sentence, or the engine's "Conversion failed: ..." line
// when there is none.
std::string SummaryReason(const std::string& reason) {
    const size_t end = reason.find_last_not_of("\n ");
    if (end == std::string::npos) return "nothing was written";
    const size_t start = reason.find_last_of('\n', end);
    return reason.substr(start == std::string::npos ? 0 : start + 1,
                         end + 1 - (start == std::string::npos ? 0 : start + 1));
}

// One source to convert: a file named on the line, or one found in a folder named there, with the sub-folder
// that keeps its place in that folder's tree.
struct BatchSource {
    std::string path;
    std::optional<double> from_seconds;
    std::optional<double> to_seconds;
    std::string subfolder;
};

// The files of the line, each folder replaced by the videos in its tree; a folder without any is said.
std::vector<BatchSource> SourcesOf(const std::vector<BatchFile>& files, FILE* messages) {
    std::vector<BatchSource> sources;
    for (const BatchFile& file : files) {
        std::error_code error;
        if (!std::filesystem::is_directory(file.path, error)) {
            sources.push_back({file.path, file.from_seconds, file.to_seconds, {}});
            continue;
        }
        const std::vector<std::string> videos = VideosInFolderTree(file.path);
        if (videos.empty()) std::fprintf(messages, "the folder %s holds no video\n", file.path.c_str());
        for (const std::string& video : videos)
            sources.push_back({video, file.from_seconds, file.to_seconds, SubfolderInTree(file.path, video)});
    }
    return sources;
}

// Leaves only the failed tasks checked, for one more run of them; false when none failed.
bool TakeFailedForRetry(TaskArray& tasks) {
    bool any = false;
    for (TaskRecord& task : tasks) {
        task.checked = task.status == task_failed;
        any = any || task.checked;
    }
    return any;
}

} // namespace

int main(int argc, char** argv) {
    // The event loop the video-edit control delivers its events through.
    QCoreApplication application(argc, argv);
    std::string error;
    const std::optional<BatchOptions> parsed =
        ParseBatchArguments(std::vector<std::string>(argv + 1, argv + std::max(argc, 1)), error);
    if (!parsed) return Usage(error);
    const BatchOptions& options = *parsed;
    if (options.help) {
        std::printf("%s", BatchUsage().c_str());
        return exit_finished;
    }

    ProfileCatalog catalog(SettingFolderOf(RunningProgramFolder()));
    {
        OwnProfilesLoad own = LoadOwnProfiles(OwnProfileFilePath());
        if (!own.problem.empty()) std::fprintf(stderr, "quillon-batch: %s\n", own.problem.c_str());
        catalog.SetOwnProfiles(std::move(own.profiles));
    }
    const std::vector<std::string> names = catalog.ProfileNames();
    if (names.empty()) {
        std::fprintf(stderr, "quillon-batch: no profile could be read from %s\n",
                     catalog.ProfileFile().c_str());
        return exit_failed;
    }
    if (options.list_profiles) {
        ListProfiles(catalog, names);
        return exit_finished;
    }

    // The boxes start as the window's do after its start-up, then take the choices of the command line.
    MemoryChoiceBox profile_box;
    MemorySettingBoxes setting_boxes;
    const SettingBoxes boxes = setting_boxes.View();
    catalog.FillBoxes(profile_box, boxes);
    const std::optional<int> profile = ProfileIndex(names, options.profile);
    if (!profile) return Refuse("no profile " + options.profile + " (see --list-profiles)");
    profile_box.SetSelectedIndex(*profile);
    if (!options.sets.empty() && *profile != 0)
        return Refuse("--set works only with --profile 0 (" + names[0] + ")");
    for (const auto& [list_name, text] : options.sets) {
        const std::optional<SettingList> list = SettingListFromName(list_name);
        if (!list) return Usage("--set: no setting list " + list_name);
        MemoryChoiceBox& box = setting_boxes[*list];
        const int item = FindSettingItem(box, text);
        if (item < 0)
            return Refuse("--set " + list_name + ": no item " + text + "; the items are " + Items(box));
        box.SetSelectedIndex(item);
    }

    const std::string folder =
        Absolute(options.output_folder ? *options.output_folder : WindowOutputFolder());
    std::error_code folder_error;
    if (!std::filesystem::is_directory(folder, folder_error)) {
        std::fprintf(stderr, "quillon-batch: the output folder %s does not exist\n", folder.c_str());
        return exit_failed;
    }

    // One set of settings for every file of the command.
    OutputSettings chosen;
    ResetOutputSettings(chosen);
    catalog.Apply(profile_box, boxes, chosen);
    ApplyBatchTrackPreferences(options, chosen);
    const std::string profile_name = *profile == 0 ? std::string() : names[size_t(*profile)];

    CatchInterrupt();
    TaskArray tasks;
    ConversionSettings settings;
    std::vector<std::pair<std::string, std::string>> unopened; // path, why
    {
        // The probe's own diagnostics stay out of sight; the message below says what matters.
        StderrCapture quiet;
        for (const BatchSource& file : SourcesOf(options.files, quiet.Real())) {
            if (interrupted) break;
            MediaInfo info;
            if (!settings.ProbeFile(Absolute(file.path), info)) {
                std::fprintf(quiet.Real(), "the file %s could not be opened , sorry !\n",
                             Shown(file.path).c_str());
                unopened.emplace_back(file.path, UnopenedSourceReason(file.path));
                continue;
            }
            TaskRecord task = NewTaskFromProbe(file.path, info);
            task.output_subfolder = file.subfolder;
            if (file.from_seconds) task.begin_seconds = *file.from_seconds;
            if (file.to_seconds) task.end_seconds = *file.to_seconds;
            task.settings = chosen;
            task.profile_name = profile_name;
            ApplyBatchTrackChoice(options, task);
            AppendTask(tasks, task);
        }
    }
    if (interrupted) {
        std::printf("Conversion stopped before it started .\n");
        return exit_stopped;
    }
    const bool watching = !options.queue.watch_folders.empty();
    std::vector<std::string> watch_folders;
    for (const std::string& watched : options.queue.watch_folders)
        watch_folders.push_back(Absolute(watched));
    if (const std::string problem = BatchWatch::FoldersProblem(watch_folders, folder); !problem.empty())
        return Refuse(problem);

    BatchWindow window(folder, tasks, isatty(STDOUT_FILENO) == 1);
    ConversionDriver driver(window, tasks, settings);
    driver.SetOutputRules(options.queue.rules);
    driver.SetSimultaneousConversions(options.jobs ? *options.jobs : RememberedSimultaneousConversions());
    driver.SetChildrenApartFromTerminal(watching);
    BatchWatch watch(driver, settings, [&](TaskRecord& task) {
        task.settings = chosen;
        task.profile_name = profile_name;
        ApplyBatchTrackChoice(options, task);
    });
    InterruptedRows interrupted_rows;
    std::optional<QSocketNotifier> interrupt_notifier;
    if (interrupt_pipe[0] >= 0) {
        interrupt_notifier.emplace(interrupt_pipe[0], QSocketNotifier::Read);
        WatchInterrupt(*interrupt_notifier, driver, watch, interrupted_rows);
    }
    {
        // The program's own diagnostics (a pre-conversion's) stay out of the progress lines; a failed task's
        // reason is shown with its line.
        StderrCapture capture;
        window.SetCapture(&capture);
        // A watching command goes on after a run until Ctrl-C ends the watching.
        QObject::connect(
            &driver, &ConversionDriver::RunFinished, &application,
            [&watch] {
                if (!watch.Watching()) QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        driver.StartConverting();
        if (watching) {
            watch.Start(watch_folders, folder, capture.Real());
            for (const std::string& watched : watch_folders)
                std::printf("Watching %s for new videos (Ctrl-C ends) .\n", watched.c_str());
            std::fflush(stdout);
        }
        if (driver.Converting() || watching) application.exec();
        // A failed file is tried again, up to --retry more times; a file that fails the same way twice says so.
        for (int attempt = 1; attempt <= options.queue.retries && !interrupted && !driver.StopRequested(); ++attempt) {
            if (!TakeFailedForRetry(tasks)) break;
            std::printf("Trying the failed files again (%d of %d) .\n", attempt, options.queue.retries);
            driver.StartConverting();
            if (driver.Converting()) application.exec();
        }
        window.SetCapture(nullptr);
    }

    // The summary: every file with how it ended, where a written one is, and why a failed one failed.
    if (!tasks.empty()) std::printf("\n");
    const StderrCapture quiet_probe; // the libraries' words on a cut file stay out of sight
    for (size_t row = 0; row < tasks.size(); ++row) {
        const TaskRecord& task = tasks[row];
        // A file ended by the second Ctrl-C: here, or by the same Ctrl-C on the terminal its converter
        // shares, which leaves a file that does not open.
        std::error_code missing;
        const bool written = task.status != task_not_converted && !task.output_path.empty() &&
                             std::filesystem::is_regular_file(task.output_path, missing);
        const bool ended_short = task.status == task_stopped || task.status == task_failed;
        MediaInfo output_info;
        const bool cut =
            ended_short && interrupted >= 2 &&
            ((task.status == task_failed && InterruptedRows::Holds(interrupted_rows.at_second, row)) ||
             (written && InterruptedRows::Holds(interrupted_rows.at_first, row) &&
              !settings.ProbeFile(task.output_path, output_info)));
        const char* state = cut                            ? "Cut"
                            : task.status == task_finished ? "Finished"
                            : task.status == task_failed   ? "Failed"
                            : task.status == task_stopped  ? "Stopped"
                            : task.status == task_skipped  ? "Skipped"
                                                           : "Not converted";
        // A failed or cut run can leave the start of a file behind; it is named, never removed.
        std::string line = Shown(task.source_path);
        if (written) line += " -> " + Shown(task.output_path);
        if (cut)
            line += written ? " (cut by Ctrl-C; it may not play)" : " (cut by Ctrl-C)";
        else if (written && task.status == task_failed)
            line += " (incomplete)";
        if (task.status == task_failed && !cut) line += ": " + SummaryReason(task.failure_reason);
        if (task.status == task_finished && !task.warning.empty())
            line += " (with a warning: " + task.warning + ")";
        std::printf("%-14s %s\n", state, line.c_str());
    }
    for (const auto& [path, reason] : unopened)
        std::printf("%-14s %s: %s\n", "Not opened", Shown(path).c_str(), reason.c_str());
    for (const std::string& path : watch.Unopened())
        std::printf("%-14s %s: %s\n", "Not opened", Shown(path).c_str(), UnopenedSourceReason(path).c_str());
    std::fflush(stdout);

    // Ctrl-C is how watching ends: the run is judged by its files, unless it left files unconverted or cut.
    const bool left_waiting = std::any_of(tasks.begin(), tasks.end(), [](const TaskRecord& t) {
        return t.status == task_not_converted || t.status == task_stopped;
    });
    if (driver.StopRequested() || !interrupted_rows.at_second.empty() ||
        (interrupted && (!watching || left_waiting)))
        return exit_stopped;
    const bool all_finished =
        unopened.empty() && watch.Unopened().empty() && std::all_of(tasks.begin(), tasks.end(), [](const TaskRecord& t) {
            return t.status == task_finished || t.status == task_skipped;
        });
    return all_finished ? exit_finished : exit_failed;
}
