#include "tools/batch/batch_window.h"

#include "jobs/run/progress_display.h"
#include "jobs/task/task_cells.h"

#include <QFile>

#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int TerminalColumns() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

} // namespace

BatchWindow::BatchWindow(std::string output_folder, const TaskArray& tasks, bool terminal)
    : m_output_folder(std::move(output_folder)), m_tasks(tasks), m_terminal(terminal) {}

void BatchWindow::ShowMessage(const std::string& text, const std::string&) {
    // The run's last word heads the summary on standard output, whatever its caption.
    m_final_text = Trimmed(text);
    std::fprintf(stdout, "%s\n", m_final_text.c_str());
    std::fflush(stdout);
}

std::string BatchWindow::LineOf(int row, const std::string& progress) const {
    const TaskRecord& task = m_tasks[size_t(row)];
    // Names are bytes; those that are no UTF-8 show a replacement character.
    const auto shown = [](const std::string& name) {
        return QFile::decodeName(QByteArray::fromStdString(name)).toStdString();
    };
    std::string line = "[" + std::to_string(row + 1) + "/" + std::to_string(m_tasks.size()) + "] " +
                       shown(TaskCellText(task, 0));
    if (!task.output_path.empty())
        line += " -> " + shown(std::filesystem::path(task.output_path).filename().string());
    if (!progress.empty()) line += "  " + Trimmed(progress);
    return line;
}

void BatchWindow::ShowLine(const std::string& line, bool final) {
    if (m_terminal) {
        // Rewrite the task's line in place; cut to the terminal's width so it never wraps.
        const size_t width = size_t(TerminalColumns() - 1);
        const std::string shown = line.size() > width ? line.substr(0, width) : line;
        std::fprintf(stdout, "\r\033[K%s%s", shown.c_str(), final ? "\n" : "");
    } else {
        std::fprintf(stdout, "%s\n", line.c_str());
    }
    std::fflush(stdout);
}

void BatchWindow::TaskStarting(int row) {
    if (row < 0) return;
    if (m_last_decile.size() <= size_t(row)) m_last_decile.resize(size_t(row) + 1, -1);
    m_last_decile[size_t(row)] = -1;
}

void BatchWindow::RedrawCell(int row, int column) {
    if (row < 0 || row >= int(m_tasks.size())) return;
    const TaskRecord& task = m_tasks[size_t(row)];

    if (column == 3) {
        // The output name is chosen: the task's line appears.
        ShowLine(LineOf(row, ""), false);
        return;
    }
    if (column != 4) return;

    const ProgressCell cell = ProgressCellOf(task);
    const bool final = task.status != task_not_converted;
    if (!m_terminal && !final) {
        // Plain output gets a line per tenth of the way, not one per report.
        const int decile = cell.bar_position < 0 ? -1 : cell.bar_position / 10;
        if (m_last_decile.size() <= size_t(row)) m_last_decile.resize(size_t(row) + 1, -1);
        if (decile <= m_last_decile[size_t(row)]) return;
        m_last_decile[size_t(row)] = decile;
    }
    ShowLine(LineOf(row, cell.text), final);

    if (task.status == task_failed && !task.failure_reason.empty()) {
        FILE* real = m_capture ? m_capture->Real() : stderr;
        std::fprintf(real, "%s\n", task.failure_reason.c_str());
        // The engine's own words are in the task's log, for whoever wants to know more.
        if (!task.log_path.empty()) std::fprintf(real, "  log: %s\n", task.log_path.c_str());
        std::fflush(real);
    }
}
