// The pre-conversion room: a source the engine is not handed directly (RealMedia) is first written by the
// video-edit control (video_edit.h) into an intermediate file of its trim range (intermediate_files.h), with
// the compressors preconversion.h chooses; the engine then converts that file whole. PreconversionJob is that
// first half of a task, run by the driver in a slot as it runs an engine child.
#pragma once

#include "jobs/run/task_job.h"

#include <string>

class CVideoEdit;
class IntermediateFiles;
struct TaskRecord;

// One intermediate file being written by the control. The job holds the control while it writes (one file at
// a time: the control has one child) and owns the file until it is complete; a file that fails or is stopped
// is deleted by the job. Signals come from the event loop, never from inside Start.
class PreconversionJob : public TaskJob {
    Q_OBJECT
  public:
    // `edit` and `intermediates` outlive the job; the job touches neither once it is being destroyed.
    PreconversionJob(CVideoEdit& edit, IntermediateFiles& intermediates, QObject* parent = nullptr);
    PreconversionJob(const PreconversionJob&) = delete;
    PreconversionJob& operator=(const PreconversionJob&) = delete;

    // Sets the control up for `task` (compressors, size, frame rate, source and range), names the task's
    // intermediate file (task.intermediate_path), marks its first phase and starts writing. false when
    // nothing could start: task.failure_reason says why, the file is gone and no signal follows.
    bool Start(TaskRecord& task);
    void Pause() override;
    void Resume() override;
    // The intermediate is of no use to a stopped run: the control ends at once and the file goes; answers
    // true, and no signal follows.
    bool RequestStop() override;
    // As a stop, but Failed follows with `reason`.
    void Kill(const std::string& reason) override;
    // The control's child is the control's own: the job has no child of its own to show.
    qint64 ProcessId() const override { return 0; }

  signals:
    // Seconds of the range written so far, and the range's length in seconds (0 when unknown).
    void Progress(double position, double total);
    // The intermediate file is complete; the control is free and the file is the task's now.
    void Complete();
    // The control failed; `why` is its failure text, the control is free and the file is gone.
    void Failed(const std::string& why);

  private:
    void OnComplete();
    void OnFailed();
    // Ends the control's writing and lets go of it, so nothing more of this file arrives.
    void ReleaseControl();

    CVideoEdit& m_edit;
    IntermediateFiles& m_intermediates;
    std::string m_source_path;
    std::string m_intermediate_path;
    bool m_writing = false;
};
