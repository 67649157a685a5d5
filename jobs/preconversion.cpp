// The pre-conversion road of the conversion driver: a task flagged for it is first written by the
// video-edit control into an intermediate file of its trim range, which the engine then converts whole.
#include "jobs/preconversion.h"

#include "jobs/conversion_driver.h"
#include "jobs/progress_display.h"
#include "jobs/video_edit.h"

#include <QEventLoop>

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

bool ConversionDriver::RunPreconversion(int row) {
    TaskRecord& task = m_tasks[size_t(row)];
    CVideoEdit& edit = m_window.VideoEdit();

    const CompressorChoice choice =
        ChooseCompressors(NamesOf(edit.VideoCompressors()), NamesOf(edit.AudioCompressors()));
    edit.SetOutputWidth(short(m_output_settings.width));
    edit.SetOutputHeight(short(m_output_settings.height));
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
    if (task.intermediate_path.empty()) return false;

    m_preconversion_start_tick = clock_ms();
    m_preconversion_failed = false;
    QEventLoop wait;
    // The connections end with the wait, so a late event of this file never reaches another task.
    QObject::connect(&edit, &CVideoEdit::Progress, &wait,
                     [this](double position, double total) { OnPreconversionProgress(position, total); });
    QObject::connect(&edit, &CVideoEdit::Complete, &wait, [this, &wait] {
        OnPreconversionComplete();
        wait.quit();
    });
    QObject::connect(&edit, &CVideoEdit::Failed, &wait, [this, &wait, &edit, &task] {
        m_preconversion_failed = true;
        std::fprintf(stderr, "The pre-conversion of %s failed:\n%s\n", task.source_path.c_str(),
                     edit.FailureText().c_str());
        wait.quit();
    });
    if (!edit.StartWriting(task.intermediate_path)) return false;

    // Only the control's end or a stop ends the wait; the window's events go on inside it.
    m_preconversion_wait = &wait;
    if (!m_stop_requested) wait.exec();
    m_preconversion_wait = nullptr;
    // A wait that ended with neither the control's end nor a stop was ended by the program quitting.
    if (!m_stop_requested && task.preconversion_finished == 0 && !m_preconversion_failed) StopConverting();
    // A stop that came before the wait began finds the child still writing.
    if (m_stop_requested) edit.Stop();
    return task.preconversion_finished == 1 && !m_preconversion_failed && !m_stop_requested;
}

void ConversionDriver::OnPreconversionProgress(double position, double total) {
    const int row = m_converting_row;
    if (row < 0 || row >= int(m_tasks.size())) return;
    ApplyPreconversionProgress(m_tasks[size_t(row)], position, total,
                               clock_ms() - m_preconversion_start_tick);
    m_window.RedrawCell(row, 4);
}

void ConversionDriver::OnPreconversionComplete() {
    const int row = m_converting_row;
    if (row < 0 || row >= int(m_tasks.size())) return;
    TaskRecord& task = m_tasks[size_t(row)];
    task.preconversion_phase = 2;
    task.preconversion_finished = 1;
    m_window.RedrawCell(row, 4);
}
