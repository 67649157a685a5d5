#include "jobs/run/conversion_driver.h"

#include "jobs/arguments/engine_path.h"
#include "jobs/arguments/task_arguments.h"
#include "jobs/output/output_naming.h"
#include "jobs/output/output_place.h"
#include "jobs/preconversion/preconversion_job.h"
#include "jobs/reports/failure_reasons.h"
#include "jobs/reports/task_log.h"
#include "jobs/run/engine_child.h"
#include "jobs/run/progress_display.h"
#include "jobs/run/thread_share.h"
#include "jobs/task/expected_size.h"

#include <QThread>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

int64_t SteadyMs() {
    static const auto process_start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 process_start)
        .count();
}

bool RegularFileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

bool EmptyFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0 &&
           !error;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr const char* empty_range = "The trim range is empty: its end is at its beginning";

// A range whose end the user has put on its beginning holds nothing to convert. A source of unknown length
// (0, 0) converts whole.
bool EmptyTrimRange(const TaskRecord& task) {
    return task.duration_seconds > 0 && task.end_seconds <= task.begin_seconds;
}

// The engine's last report puts its position at the range's end once everything is written; a stop that came
// after it cut nothing off.
bool WholeRangeWritten(const TaskRecord& task) {
    constexpr double end_tolerance_seconds = 0.1;
    const double span = task.end_seconds - task.begin_seconds;
    return span > 0 && task.done_seconds >= span - end_tolerance_seconds;
}

constexpr const char* killed_after_stop =
    "The converter did not finish its file after Stop and was ended; the file may not play";

} // namespace

ConversionDriver::ConversionDriver(ConversionWindow& window, TaskArray& tasks, ConversionSettings& settings)
    : clock_ms(SteadyMs), m_window(window), m_tasks(tasks), m_settings(settings),
      m_engine_program(EngineChild::DefaultProgram()) {
    m_kill_timer.setSingleShot(true);
    connect(&m_kill_timer, &QTimer::timeout, this, [this] { KillJobs(killed_after_stop); });
}

ConversionDriver::~ConversionDriver() {
    // The jobs go with their objects (a child asked to finish its file first); nothing reports any more.
    for (Slot& slot : m_slots)
        if (slot.job) slot.job->disconnect(this);
}

std::vector<int> ConversionDriver::ConvertingRows() const {
    std::vector<int> rows;
    for (const Slot& slot : m_slots)
        rows.push_back(slot.row);
    return rows;
}

qint64 ConversionDriver::ChildProcessId(int row) const {
    for (const Slot& slot : m_slots)
        if (slot.row == row && slot.job) return slot.job->ProcessId();
    return 0;
}

ConversionDriver::Slot* ConversionDriver::SlotOf(int row) {
    for (Slot& slot : m_slots)
        if (slot.row == row) return &slot;
    return nullptr;
}

void ConversionDriver::StartConverting() {
    if (m_converting || m_tasks.empty()) return;

    const std::string folder = m_window.OutputFolderText();
    if (folder.empty()) {
        m_window.ShowMessage(CenterMessageText("Please set the output directory firstly !"), "Error");
        return;
    }
    // Finished rows keep their files and unchecked rows sit this run out, so a Start after a Stop goes on
    // where the run ended instead of writing every file once more.
    std::vector<int> rows;
    for (int i = 0; i < int(m_tasks.size()); ++i)
        if (TaskTakesPartInRun(m_tasks[size_t(i)])) rows.push_back(i);
    if (rows.empty()) {
        m_window.ShowMessage(CenterMessageText("Every checked video is already converted ."), "Information");
        return;
    }
    // A size limit too small for its row's length would give no picture worth the name: said before anything
    // is written, for every such row at once.
    std::string too_small;
    for (const int row : rows) {
        const TaskRecord& task = m_tasks[size_t(row)];
        const std::string problem = SizeLimitProblem(task.settings, task.end_seconds - task.begin_seconds);
        if (!problem.empty()) too_small += "\n" + FileNameOf(task.source_path) + ": " + problem;
    }
    if (!too_small.empty()) {
        m_window.ShowMessage("Nothing was converted: a size limit is too small." + too_small, "Error");
        return;
    }

    m_converting = true;
    m_folder = folder;
    // The last run's stops are forgotten before the window shows this one: it asks whether Pause is offered.
    m_control.Begin();
    m_window.ShowConvertingButtons(true);
    m_window.PreviewStop();
    m_run_rows = rows;
    m_queue.assign(rows.begin(), rows.end());
    m_redo_paths.clear();
    for (const int row : rows) {
        RememberRedoPath(row);
        ResetTaskProgress(m_tasks[size_t(row)]);
    }
    m_window.RedrawColumn(4);
    m_slot_count = ResolveSimultaneousConversions(m_simultaneous);
    m_run_start_clock = WorkMs();
    EmitRunProgress();
    FillSlots();
}

void ConversionDriver::RememberRedoPath(int row) {
    const TaskRecord& task = m_tasks[size_t(row)];
    const std::string extension = OutputExtension(task.settings.format);
    const std::string left = UnfinishedOutputToRewrite(task, EnginePath(m_folder), extension);
    if (!left.empty()) m_redo_paths[row] = left;
    RemoveUnfinishedOutputLeftBehind(task, EnginePath(m_folder), extension);
}

int ConversionDriver::TakeNextRow() {
    std::vector<int> left_out;
    for (const int row : m_queue)
        if (!TaskTakesPartInRun(m_tasks[size_t(row)])) left_out.push_back(row);
    if (!left_out.empty()) LeaveRun(left_out);
    // The one video-edit control writes one intermediate file at a time: a RealMedia task waits for it
    // while the tasks behind it go ahead.
    const bool control_busy = VideoEditBusy();
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (control_busy && m_tasks[size_t(*it)].needs_preconversion == 1) continue;
        const int row = *it;
        m_queue.erase(it);
        return row;
    }
    return -1;
}

void ConversionDriver::FillSlots() {
    // A task that ends while it starts (its output cannot be created) comes back here; the outer call
    // carries on.
    if (m_filling || !m_converting) return;
    m_filling = true;
    while (m_control.StartsTasks() && int(m_slots.size()) < m_slot_count) {
        const int row = TakeNextRow();
        if (row < 0) break;
        StartTask(row);
    }
    m_filling = false;
    if (m_slots.empty() && (m_queue.empty() || m_control.Stopping())) FinishRun();
}

void ConversionDriver::StartTask(int row) {
    Slot slot;
    slot.row = row;
    slot.start_clock = WorkMs();
    m_slots.push_back(slot);
    m_window.TaskStarting(row);
    m_window.RedrawCell(row, 4); // "Starting…" until its first report

    const TaskRecord& task = m_tasks[size_t(row)];
    if (EmptyTrimRange(task)) {
        EndTask(row, task_failed, empty_range);
        return;
    }
    // Its settings may have changed while it waited: a size limit chosen then is checked as Start checks.
    if (const std::string problem = SizeLimitProblem(task.settings, task.end_seconds - task.begin_seconds);
        !problem.empty()) {
        EndTask(row, task_failed, problem);
        return;
    }
    if (m_tasks[size_t(row)].needs_preconversion == 1) {
        if (!StartPreconversion(row)) {
            const TaskRecord& task = m_tasks[size_t(row)];
            EndTask(row, task_failed, task.failure_reason);
        }
        return;
    }
    StartEngine(row);
}

void ConversionDriver::StartEngine(int row) {
    TaskRecord& task = m_tasks[size_t(row)];
    const bool preconverted = task.needs_preconversion == 1;
    // A task that was stopped or failed converts again over the file it left, rather than beside it: the
    // user asked for this task's output, and a pile of unfinished copies is nobody's wish.
    std::string output_path;
    auto redo = m_redo_paths.find(row);
    // The row's format may have changed while it waited: its unfinished file then has the wrong name and
    // goes, and the row gets a new one.
    if (redo != m_redo_paths.end() &&
        std::filesystem::path(redo->second).extension() != "." + OutputExtension(task.settings.format)) {
        std::error_code ignored;
        std::filesystem::remove(redo->second, ignored);
        m_redo_paths.erase(redo);
        redo = m_redo_paths.end();
    }
    if (redo != m_redo_paths.end() && RegularFileExists(redo->second)) {
        output_path = redo->second;
        std::filesystem::path name(output_path);
        task.output_name = name.stem().string();
    } else {
        const OutputPlace place = PlaceOutput(EnginePath(m_folder), task, m_output_rules, m_tasks);
        if (place.skipped || place.path.empty()) {
            task.output_path.clear(); // nothing of this run's: the file that is there is the user's
            EndTask(row, place.skipped ? task_skipped : task_failed, place.error);
            return;
        }
        output_path = place.path;
    }
    task.output_path = output_path;
    m_window.RedrawCell(row, 3);

    // Every field is written, so nothing of the previous task remains. An intermediate file holds just the
    // trim range, so the engine converts all of it.
    ConversionSettings& s = m_settings;
    s.output_file = output_path;
    s.input_file = EnginePath(preconverted ? task.intermediate_path : task.source_path);
    s.start_time = preconverted ? -1.0 : task.begin_seconds;
    s.end_time = preconverted ? -1.0 : task.end_seconds;
    s.title = task.title;
    FillOutputFields(task.settings, s);
    FillTrackFields(task, preconverted, s);
    s.BuildArguments();
    // The child gets the vector the in-process engine would get, after its program name.
    const std::vector<std::string>& entries = s.arguments.Entries();
    const std::vector<std::string> arguments(entries.begin() + 1, entries.end());

    // The child's reports find its row through its slot, which follows the row when the list is reordered.
    auto* child = new EngineChild(this);
    child->SetApartFromTerminal(m_children_apart);
    connect(child, &EngineChild::Progress, this, [this, child](double time_seconds, qint64 size_kb) {
        OnChildProgress(RowOf(child), time_seconds, size_kb);
    });
    connect(child, &EngineChild::Finished, this,
            [this, child](const ChildOutcome& outcome) { OnChildFinished(RowOf(child), outcome); });
    // The cores are shared among the children that can run beside this one, not among the slots: a run of
    // one task, or of fewer tasks than slots, gives its children every core.
    const int together = std::min(m_slot_count, int(m_slots.size() + m_queue.size()));
    if (!child->Start(m_engine_program, arguments, ThreadShare(QThread::idealThreadCount(), together))) {
        const std::string reason = child->FailureText();
        delete child;
        EndTask(row, task_failed, reason);
        return;
    }
    if (Slot* slot = SlotOf(row)) {
        slot->job = child;
        slot->job_start_clock = WorkMs();
    }
}

bool ConversionDriver::StartPreconversion(int row) {
    auto* job = new PreconversionJob(m_window.VideoEdit(), m_intermediates, this);
    const bool started = job->Start(m_tasks[size_t(row)]);
    m_window.RedrawCell(row, 4); // its first phase, at 0 %
    if (!started) {
        delete job;
        return false;
    }
    // Its reports find the row through its slot, as a child's do.
    connect(job, &PreconversionJob::Progress, this, [this, job](double position, double total) {
        OnPreconversionProgress(RowOf(job), position, total);
    });
    connect(job, &PreconversionJob::Complete, this, [this, job] { OnPreconversionComplete(RowOf(job)); });
    connect(job, &PreconversionJob::Failed, this,
            [this, job](const std::string& why) { OnPreconversionFailed(RowOf(job), why); });
    if (Slot* slot = SlotOf(row)) {
        slot->job = job;
        slot->job_start_clock = WorkMs();
    }
    return true;
}

void ConversionDriver::OnPreconversionProgress(int row, double position, double total) {
    Slot* slot = SlotOf(row);
    if (!slot) return;
    ApplyPreconversionProgress(m_tasks[size_t(row)], position, total, WorkMs() - slot->job_start_clock);
    m_window.RedrawCell(row, 4);
    EmitRunProgress();
}

void ConversionDriver::OnPreconversionComplete(int row) {
    if (row < 0) return;
    TaskRecord& task = m_tasks[size_t(row)];
    task.preconversion_phase = 2;
    task.preconversion_finished = 1;
    if (Slot* slot = SlotOf(row)) DropJob(*slot);
    m_window.RedrawCell(row, 4);
    // The control is free for the next RealMedia task while this one's engine converts the intermediate.
    StartEngine(row);
    FillSlots();
}

void ConversionDriver::OnPreconversionFailed(int row, const std::string& why) {
    if (row < 0) return;
    EndTask(row, task_failed, why);
}

bool ConversionDriver::VideoEditBusy() const {
    return std::any_of(m_slots.begin(), m_slots.end(), [](const Slot& slot) {
        return qobject_cast<const PreconversionJob*>(slot.job) != nullptr;
    });
}

void ConversionDriver::OnChildProgress(int row, double time_seconds, qint64 size_kb) {
    Slot* slot = SlotOf(row);
    if (!slot) return;
    ProgressRecord record;
    record.time_seconds = time_seconds;
    record.size_kb = size_kb;
    ApplyEngineProgress(m_tasks[size_t(row)], record, WorkMs() - slot->start_clock);
    m_window.RedrawCell(row, 4);
    EmitRunProgress();
}

void ConversionDriver::OnChildFinished(int row, const ChildOutcome& outcome) {
    if (row < 0) return;
    TaskRecord& task = m_tasks[size_t(row)];
    const std::string& path = task.output_path;
    // A file the engine created and wrote nothing into is no output (an empty reservation included).
    const int status =
        TaskOutcome(outcome.result, RegularFileExists(path) && !EmptyFile(path), WholeRangeWritten(task));
    task.warning = status == task_finished ? outcome.warning : std::string();
    const std::string reason = status == task_failed ? TaskFailureReason(outcome, task) : std::string();
    task.log_path = KeepChildRunLog(task.source_path, task.picture_light, outcome, status, reason);
    EndTask(row, status, reason);
}

void ConversionDriver::EndTask(int row, int status, const std::string& reason) {
    TaskRecord& task = m_tasks[size_t(row)];
    task.status = status;
    task.failure_reason = status == task_failed ? RepeatedFailureReason(task.previous_failure, reason) : "";
    if (task.needs_preconversion == 1) m_intermediates.Remove(task.intermediate_path);
    // The empty file that only reserved the name goes; anything the engine wrote stays for the user.
    if (status != task_finished && !task.output_path.empty() && EmptyFile(task.output_path)) {
        std::error_code ignored;
        std::filesystem::remove(task.output_path, ignored);
    }

    for (auto it = m_slots.begin(); it != m_slots.end(); ++it) {
        if (it->row != row) continue;
        DropJob(*it);
        m_slots.erase(it);
        break;
    }
    m_window.RedrawCell(row, 4);
    EmitRunProgress();
    FillSlots();
}

void ConversionDriver::DropJob(Slot& slot) {
    if (!slot.job) return;
    // Ended from inside its own signal: the object goes once the signal is delivered.
    slot.job->disconnect(this);
    slot.job->deleteLater();
    slot.job = nullptr;
}

void ConversionDriver::StopConverting() {
    if (!m_converting) return;
    if (!m_control.RequestStop()) {
        // A second Stop: whatever still runs ends now.
        ResumeRun();
        KillJobs(killed_after_stop);
        return;
    }
    // A paused child cannot finish its file: it goes on, to end (no new task starts once the stop is asked).
    ResumeRun();
    if (!m_converting) return;
    // A child finishes its file; a pre-conversion, whose intermediate is of no use once the run stops, has
    // ended at once and its task ends here.
    std::vector<int> ended;
    for (Slot& slot : m_slots)
        if (slot.job && slot.job->RequestStop()) ended.push_back(slot.row);
    for (const int row : ended)
        EndTask(row, task_stopped, {});
    if (m_converting && !m_slots.empty()) m_kill_timer.start(m_stop_grace_ms);
    if (m_converting) EmitRunProgress(); // the window stops offering what no longer changes the run
    FillSlots();
}

void ConversionDriver::KillJobs(const std::string& reason) {
    for (Slot& slot : m_slots)
        if (slot.job) slot.job->Kill(reason);
}

void ConversionDriver::EmitRunProgress() {
    emit RunProgressed(CurrentProgress());
}

RunProgress ConversionDriver::CurrentProgress() const {
    return RunProgressOf(m_tasks, m_run_rows, int(m_slots.size()), WorkMs() - m_run_start_clock);
}

void ConversionDriver::FinishRun() {
    m_kill_timer.stop();
    RunSummary summary;
    summary.stop_requested = m_control.Stopping();
    summary.output_folder = m_folder;
    for (const int row : m_run_rows) {
        const TaskRecord& task = m_tasks[size_t(row)];
        ++summary.task_count;
        summary.finished += task.status == task_finished;
        summary.stopped += task.status == task_stopped;
        summary.skipped += task.status == task_skipped;
        if (task.status == task_failed) {
            ++summary.failed;
            summary.failures.push_back({row, FileNameOf(task.source_path), task.failure_reason});
        }
    }
    m_last_run = summary;

    m_converting = false;
    m_window.ShowConvertingButtons(false);
    emit RunFinished(summary);

    if (m_window.TakeOverRunEnd(summary)) return;
    const FinalMessage message = FinalMessageOf(summary);
    m_window.ShowFinalMessage(CenterMessageText(message.text), message.caption, FailureDetailsOf(summary),
                              summary.output_folder);
}

int ConversionDriver::RowOf(const TaskJob* job) const {
    for (const Slot& slot : m_slots)
        if (slot.job == job) return slot.row;
    return -1;
}

bool ConversionDriver::TaskStarted(int row) const {
    return std::any_of(m_slots.begin(), m_slots.end(), [row](const Slot& slot) { return slot.row == row; });
}

void ConversionDriver::PauseRun() {
    if (!m_converting || !m_control.Pause(clock_ms())) return;
    for (Slot& slot : m_slots)
        if (slot.job) slot.job->Pause();
    EmitRunProgress();
}

void ConversionDriver::ResumeRun() {
    if (!m_control.Resume(clock_ms())) return;
    for (Slot& slot : m_slots)
        if (slot.job) slot.job->Resume();
    EmitRunProgress();
    // A task that ended while the run was paused left its slot free.
    FillSlots();
}

void ConversionDriver::StopAfterCurrentTasks() {
    if (!m_converting || !m_control.StopAfterCurrent()) return;
    // A paused run would never get to its end.
    ResumeRun();
    EmitRunProgress(); // the window's title says the run is ending
    FillSlots();
}

void ConversionDriver::GoOnAfterCurrentTasks() {
    if (!m_converting || !m_control.WithdrawStopAfterCurrent()) return;
    EmitRunProgress();
    // The slots that emptied while the run was ending take the waiting tasks again.
    FillSlots();
}

// The driver keeps rows by their index in the list; a move remaps every index it holds (its slots, waiting
// rows, run rows and the files to rewrite), so the jobs' reports, which find their row through their slot,
// keep landing on the row that moved.
void ConversionDriver::FollowMove(const std::vector<int>& order) {
    std::vector<int> new_row_of(order.size(), -1);
    for (size_t new_row = 0; new_row < order.size(); ++new_row)
        if (order[new_row] >= 0 && size_t(order[new_row]) < order.size())
            new_row_of[size_t(order[new_row])] = int(new_row);
    auto remap = [&](int row) {
        return row >= 0 && size_t(row) < new_row_of.size() ? new_row_of[size_t(row)] : row;
    };

    for (Slot& slot : m_slots)
        slot.row = remap(slot.row);
    for (int& row : m_run_rows)
        row = remap(row);
    std::sort(m_run_rows.begin(), m_run_rows.end());
    for (int& row : m_queue)
        row = remap(row);
    std::sort(m_queue.begin(), m_queue.end());
    std::map<int, std::string> redo;
    for (auto& [row, path] : m_redo_paths)
        redo[remap(row)] = std::move(path);
    m_redo_paths = std::move(redo);
}

void ConversionDriver::JoinRun(const std::vector<int>& rows) {
    if (!m_converting) return;
    for (const int row : rows) {
        if (row < 0 || row >= int(m_tasks.size()) || !TaskTakesPartInRun(m_tasks[size_t(row)])) continue;
        if (std::find(m_run_rows.begin(), m_run_rows.end(), row) != m_run_rows.end()) continue;
        RememberRedoPath(row);
        ResetTaskProgress(m_tasks[size_t(row)]);
        m_run_rows.push_back(row);
        m_queue.push_back(row);
    }
    std::sort(m_run_rows.begin(), m_run_rows.end());
    std::sort(m_queue.begin(), m_queue.end());
    EmitRunProgress();
    FillSlots();
}

void ConversionDriver::LeaveRun(const std::vector<int>& rows) {
    if (!m_converting) return;
    bool left = false;
    for (const int row : rows) {
        const auto waiting = std::find(m_queue.begin(), m_queue.end(), row);
        if (waiting == m_queue.end()) continue;
        m_queue.erase(waiting);
        m_run_rows.erase(std::remove(m_run_rows.begin(), m_run_rows.end(), row), m_run_rows.end());
        m_redo_paths.erase(row);
        left = true;
    }
    if (!left) return;
    EmitRunProgress();
    // The run may have been waiting for nothing but these rows.
    FillSlots();
}

// Indexes below a removed row stay; those above it move up by one for each removed row before them, as
// FollowMove remaps them for a move.
void ConversionDriver::FollowRemoval(const std::vector<int>& removed) {
    if (removed.empty()) return;
    std::vector<int> gone = removed;
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    auto is_gone = [&](int row) { return std::binary_search(gone.begin(), gone.end(), row); };
    auto remap = [&](int row) {
        return row - int(std::lower_bound(gone.begin(), gone.end(), row) - gone.begin());
    };

    // A converting row is never removed (the window refuses it); were one, its job goes with it, so that no
    // report lands on another row.
    for (Slot& slot : m_slots)
        if (is_gone(slot.row)) DropJob(slot);
    std::erase_if(m_slots, [&](const Slot& slot) { return is_gone(slot.row); });
    for (Slot& slot : m_slots)
        slot.row = remap(slot.row);
    std::erase_if(m_run_rows, is_gone);
    for (int& row : m_run_rows)
        row = remap(row);
    std::erase_if(m_queue, is_gone);
    for (int& row : m_queue)
        row = remap(row);
    std::map<int, std::string> redo;
    for (auto& [row, path] : m_redo_paths)
        if (!is_gone(row)) redo[remap(row)] = std::move(path);
    m_redo_paths = std::move(redo);
    if (!m_converting) return;
    EmitRunProgress();
    FillSlots();
}

int TaskOutcome(int run_result, bool output_exists, bool whole_range_written) {
    if (run_result == 255) return output_exists && whole_range_written ? task_finished : task_stopped;
    if (run_result == 0 && output_exists) return task_finished;
    return task_failed;
}
