// The "Show log" window of a row: the task's log (jobs/reports/task_log.h) as read-only text the user can
// select and copy. Non-modal, so the queue stays in reach while it is open; it goes when it is closed.
#pragma once

#include <QString>

class QWidget;

// Opens a window over `parent` with the log at `log_path`, or a line saying none was kept. Returns it (owned
// by `parent`, deleted when closed).
QWidget* ShowTaskLogWindow(QWidget* parent, const QString& source_name, const QString& log_path);
