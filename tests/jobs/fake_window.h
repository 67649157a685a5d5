// An in-memory window for the conversion driver: records every call and answers from its fields.
#pragma once

#include "jobs/run/conversion_driver.h"
#include "jobs/preconversion/video_edit.h"

#include <QEventLoop>
#include <QTimer>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct FakeWindow : ConversionWindow {
    std::string folder;
    bool shutdown_checked = false;
    // The settings a task takes when the test adds it, as the window's boxes would give them.
    std::function<void(OutputSettings&)> apply = [](OutputSettings& s) {
        s.vcodec = "libx264";
        s.acodec = "libfaac";
        s.format = "mp4";
    };

    std::vector<std::pair<std::string, std::string>> messages; // text, caption
    std::vector<std::string> final_details;                    // the final messages' failure details
    std::vector<std::string> final_folders;                    // the folder each final message offers
    std::vector<bool> button_changes;                          // ShowConvertingButtons calls
    std::vector<int> started;                                  // TaskStarting calls
    std::vector<std::pair<int, int>> redrawn_cells;
    std::vector<int> redrawn_columns;
    int shutdowns = 0;
    int preview_stops = 0;
    CVideoEdit video_edit; // the real control: pre-conversions run the engine program beside the tests
    // Called on every cell redraw; a test uses it to act in the middle of a run.
    std::function<void(int row, int column)> on_redraw;

    std::string OutputFolderText() override { return folder; }
    void ShowConvertingButtons(bool converting) override { button_changes.push_back(converting); }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        messages.emplace_back(text, caption);
    }
    void ShowFinalMessage(const std::string& text, const std::string& caption, const std::string& details,
                          const std::string& output_folder) override {
        messages.emplace_back(text, caption);
        final_details.push_back(details);
        final_folders.push_back(output_folder);
    }
    void TaskStarting(int row) override { started.push_back(row); }
    void RedrawCell(int row, int column) override {
        redrawn_cells.emplace_back(row, column);
        if (on_redraw) on_redraw(row, column);
    }
    void RedrawColumn(int column) override { redrawn_columns.push_back(column); }
    // `task` with the settings `apply` gives.
    TaskRecord Added(TaskRecord task) const {
        apply(task.settings);
        return task;
    }
    bool ShutdownChecked() override { return shutdown_checked; }
    void ShutDownComputer() override { ++shutdowns; }
    void PreviewStop() override { ++preview_stops; }
    CVideoEdit& VideoEdit() override { return video_edit; }
};

// Runs the event loop until the driver's run is over (true) or `timeout_ms` has passed (false).
inline bool WaitForRunEnd(ConversionDriver& driver, int timeout_ms = 300000) {
    if (!driver.Converting()) return true;
    QEventLoop loop;
    QObject::connect(&driver, &ConversionDriver::RunFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    loop.exec();
    return !driver.Converting();
}
