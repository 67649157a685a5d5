// Keeps the engine's and the media libraries' diagnostics off the terminal while files convert: standard
// error goes to an anonymous temporary file, and the part written during a failed task can be shown.
#pragma once

#include <cstdio>
#include <string>

class StderrCapture {
  public:
    StderrCapture();
    ~StderrCapture(); // puts standard error back
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // False when standard error could not be redirected (diagnostics then go where they always go).
    bool Active() const { return m_file != nullptr; }
    // The real standard error, for the program's own messages.
    FILE* Real() const { return m_real ? m_real : stderr; }
    // Position of everything captured so far.
    long Mark();
    // What was captured since `mark`, at most the last `max_lines` lines.
    std::string Since(long mark, int max_lines);

  private:
    FILE* m_file = nullptr;
    FILE* m_real = nullptr;
    int m_saved_fd = -1;
};
