// The progress channel between the engine program and a driver that runs it in a child process. When the
// environment names an open file descriptor in QUILLON_PROGRESS_FD, the engine program writes one line per
// progress report there, "progress SECONDS KB", and when its run is over a last line "end RESULT" with the
// engine's result (0 done, 255 stopped, anything else failed), or "end RESULT warning TEXT" for a run that
// wants its host to say TEXT beside the result ("the sound is shorter than the source"). A failed run says
// where it went wrong before its end, "failure STAGE CODE": the engine's stage word ("source-open", ...) and
// the libraries' error code (engine.h, RunFailure), which the host turns into its own words. Numbers are
// written and read in the C notation whatever the locale. Header only: the engine program includes it without
// the driver's library.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* progress_fd_variable = "QUILLON_PROGRESS_FD";

struct ChannelLine {
    enum Kind { unknown, progress, end, failure };
    Kind kind = unknown;
    double time_seconds = 0; // progress: the output position, 1e10 while unknown
    int64_t size_kb = 0;     // progress: the output's size so far
    int result = 0;          // end: the engine's result
    std::string warning;     // end: what the run wants said beside its result; empty when nothing
    std::string stage;       // failure: the engine's word for the stage that failed
    int code = 0;            // failure: the libraries' error code
};

// A stage word is one word of letters and '-'; anything else is left out.
inline std::string FailureChannelLine(std::string_view stage, int code) {
    std::string line = "failure ";
    for (const char c : stage)
        if ((c >= 'a' && c <= 'z') || c == '-') line += c;
    return line + " " + std::to_string(code) + "\n";
}

inline std::string ProgressChannelLine(double time_seconds, int64_t size_kb) {
    char text[128] = "progress ";
    char* at = text + 9;
    at = std::to_chars(at, text + 100, time_seconds, std::chars_format::fixed, 3).ptr;
    *at++ = ' ';
    at = std::to_chars(at, text + 126, size_kb).ptr;
    *at++ = '\n';
    return std::string(text, at);
}

// A warning is one line: line breaks in it become spaces.
inline std::string EndChannelLine(int result, std::string_view warning = {}) {
    std::string line = "end " + std::to_string(result);
    if (!warning.empty()) {
        line += " warning ";
        for (const char c : warning)
            line += c == '\n' || c == '\r' ? ' ' : c;
    }
    return line + "\n";
}

// One line without its line break; anything it does not know is `unknown`.
inline ChannelLine ParseChannelLine(std::string_view line) {
    ChannelLine parsed;
    const auto number_at = [&line](size_t& at, auto& value) {
        while (at < line.size() && line[at] == ' ')
            ++at;
        const auto [end, error] = std::from_chars(line.data() + at, line.data() + line.size(), value);
        if (error != std::errc() || end == line.data() + at) return false;
        at = size_t(end - line.data());
        return true;
    };
    size_t at = 0;
    if (line.starts_with("progress ")) {
        at = 9;
        if (number_at(at, parsed.time_seconds) && number_at(at, parsed.size_kb) && at == line.size())
            parsed.kind = ChannelLine::progress;
    } else if (line.starts_with("failure ")) {
        at = 8;
        const size_t space = line.find(' ', at);
        if (space == std::string_view::npos || space == at) return parsed;
        parsed.stage = std::string(line.substr(at, space - at));
        at = space;
        if (number_at(at, parsed.code) && at == line.size()) parsed.kind = ChannelLine::failure;
    } else if (line.starts_with("end ")) {
        at = 4;
        constexpr std::string_view warning_mark = " warning ";
        if (!number_at(at, parsed.result)) return parsed;
        if (at == line.size()) {
            parsed.kind = ChannelLine::end;
        } else if (line.substr(at).starts_with(warning_mark)) {
            parsed.kind = ChannelLine::end;
            parsed.warning = std::string(line.substr(at + warning_mark.size()));
        }
    }
    return parsed;
}
