/*
 * Runs a conversion pass over the task list. StartConverting picks the checked, unfinished rows,
 * fixes the output settings once, converts each row in order through ConvertTask, and closes with
 * FinishRun. ConvertTask may first write the trim range to an intermediate file, then names the
 * output, copies the task's and run's settings into the shared ConversionSettings and runs the
 * engine. While it runs, OnEngineProgress writes into the row at m_converting_row. StopConverting
 * sets m_stop_requested, which the loop checks between tasks after pumping the host's messages.
 */
#include "jobs/conversion_driver.h"

#include "jobs/engine_path.h"
#include "jobs/output_naming.h"
#include "jobs/progress_display.h"
#include "jobs/video_edit.h"

#include <QEventLoop>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace {

// Milliseconds since the first call, when the static is set, on a clock that never goes back; it
// is the default clock_ms.
int64_t SteadyMs() {
    static const auto process_start = std::chrono::steady_clock::now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 process_start)
        .count();
}

// An error such as no such path or no permission yields false instead of throwing, so a missing
// output counts as a failure.
bool RegularFileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Count with its noun: 1 gives "1 file"; 0 and 3 give "0 files" and "3 files".
std::string Files(int count) {
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

} // namespace

ConversionDriver::ConversionDriver(ConversionWindow& window, TaskArray& tasks, ConversionSettings& settings,
                                   OutputSettings& output_settings)
    : clock_ms(SteadyMs), m_window(window), m_tasks(tasks), m_settings(settings),
      m_output_settings(output_settings) {}

// Measured on clock_ms against m_task_start_clock, which StartConverting sets from clock_ms before
// each task.
int64_t ConversionDriver::ElapsedTaskMs() const {
    return clock_ms() - m_task_start_clock;
}

void ConversionDriver::StartConverting() {
    // A second Start during a run, or one with an empty list, does nothing.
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
    // Kept for FinishRun, which counts only these rows.
    m_run_rows = rows;

    // From here on a further Start returns at once until FinishRun clears the flag.
    m_converting = true;
    m_window.ShowConvertingButtons(true);
    m_window.PreviewStop();
    // A stop left over from the previous run is cleared; a Stop that arrives from now on ends the
    // run.
    m_stop_requested = false;
    for (int row : rows) ResetTaskProgress(m_tasks[size_t(row)]);
    m_window.RedrawColumn(4);
    // Reset before the window fills it, so fields the profile or boxes leave alone stay unset; the
    // result then holds for every task of the run.
    ResetOutputSettings(m_output_settings);
    m_window.ApplyOutputSettings(m_output_settings);

    for (int row : rows) {
        // The rows were chosen before the run, so a row now past the list's end ends the loop.
        if (row >= int(m_tasks.size())) break;
        m_converting_row = row;
        m_task_start_clock = clock_ms();
        m_window.HighlightRow(row);
        // A stop that arrived since the last task's final packet is handled here, before anything starts.
        pump_host_messages();
        if (m_stop_requested) break;
        ConvertTask(row, folder);
    }
    // Reached after the last row, a row past the list's end, or a stop.
    FinishRun();
}

void ConversionDriver::ConvertTask(int row, const std::string& folder) {
    TaskRecord& task = m_tasks[size_t(row)];
    // Only the value 1 means the trim range is first written to an intermediate file.
    const bool preconverted = task.needs_preconversion == 1;
    if (preconverted && !RunPreconversion(row)) {
        // Nothing of a pre-conversion that was stopped, refused or failed reaches the engine.
        m_intermediates.Remove(task.intermediate_path);
        // The task shows as stopped only when a stop was requested; otherwise it shows as failed.
        task.status = m_stop_requested ? task_stopped : task_failed;
        m_window.RedrawCell(row, 4);
        return;
    }

    // The folder goes through EnginePath, so the output path is absolute; the chosen path is
    // stored on the task and shown in column 3.
    m_output_path = MakeOutputPath(EnginePath(folder), task, m_output_settings.format);
    task.output_path = m_output_path;
    m_window.RedrawCell(row, 3);

    // Every field is written, so nothing of the previous task remains. An intermediate file holds just the
    // trim range, so the engine converts all of it.
    ConversionSettings& s = m_settings;
    const OutputSettings& o = m_output_settings;
    s.output_file = m_output_path;
    s.input_file = EnginePath(preconverted ? task.intermediate_path : task.source_path);
    // Both ends are -1: a start of 0 or less means the beginning, and an end not above the start
    // means no limit, so the whole intermediate is converted.
    s.start_time = preconverted ? -1.0 : task.begin_seconds;
    s.end_time = preconverted ? -1.0 : task.end_seconds;
    s.title = task.title;
    s.width = o.width;
    s.height = o.height;
    s.frame_rate = o.frame_rate;
    s.video_bitrate = o.video_bitrate;
    s.vcodec = o.vcodec;
    s.aspect = o.aspect;
    s.format = o.format;
    s.target = o.target;
    s.author = o.author;
    s.album = o.album;
    s.comment = o.comment;
    s.year = o.year;
    s.track = o.track;
    s.bitexact = o.bitexact;
    s.level = o.level;
    s.coder = o.coder;
    s.bitrate_tolerance = o.bitrate_tolerance;
    s.buffer_size = o.buffer_size;
    s.max_rate = o.max_rate;
    s.gop_size = o.gop_size;
    s.video_disabled = o.video_disabled;
    s.audio_bitrate = o.audio_bitrate;
    s.channels = o.channels;
    s.volume = o.volume;
    s.sample_rate = o.sample_rate;
    s.acodec = o.acodec;

    // The context is this driver, so OnEngineProgress can find the row; the hook is cleared right
    // after the run.
    s.SetProgressHook(OnEngineProgress, this);
    // Blocks until the engine returns; window events and Stop arrive meanwhile through the
    // engine's message pump.
    const int result = s.Run();
    s.SetProgressHook(nullptr, nullptr);

    // Example: a result of 0 with no file gives failed, while 255 gives stopped whether or not the
    // file exists.
    task.status = TaskOutcome(result, RegularFileExists(m_output_path));
    m_window.RedrawCell(row, 4);
    // The intermediate is deleted whatever the outcome, once the engine no longer reads it.
    if (preconverted) m_intermediates.Remove(task.intermediate_path);
}

void ConversionDriver::FinishRun() {
    RunSummary summary;
    summary.stop_requested = m_stop_requested;
    for (int row : m_run_rows) {
        if (row >= int(m_tasks.size())) break;
        const TaskRecord& task = m_tasks[size_t(row)];
        ++summary.task_count;
        // A bool adds as 0 or 1, so a row in any other status counts only in task_count.
        summary.finished += task.status == task_finished;
        summary.failed += task.status == task_failed;
        summary.stopped += task.status == task_stopped;
    }
    m_last_run = summary;

    m_converting = false;
    m_window.ShowConvertingButtons(false);

    // Powering off is only for a run that did everything it was asked to.
    const bool complete = !summary.stop_requested && summary.finished == summary.task_count;
    // Shutting down skips the final message.
    if (complete && m_window.ShutdownChecked()) {
        m_window.ShutDownComputer();
        return;
    }
    const FinalMessage message = FinalMessageOf(summary);
    m_window.ShowMessage(CenterMessageText(message.text), message.caption);
}

void ConversionDriver::StopConverting() {
    m_stop_requested = true;
    // The engine is asked to stop for a conversion in progress; the branch below handles a
    // pre-conversion.
    m_settings.Stop();
    // Non-null only while RunPreconversion waits in its event loop.
    if (m_preconversion_wait) {
        // The control's child ends before its file goes, so nothing writes it again.
        m_window.VideoEdit().Stop();
        if (m_converting_row >= 0 && m_converting_row < int(m_tasks.size()))
            m_intermediates.Remove(m_tasks[size_t(m_converting_row)].intermediate_path);
        // Ends the wait, so RunPreconversion returns to ConvertTask.
        m_preconversion_wait->quit();
    }
}

void OnEngineProgress(const ProgressRecord* record, void* context) {
    // Null pointers are ignored, as is a row that no longer lies in the list.
    if (!context || !record) return;
    auto* driver = static_cast<ConversionDriver*>(context);
    const int row = driver->ConvertingRow();
    if (row < 0 || row >= int(driver->Tasks().size())) return;
    ApplyEngineProgress(driver->Tasks()[size_t(row)], *record, driver->ElapsedTaskMs());
    driver->Window().RedrawCell(row, 4);
}

int TaskOutcome(int run_result, bool output_exists) {
    // 255 is checked first, so a stop counts as stopped even when a complete output file exists.
    if (run_result == 255) return task_stopped;
    if (run_result == 0 && output_exists) return task_finished;
    return task_failed;
}

FinalMessage FinalMessageOf(const RunSummary& summary) {
    // A task can also end as stopped without a Stop (the engine's own terminal key); it is no failure.
    if (summary.stop_requested || summary.stopped > 0) {
        // Example: 3 of 5 finished and 1 failed gives "Conversion stopped , 3 of 5 files finished
        // , 1 failed .".
        std::string text = "Conversion stopped , " + std::to_string(summary.finished) + " of " +
                           Files(summary.task_count) + " finished";
        if (summary.failed > 0) text += " , " + std::to_string(summary.failed) + " failed";
        return {text + " .", "Information"};
    }
    // An empty summary (0 of 0) also counts as all finished.
    if (summary.finished == summary.task_count) return {"Conversion finished successfully .", "Information"};
    // Example: 1 failed out of 4 gives "Conversion finished , 1 of 4 files failed ." with the
    // caption Error.
    return {"Conversion finished , " + std::to_string(summary.failed) + " of " + Files(summary.task_count) +
                " failed .",
            "Error"};
}

std::string CenterMessageText(const std::string& text) {
    const int length = int(text.size());
    if (length >= 100) return text;
    // The left padding is half the free room, rounded down: a 20-character text gets 40 spaces
    // before it and is filled to 99 characters with 39 after.
    std::string result(size_t((100 - length) / 2), ' ');
    result += text;
    result.resize(99, ' ');
    return result;
}
