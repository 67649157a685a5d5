// The quillon-mediagen command line, parsed into a clip request.
#pragma once

#include "tools/mediagen/mediagen.h"

#include <string>
#include <vector>

namespace mediagen {

struct CommandLine {
    ClipSpec spec;
    std::string output;
    bool help = false; // --help: print the usage and make nothing
    bool film = false; // --film: an MKV film with two sound languages, subtitles, chapters and a .srt beside it
};

// The usage text printed with errors and for --help.
extern const char* const command_usage;

// Parses the arguments after the program name. Returns false with a message in *error when an option is
// unknown, a value is missing or malformed, or there is not exactly one output file (unless --help).
bool parse_command_line(const std::vector<std::string>& args, CommandLine* command, std::string* error);

} // namespace mediagen
