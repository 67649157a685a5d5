/*
 * Builds a non-modal dialog that shows a task's log file as read-only, unwrapped, fixed-width
 * text. When there is no log, or it cannot be opened, the dialog shows a short message instead.
 * LogText turns the path into that text, and ShowTaskLogWindow lays it out above a Close button.
 */
#include "ui/task_list/task_log_window.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// A log is bounded when it is written; the bound here only guards against a file someone else grew.
constexpr qint64 longest_shown_bytes = 4 * 1024 * 1024;

// An empty path means no log was written. A file that fails to open yields a message with its
// error string, so the window always has something to show.
QString LogText(const QString& log_path) {
    if (log_path.isEmpty()) return "No log was kept for this video: it has not been converted yet.";
    QFile file(log_path);
    if (!file.open(QIODevice::ReadOnly))
        return "The log " + log_path + " cannot be read: " + file.errorString() +
               "\n(old logs are removed after a while)";
    // Only the first longest_shown_bytes bytes are read, so a longer file is shown cut off.
    return QString::fromUtf8(file.read(longest_shown_bytes));
}

} // namespace

QWidget* ShowTaskLogWindow(QWidget* parent, const QString& source_name, const QString& log_path) {
    auto* window = new QDialog(parent);
    window->setObjectName("task log");
    // The dialog deletes itself once closed, so the caller must not use the returned pointer after
    // that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setModal(false);
    window->setWindowTitle("Log of " + source_name);
    auto* text = new QPlainTextEdit(window);
    text->setObjectName("log text");
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(LogText(log_path));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    // The Close button emits rejected. Closing the window then triggers its deletion.
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);
    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    window->resize(760, 480);
    window->show();
    return window;
}
