// The batch command's side of the conversion driver: no buttons, boxes or preview, one line per task on
// standard output (updated in place on a terminal), and the driver's messages as text.
#pragma once

#include "jobs/conversion_driver.h"
#include "jobs/video_edit.h"
#include "profiles/choice_box.h"
#include "profiles/profile_catalog.h"
#include "profiles/setting_boxes.h"
#include "tools/batch/stderr_capture.h"

#include <cstdio>
#include <string>

class BatchWindow : public ConversionWindow {
  public:
    // `tasks` is the driver's array; the catalog and boxes decide the output settings as the window's would.
    BatchWindow(std::string output_folder, const TaskArray& tasks, ProfileCatalog& catalog,
                const ChoiceBox& profile_box, const SettingBoxes& boxes, bool terminal);

    // Where failed tasks' diagnostics come from while the driver runs (may be null: nothing is shown).
    void SetCapture(StderrCapture* capture) { m_capture = capture; }
    // The driver's final message, blanks removed ("" before the run ends).
    const std::string& FinalText() const { return m_final_text; }

    std::string OutputFolderText() override { return m_output_folder; }
    void ShowConvertingButtons(bool) override {}
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void HighlightRow(int row) override;
    void RedrawCell(int row, int column) override;
    void RedrawColumn(int) override {}
    void ApplyOutputSettings(OutputSettings& settings) override;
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
    ProfileCatalog& m_catalog;
    const ChoiceBox& m_profile_box;
    const SettingBoxes& m_boxes;
    bool m_terminal;
    StderrCapture* m_capture = nullptr;
    long m_task_mark = 0;
    int m_last_decile = -1; // plain output: the last tenth of progress printed
    std::string m_final_text;
    CVideoEdit m_video_edit;
};
