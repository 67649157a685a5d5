/*
 * Writes the log of a task. KeepChildRunLog turns a child's outcome into a TaskLogEntry and passes
 * it to WriteTaskLog. WriteTaskLog makes the folder, writes a header (source, HDR, the quoted
 * command, the result) and then the diagnostics through QSaveFile, and prunes the folder after
 * each log it writes. Failures come back as an empty path with the reason in `error`.
 * BoundedLogText keeps the start and the end of a long text.
 */
#include "jobs/reports/task_log.h"

#include "jobs/run/child_outcome.h"
#include "jobs/settings/program_folders.h"
#include "jobs/task/task_list.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

// The source's name as a part of a file name: letters, digits, '.', '-' and '_' only, and short, so no name
// can reach outside the folder or past a file system's limit.
std::string SafeNamePart(const std::string& source_path) {
    // Only the last path part is used: "/videos/My Film.mkv" gives "My_Film.mkv".
    const size_t slash = source_path.rfind('/');
    const std::string name = slash == std::string::npos ? source_path : source_path.substr(slash + 1);
    std::string safe;
    for (const unsigned char c : name) {
        // The cap counts bytes, and each byte of a non-ASCII letter becomes its own '_'.
        if (safe.size() >= 60) break;
        // A dot counts as plain only after something else, so no name starts with one: "..x" gives
        // "_.x".
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || (c == '.' && !safe.empty());
        safe += plain ? char(c) : '_';
    }
    // A path ending in '/' leaves nothing, so the part falls back to "task".
    return safe.empty() ? std::string("task") : safe;
}

// An empty argument is quoted so the line still shows it, as ''.
bool NeedsQuotes(const std::string& argument) {
    if (argument.empty()) return true;
    for (const unsigned char c : argument) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           std::string_view("-_./:=,+%@").find(char(c)) != std::string_view::npos;
        if (!plain) return true;
    }
    return false;
}

} // namespace

BoundedLogText::BoundedLogText(size_t head_bytes, size_t tail_bytes)
    : m_head_bytes(head_bytes), m_tail_bytes(tail_bytes) {}

void BoundedLogText::Append(std::string_view text) {
    // The head fills first, up to its bound; only what does not fit goes on to the tail.
    if (m_head.size() < m_head_bytes) {
        const size_t room = std::min(m_head_bytes - m_head.size(), text.size());
        m_head.append(text.substr(0, room));
        text.remove_prefix(room);
    }
    m_tail.append(text);
    // The tail is cut back to exactly its bound once it passes twice that bound, and the cut bytes
    // are counted. With a bound of 10, a tail of 21 drops 11.
    if (m_tail.size() > 2 * m_tail_bytes) {
        const size_t drop = m_tail.size() - m_tail_bytes;
        m_tail.erase(0, drop);
        m_left_out += drop;
    }
}

std::string BoundedLogText::Text() const {
    std::string tail = m_tail;
    size_t left_out = m_left_out;
    // The tail may be anywhere between its bound and twice it, so the copy is cut here without
    // changing the members. A 15-byte tail over a bound of 10 adds 5 to the count.
    if (tail.size() > m_tail_bytes) {
        left_out += tail.size() - m_tail_bytes;
        tail.erase(0, tail.size() - m_tail_bytes);
    }
    if (left_out == 0) return m_head + tail;
    return m_head + "\n[... " + std::to_string(left_out) + " bytes left out ...]\n" + tail;
}

QString TaskLogFolder() {
    // One folder for the window and the batch command alike, beside the intermediate files.
    return ProgramCacheFolder() + "/logs";
}

std::string CommandLineText(const std::vector<std::string>& command) {
    std::string line;
    for (const std::string& argument : command) {
        if (!line.empty()) line += ' ';
        if (!NeedsQuotes(argument)) {
            line += argument;
            continue;
        }
        // Inside single quotes nothing is special except the quote itself. It is written as '\'',
        // so "it's" becomes 'it'\''s'.
        line += '\'';
        for (const char c : argument)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

std::string WriteTaskLog(const QString& folder, const TaskLogEntry& entry, std::string& error) {
    if (!QDir().mkpath(folder)) {
        error = "cannot make the folder " + folder.toStdString();
        return {};
    }
    // The time has only seconds, so the process id and this atomic count keep apart two logs
    // written in the same second.
    static std::atomic<int> count{0};
    const QString name = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") +
                         QString("-%1-%2-").arg(getpid()).arg(++count) +
                         QString::fromStdString(SafeNamePart(entry.source_path)) + ".log";
    const QString path = folder + "/" + name;
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves no
    // partial log under this name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
        return {};
    }
    const std::string light = entry.picture_light.empty() ? "" : "\nPicture: " + entry.picture_light;
    const std::string head = "Source: " + entry.source_path + light +
                             "\nCommand: " + CommandLineText(entry.command) + "\nResult: " + entry.outcome +
                             "\n\n";
    // These writes are not checked one by one: a failed write makes commit fail below.
    file.write(head.data(), qint64(head.size()));
    file.write(entry.diagnostics.data(), qint64(entry.diagnostics.size()));
    if (!file.commit()) {
        error = "cannot write " + path.toStdString() + ": " + file.errorString().toStdString();
        return {};
    }
    // The folder is pruned with the header's limits after every log is kept.
    PruneTaskLogs(folder, kept_task_logs, task_log_days);
    return path.toStdString();
}

void PruneTaskLogs(const QString& folder, int keep_count, int keep_days) {
    // Only our own logs: regular files named *.log, never a link or anything else that lies there.
    const QFileInfoList logs =
        QDir(folder).entryInfoList({"*.log"}, QDir::Files | QDir::NoSymLinks, QDir::Time);
    // QDir::Time lists the newest first, so index keep_count and beyond are the older logs. Any
    // log older than keep_days goes too. A removal that fails is ignored.
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-keep_days);
    for (int i = 0; i < logs.size(); ++i)
        if (i >= keep_count || logs[i].lastModified() < oldest) QFile::remove(logs[i].absoluteFilePath());
}

std::string KeepChildRunLog(const std::string& source_path, const std::string& picture_light,
                            const ChildOutcome& outcome, int status, const std::string& reason) {
    TaskLogEntry entry;
    entry.source_path = source_path;
    entry.picture_light = picture_light;
    entry.command = outcome.command;
    // Any status other than finished or stopped is written as a failure with `reason`.
    entry.outcome = status == task_finished  ? "Finished"
                    : status == task_stopped ? "Stopped"
                                             : "Failed: " + reason;
    if (status == task_finished && !outcome.warning.empty())
        entry.outcome += " with a warning: " + outcome.warning;
    entry.diagnostics = outcome.diagnostics;
    std::string error;
    const std::string path = WriteTaskLog(TaskLogFolder(), entry, error);
    // A log that cannot be written is only reported on standard error and never changes the task's
    // result.
    if (path.empty()) std::fprintf(stderr, "The task's log was not kept: %s\n", error.c_str());
    return path;
}
