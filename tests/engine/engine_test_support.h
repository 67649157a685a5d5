// Shared helpers of the engine tests: a parse-only run, stderr capture and a temporary folder.
#pragma once

#include "engine/engine_state.h"
#include "engine/options/option_table.h"
#include "engine/output/output_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace engine_test {

// `program` and `arguments` as a main function receives them, ending in a null pointer; the pointers stay
// valid while `arguments` does.
inline std::vector<const char*> argv_of(const char* program, const std::vector<std::string>& arguments) {
    std::vector<const char*> argv{program};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    return argv;
}

// Redirects standard error (fd 2) into a temporary file until text() is called or the capture ends.
class StderrCapture {
  public:
    StderrCapture() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = dup(2);
        dup2(fileno(file_), 2);
    }
    ~StderrCapture() { restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Everything written to standard error since the capture began; ends the capture.
    std::string text() {
        restore();
        return captured_;
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
        std::rewind(file_);
        std::ostringstream out;
        char buffer[4096];
        size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            out.write(buffer, std::streamsize(read));
        captured_ = out.str();
        std::fclose(file_);
        file_ = nullptr;
    }

    FILE* file_ = nullptr;
    int saved_ = -1;
    std::string captured_;
};

// Standard input (fd 0) reads /dev/null while the object lives: standard input is then no terminal, and a
// question the engine asks is answered "no" at once.
class NullStdin {
  public:
    NullStdin() : saved_(dup(0)) {
        const int null_input = open("/dev/null", O_RDONLY);
        dup2(null_input, 0);
        close(null_input);
    }
    ~NullStdin() {
        dup2(saved_, 0);
        close(saved_);
    }
    NullStdin(const NullStdin&) = delete;
    NullStdin& operator=(const NullStdin&) = delete;

  private:
    int saved_;
};

// The engine's state between parsing and the transcode: reset, option defaults, parse; released when the
// object goes away, as a run's end releases it.
class ParsedRun {
  public:
    ParsedRun() {
        // The libraries' own log (stream dumps, encoder chatter) would mix with the engine's messages.
        av_log_set_level(AV_LOG_QUIET);
        reset_engine_settings();
        EXPECT_TRUE(create_option_defaults());
    }
    ~ParsedRun() { release_run_state(); }
    ParsedRun(const ParsedRun&) = delete;
    ParsedRun& operator=(const ParsedRun&) = delete;

    // Parses `arguments` (without the program name) as engine_main does.
    void parse(const std::vector<std::string>& arguments) {
        const std::vector<const char*> argv = argv_of("quillon-engine", arguments);
        parse_arguments(int(argv.size() - 1), argv.data(), option_table, open_output_file);
    }
    // The same, returning what the parse printed on standard error.
    std::string parse_capturing(const std::vector<std::string>& arguments) {
        StderrCapture capture;
        parse(arguments);
        return capture.text();
    }
};

// Calls engine_main with `arguments` after the program name; returns its result and what it printed on
// standard error.
inline int run_engine(const std::vector<std::string>& arguments, std::string* errors = nullptr) {
    const std::vector<const char*> argv = argv_of("quillon-engine", arguments);
    av_log_set_level(AV_LOG_QUIET);
    StderrCapture capture;
    const int result = engine_main(int(argv.size() - 1), argv.data());
    const std::string text = capture.text();
    if (errors) *errors = text;
    return result;
}

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-engine-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

} // namespace engine_test
