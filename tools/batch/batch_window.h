// The batch command's side of the conversion driver: no buttons, boxes or preview, one line per task on
// standard output (the line of the task that reported last updated in place on a terminal, while several
// convert at once), and the driver's messages as text.
#pragma once

#include "jobs/run/conversion_driver.h"
#include "jobs/preconversion/video_edit.h"
#include "tools/batch/stderr_capture.h"

#include <cstdio>
#include <string>
#include <vector>

class BatchWindow : public ConversionWindow {
  public:
    // `tasks` is the driver's array.
    BatchWindow(std::string output_folder, const TaskArray& tasks, bool terminal);

    // Where the program's own diagnostics go while the driver runs; a failed task's reason is written to its
    // real standard error (may be null: the reason goes to standard error as it is).
    void SetCapture(StderrCapture* capture) { m_capture = capture; }
    // The driver's final message, blanks removed ("" before the run ends).
    const std::string& FinalText() const { return m_final_text; }

    std::string OutputFolderText() override { return m_output_folder; }
    void ShowConvertingButtons(bool) override {}
    void ShowMessage(const std::string& text, const std::string& caption) override;
    // Only the message: each failed file's reason was written when it failed.
    void ShowFinalMessage(const std::string& text, const std::string& caption, const std::string&,
                          const std::string&) override {
        ShowMessage(text, caption);
    }
    void TaskStarting(int row) override;
    void RedrawCell(int row, int column) override;
    void RedrawColumn(int) override {}
    // The batch command offers no shutdown; the driver therefore never asks for one.
    bool ShutdownChecked() override { return false; }
    void ShutDownComputer() override {}
    void PreviewStop() override {}
    CVideoEdit& VideoEdit() override { return m_video_edit; }

  private:
    std::string LineOf(int row, const std::string& progress) const;
    void ShowLine(const std::string& line, bool final);

    std::string m_output_folder;
    const TaskArray& m_tasks;
    bool m_terminal;
    StderrCapture* m_capture = nullptr;
    std::vector<int> m_last_decile; // plain output, per row: the last tenth of progress printed
    std::string m_final_text;
    CVideoEdit m_video_edit;
};
