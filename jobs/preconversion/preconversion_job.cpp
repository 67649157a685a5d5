/*
 * Runs the first half of a task whose source is pre-converted. Start sets up the shared CVideoEdit
 * control from the task and the compressor choice, names an intermediate file and starts the
 * control writing it. While m_writing is set, Pause and Resume pass through to the control, and
 * its Progress, Complete and Failed signals are relayed. OnComplete, OnFailed, RequestStop, Kill
 * and a failed start all go through ReleaseControl, and each of these except completion also
 * removes the intermediate file.
 */
#include "jobs/preconversion/preconversion_job.h"

#include "jobs/preconversion/intermediate_files.h"
#include "jobs/preconversion/preconversion.h"
#include "jobs/preconversion/video_edit.h"
#include "jobs/task/task_list.h"

#include <cstdio>

PreconversionJob::PreconversionJob(CVideoEdit& edit, IntermediateFiles& intermediates, QObject* parent)
    : TaskJob(parent), m_edit(edit), m_intermediates(intermediates) {}

bool PreconversionJob::Start(TaskRecord& task) {
    // With the control's built-in lists the video entries are "XviD MPEG-4 Codec" then "MPEG-4
    // Part 2 Video", so XviD gives video 0; with both encoders present the sound gives 0 too, and
    // the output is an AVI. Without libxvid no video name matches, video stays -1, and the MPEG
    // branch is taken.
    const CompressorChoice choice =
        ChooseCompressors(NamesOf(m_edit.VideoCompressors()), NamesOf(m_edit.AudioCompressors()));
    // A width or height of 0 keeps the source's size, since the control applies a size only when
    // both are positive.
    m_edit.SetOutputWidth(short(task.settings.width));
    m_edit.SetOutputHeight(short(task.settings.height));
    m_edit.SetColourDepth(CVideoEdit::colour_depth_bits);
    if (choice.Avi()) {
        m_edit.SetFrameRate(25.0f);
        m_edit.SetOutputKind(CVideoEdit::output_avi);
        m_edit.SetUseVideoCompressor(true);
        m_edit.SetVideoCompressor(short(choice.video));
        m_edit.SetUseAudioCompressor(true);
        m_edit.SetAudioCompressor(short(choice.audio));
    } else {
        // The MPEG branch leaves the compressor settings as they were; the control's MPEG
        // arguments use fixed encoders and never read them.
        m_edit.SetFrameRate(23.976f);
        m_edit.SetOutputKind(CVideoEdit::output_mpeg);
    }
    // The results of OpenSource and SetRange are not checked: for a missing source the control's
    // source stays empty after Reset, and StartWriting then returns false.
    m_edit.Reset();
    m_edit.OpenSource(task.source_path, task.begin_seconds, task.end_seconds, 0);
    m_edit.SetRange(task.source_path, task.begin_seconds, task.end_seconds);

    m_source_path = task.source_path;
    m_intermediate_path = m_intermediates.NewFile(task.title, choice.Avi() ? "avi" : "mpg");
    task.intermediate_path = m_intermediate_path;
    // The path and phase are recorded before the empty-path check, so a start that fails here
    // still leaves them on the task.
    task.preconversion_phase = 1;
    task.preconversion_finished = 0;
    if (m_intermediate_path.empty()) {
        task.failure_reason = "No intermediate file could be made in the cache folder";
        return false;
    }

    // The connections end with the job, so a late event of this file never reaches another task.
    connect(&m_edit, &CVideoEdit::Progress, this, &PreconversionJob::Progress);
    // The connections are made before writing starts, so no event of the new child can be missed.
    connect(&m_edit, &CVideoEdit::Complete, this, &PreconversionJob::OnComplete);
    connect(&m_edit, &CVideoEdit::Failed, this, &PreconversionJob::OnFailed);
    if (!m_edit.StartWriting(m_intermediate_path)) {
        task.failure_reason =
            m_edit.FailureText().empty() ? "The pre-conversion could not start" : m_edit.FailureText();
        ReleaseControl();
        m_intermediates.Remove(m_intermediate_path);
        return false;
    }
    // m_writing gates Pause, Resume, RequestStop and Kill, so after an end each of them does
    // nothing.
    m_writing = true;
    return true;
}

void PreconversionJob::Pause() {
    if (m_writing) m_edit.Pause();
}

void PreconversionJob::Resume() {
    if (m_writing) m_edit.Resume();
}

bool PreconversionJob::RequestStop() {
    // Once the job has completed, the file belongs to the task and a stop leaves it alone.
    if (!m_writing) return true;
    ReleaseControl();
    m_intermediates.Remove(m_intermediate_path);
    return true;
}

void PreconversionJob::Kill(const std::string& reason) {
    // Without a running write, Kill sends no Failed signal.
    if (!m_writing) return;
    RequestStop();
    // As a child's kill, the end is told from the event loop, not from inside the caller.
    QMetaObject::invokeMethod(
        this, [this, reason] { emit Failed(reason); }, Qt::QueuedConnection);
}

void PreconversionJob::ReleaseControl() {
    // The control's child ends before its file goes, so nothing writes it again.
    m_edit.Stop();
    // Removes every connection from the control to this job, so a later event of the control
    // reaches no handler here.
    m_edit.disconnect(this);
    m_writing = false;
}

// The intermediate file is kept here; it is the task's input for the engine.
void PreconversionJob::OnComplete() {
    ReleaseControl();
    emit Complete();
}

void PreconversionJob::OnFailed() {
    const std::string why = m_edit.FailureText();
    // The source path and the control's text go to standard error before the file is removed.
    std::fprintf(stderr, "The pre-conversion of %s failed:\n%s\n", m_source_path.c_str(), why.c_str());
    ReleaseControl();
    m_intermediates.Remove(m_intermediate_path);
    emit Failed(why);
}
