// TaskJob: what a run's slot asks of the job working on its row, whichever it is: an engine child converting
// the task, or the pre-conversion writing its intermediate file first. The driver makes each job, connects to
// its own signals (they differ by kind) and talks to it through these verbs for everything the run does to
// every slot alike: pause, resume, stop, kill.
#pragma once

#include <QObject>

#include <string>

class TaskJob : public QObject {
  public:
    using QObject::QObject;

    // Holds the job where it is, and lets it go on. A job that has ended ignores both.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // Asks the job to end because the run stops. true: it has ended now and no signal of it follows (its
    // work is of no use to a stopped run); false: it finishes what it can and its end follows.
    virtual bool RequestStop() = 0;
    // Ends the job at once; its end follows as a failure that gives `reason`.
    virtual void Kill(const std::string& reason) = 0;
    // The process id of the job's child; 0 when none runs.
    virtual qint64 ProcessId() const = 0;
};
