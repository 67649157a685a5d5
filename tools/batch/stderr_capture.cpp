/*
 * Points the process's standard error descriptor at an anonymous temporary file for the object's
 * lifetime and points it back on destruction. The constructor keeps a duplicate of the original
 * descriptor both for restoring it and, wrapped as a line-buffered FILE, for the program's own
 * messages. Mark returns the current end of the captured text. Since reads back what was appended
 * after a mark, reduces lines overwritten by carriage returns to their last state, and keeps only
 * the final lines. If any setup step fails, all members return to their empty state and nothing is
 * captured.
 */
#include "tools/batch/stderr_capture.h"

#include <unistd.h>

#include <vector>

StderrCapture::StderrCapture() {
    // Flushed first so that text still buffered by stdio reaches the real destination instead of
    // the capture.
    std::fflush(stderr);
    m_saved_fd = dup(STDERR_FILENO);
    if (m_saved_fd < 0) return;
    m_file = std::tmpfile();
    // fdopen gets a second duplicate, so closing m_real later does not close m_saved_fd, which the
    // destructor still needs for dup2.
    m_real = fdopen(dup(m_saved_fd), "w");
    if (!m_file || !m_real || dup2(fileno(m_file), STDERR_FILENO) < 0) {
        if (m_file) std::fclose(m_file);
        if (m_real) std::fclose(m_real);
        m_file = m_real = nullptr;
        close(m_saved_fd);
        m_saved_fd = -1;
        return;
    }
    setvbuf(m_real, nullptr, _IOLBF, 0);
}

StderrCapture::~StderrCapture() {
    // Setup failed: nothing was redirected, so there is nothing to restore or close.
    if (m_saved_fd < 0) return;
    std::fflush(stderr);
    dup2(m_saved_fd, STDERR_FILENO);
    close(m_saved_fd);
    std::fclose(m_real);
    std::fclose(m_file);
}

long StderrCapture::Mark() {
    if (!m_file) return 0;
    std::fflush(stderr);
    // Standard error now refers to the temporary file, so its end offset is the number of bytes
    // captured so far.
    return lseek(STDERR_FILENO, 0, SEEK_END);
}

std::string StderrCapture::Since(long mark, int max_lines) {
    if (!m_file) return {};
    const long end = Mark();
    if (end <= mark) return {};
    std::string text(size_t(end - mark), '\0');
    // pread reads at an absolute offset without moving the descriptor's shared position, which
    // must stay at the end where the next writes go.
    const ssize_t got = pread(fileno(m_file), text.data(), text.size(), mark);
    text.resize(got > 0 ? size_t(got) : 0);

    // The engine ends its progress lines with '\r'; only the last state of such a line is worth showing.
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c == '\r') {
            // A '\r' directly before '\n' is skipped, so the '\n' ends the line normally. A lone
            // '\r' drops the text so far: "10%\r20%\n" yields the single line "20%".
            if (i + 1 < text.size() && text[i + 1] == '\n') continue;
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    // Index of the first line kept: with 5 lines and max_lines 2 it is 3; with fewer lines than
    // max_lines it is 0.
    const size_t first = lines.size() > size_t(max_lines) ? lines.size() - size_t(max_lines) : 0;
    std::string result;
    for (size_t i = first; i < lines.size(); ++i)
        result += lines[i] + "\n";
    return result;
}
