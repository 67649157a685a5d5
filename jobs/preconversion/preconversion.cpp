// The pre-conversion road of the conversion driver: a task flagged for it is first written by the
// video-edit control into an intermediate file of its trim range, which the engine then converts whole.
#include "jobs/preconversion/preconversion.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/run/progress_display.h"
#include "jobs/preconversion/video_edit.h"


#include <cstdio>

namespace {

// The last index whose name contains `part`; -1 when none does.
int LastNaming(const std::vector<std::string>& names, const char* part) {
    int found = -1;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i].find(part) != std::string::npos) found = int(i);
    return found;
}

int Preferred(int first, int second) {
    return first >= 0 ? first : second;
}

} // namespace

CompressorChoice ChooseCompressors(const std::vector<std::string>& video_names,
                                   const std::vector<std::string>& audio_names) {
    CompressorChoice choice;
    choice.video = Preferred(LastNaming(video_names, "DivX"), LastNaming(video_names, "XviD"));
    choice.audio = Preferred(LastNaming(audio_names, "MPEG Layer-3"), LastNaming(audio_names, "PCM"));
    return choice;
}

std::vector<std::string> NamesOf(const CompressorList& list) {
    std::vector<std::string> names;
    for (short i = 0; i < list.Count(); ++i)
        names.push_back(list.Item(i));
    return names;
}

bool ConversionDriver::StartPreconversion(int row) {
    TaskRecord& task = m_tasks[size_t(row)];
    CVideoEdit& edit = m_window.VideoEdit();

    const CompressorChoice choice =
        ChooseCompressors(NamesOf(edit.VideoCompressors()), NamesOf(edit.AudioCompressors()));
    edit.SetOutputWidth(short(task.settings.width));
    edit.SetOutputHeight(short(task.settings.height));
    edit.SetColourDepth(CVideoEdit::colour_depth_bits);
    if (choice.Avi()) {
        edit.SetFrameRate(25.0f);
        edit.SetOutputKind(CVideoEdit::output_avi);
        edit.SetUseVideoCompressor(true);
        edit.SetVideoCompressor(short(choice.video));
        edit.SetUseAudioCompressor(true);
        edit.SetAudioCompressor(short(choice.audio));
    } else {
        edit.SetFrameRate(23.976f);
        edit.SetOutputKind(CVideoEdit::output_mpeg);
    }
    edit.Reset();
    edit.OpenSource(task.source_path, task.begin_seconds, task.end_seconds, 0);
    edit.SetRange(task.source_path, task.begin_seconds, task.end_seconds);

    task.intermediate_path = m_intermediates.NewFile(task.title, choice.Avi() ? "avi" : "mpg");
    task.preconversion_phase = 1;
    task.preconversion_finished = 0;
    m_window.RedrawCell(row, 4);
    if (task.intermediate_path.empty()) {
        task.failure_reason = "No intermediate file could be made in the cache folder";
        return false;
    }

    // The connections end with their context, so a late event of this file never reaches another task.
    m_preconversion_context = new QObject(this);
    // One file is written at a time: its row is the one slot that pre-converts, wherever a move put it.
    connect(&edit, &CVideoEdit::Progress, m_preconversion_context, [this](double position, double total) {
        OnPreconversionProgress(PreconvertingRow(), position, total);
    });
    connect(&edit, &CVideoEdit::Complete, m_preconversion_context,
            [this] { OnPreconversionComplete(PreconvertingRow()); });
    connect(&edit, &CVideoEdit::Failed, m_preconversion_context,
            [this] { OnPreconversionFailed(PreconvertingRow()); });
    if (!edit.StartWriting(task.intermediate_path)) {
        task.failure_reason = edit.FailureText().empty() ? "The pre-conversion could not start" : edit.FailureText();
        EndPreconversion();
        return false;
    }
    if (Slot* slot = SlotOf(row)) {
        slot->preconverting = true;
        slot->preconversion_start_clock = WorkMs();
    }
    return true;
}

void ConversionDriver::EndPreconversion() {
    // The control's child ends before its file goes, so nothing writes it again.
    m_window.VideoEdit().Stop();
    if (m_preconversion_context) m_preconversion_context->deleteLater();
    m_preconversion_context = nullptr;
    for (Slot& slot : m_slots)
        slot.preconverting = false;
}

void ConversionDriver::OnPreconversionProgress(int row, double position, double total) {
    Slot* slot = SlotOf(row);
    if (!slot) return;
    ApplyPreconversionProgress(m_tasks[size_t(row)], position, total, WorkMs() - slot->preconversion_start_clock);
    m_window.RedrawCell(row, 4);
    EmitRunProgress();
}

void ConversionDriver::OnPreconversionComplete(int row) {
    if (row < 0) return;
    TaskRecord& task = m_tasks[size_t(row)];
    task.preconversion_phase = 2;
    task.preconversion_finished = 1;
    EndPreconversion();
    m_window.RedrawCell(row, 4);
    // The control is free for the next RealMedia task while this one's engine converts the intermediate.
    StartEngine(row);
    FillSlots();
}

void ConversionDriver::OnPreconversionFailed(int row) {
    if (row < 0) return;
    TaskRecord& task = m_tasks[size_t(row)];
    const std::string why = m_window.VideoEdit().FailureText();
    std::fprintf(stderr, "The pre-conversion of %s failed:\n%s\n", task.source_path.c_str(), why.c_str());
    EndPreconversion();
    m_intermediates.Remove(task.intermediate_path);
    EndTask(row, task_failed, why);
}
