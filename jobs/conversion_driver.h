// The conversion driver: runs the task list one task after another through the engine, with the output
// settings fixed once per run, and reports how the run ended. It talks to its window only through
// ConversionWindow, so the main window and the batch command drive conversions the same way.
#pragma once

#include "engine/engine.h"
#include "jobs/conversion_settings.h"
#include "jobs/intermediate_files.h"
#include "jobs/task_list.h"
#include "profiles/output_settings.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CVideoEdit;
class QEventLoop;

// What the driver needs of the window that owns the task list. Every call comes on the driver's thread;
// the calls made while a task converts come from inside the engine's message pump.
class ConversionWindow {
  public:
    virtual ~ConversionWindow() = default;
    // Text of the output-folder box.
    virtual std::string OutputFolderText() = 0;
    // true: hide Start Converting and show Stop Converting in its place; false: the reverse.
    virtual void ShowConvertingButtons(bool converting) = 0;
    // A message box with an OK button and no icon; `text` is already centred.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // Selects, focuses and scrolls to `row` of the task list.
    virtual void HighlightRow(int row) = 0;
    // Redraws one cell, or one column of every row.
    virtual void RedrawCell(int row, int column) = 0;
    virtual void RedrawColumn(int column) = 0;
    // Fills `settings` (just reset) from the selected profile or from the setting boxes.
    virtual void ApplyOutputSettings(OutputSettings& settings) = 0;
    // The "Automatically Shut Down the computer when converting finished" check box.
    virtual bool ShutdownChecked() = 0;
    // Powers the computer off (or reports why it cannot).
    virtual void ShutDownComputer() = 0;
    // Stops the preview playback.
    virtual void PreviewStop() = 0;
    // The video-edit control that pre-converts the tasks flagged for it; it lives as long as the window.
    virtual CVideoEdit& VideoEdit() = 0;
};

// How the last run ended, task by task.
struct RunSummary {
    int task_count = 0;
    int finished = 0;
    int failed = 0;
    int stopped = 0; // tasks cut short by the stop (0 or 1)
    bool stop_requested = false;
};

class ConversionDriver {
  public:
    // All four outlive the driver. `output_settings` is the process's run settings, shown by the Output
    // column.
    ConversionDriver(ConversionWindow& window, TaskArray& tasks, ConversionSettings& settings,
                     OutputSettings& output_settings);
    ConversionDriver(const ConversionDriver&) = delete;
    ConversionDriver& operator=(const ConversionDriver&) = delete;

    // The Start Converting command: converts every checked task that has not finished, then shows the final
    // message (counting those tasks) or shuts the computer down. Says so when there is nothing to convert.
    // down. Returns when the run is over; nothing happens while a run is going on or the list is empty.
    void StartConverting();
    // The Stop Converting command, also used when the window closes during a run: the engine stops after its
    // current packet (the file written so far is complete), a pre-conversion ends at once and its
    // intermediate file is deleted, and no further task starts.
    void StopConverting();

    // Writes the trim range of the task at `row` into its intermediate file with the window's video-edit
    // control and waits in the event loop, the window alive, until the file is complete (true), the control
    // refused or failed, or a stop was requested (false). Sets the task's intermediate path and phase.
    bool RunPreconversion(int row);
    // The control's events for the task being converted: the range's seconds written and its length, and the
    // file's completion.
    void OnPreconversionProgress(double position, double total);
    void OnPreconversionComplete();

    bool Converting() const { return m_converting; }
    bool StopRequested() const { return m_stop_requested; }
    // The task the driver is working on (or worked on last); -1 before the first run.
    int ConvertingRow() const { return m_converting_row; }
    // The path MakeOutputPath chose for the current task.
    const std::string& OutputPath() const { return m_output_path; }
    const RunSummary& LastRun() const { return m_last_run; }
    TaskArray& Tasks() { return m_tasks; }
    ConversionWindow& Window() { return m_window; }
    // Milliseconds since the current task started.
    int64_t ElapsedTaskMs() const;
    // Where intermediate files are made; the folder of this process goes with the driver.
    IntermediateFiles& Intermediates() { return m_intermediates; }

    // The clock the progress figures use, in milliseconds; replaceable so a test can step it.
    std::function<int64_t()> clock_ms;

  private:
    void ConvertTask(int row, const std::string& folder);
    void FinishRun();

    ConversionWindow& m_window;
    TaskArray& m_tasks;
    ConversionSettings& m_settings;
    OutputSettings& m_output_settings;
    bool m_converting = false;
    bool m_stop_requested = false;
    int m_converting_row = -1;
    std::vector<int> m_run_rows; // the rows the current (or last) run converts, in order
    int64_t m_task_start_clock = 0;
    std::string m_output_path;
    RunSummary m_last_run;
    IntermediateFiles m_intermediates;
    QEventLoop* m_preconversion_wait = nullptr; // on the stack of RunPreconversion while it waits
    bool m_preconversion_failed = false;
    int64_t m_preconversion_start_tick = 0;
};

// The engine's progress callback; `context` is the ConversionDriver that registered it (null: ignored).
// Stores the report in the task being converted and redraws its Progress cell.
void OnEngineProgress(const ProgressRecord* record, void* context);

// The status a task ends with: stopped when the engine reports a stop (255), finished only when the engine
// completed (0) and the output file exists, failed otherwise.
int TaskOutcome(int run_result, bool output_exists);

// The final message of a run and its caption.
struct FinalMessage {
    std::string text;
    std::string caption;
};
FinalMessage FinalMessageOf(const RunSummary& summary);

// Pads `text` with spaces to 99 characters, centred; texts of 100 characters or more come back unchanged.
std::string CenterMessageText(const std::string& text);
