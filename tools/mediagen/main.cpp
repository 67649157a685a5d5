// quillon-mediagen: writes one test clip from the command line.
#include "tools/mediagen/command_line.h"
#include "tools/mediagen/mediagen.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    mediagen::CommandLine command;
    std::string error;
    if (!mediagen::parse_command_line(std::vector<std::string>(argv + 1, argv + argc), &command, &error)) {
        std::fprintf(stderr, "quillon-mediagen: %s\n%s", error.c_str(), mediagen::command_usage);
        return 1;
    }
    if (command.help) {
        std::fputs(mediagen::command_usage, stdout);
        return 0;
    }
    if (!mediagen::make_clip(command.output, command.spec, &error)) {
        std::fprintf(stderr, "quillon-mediagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
