// quillon-batch started as a separate program from a test: the program beside the test program, with HOME and
// the XDG folders in a temporary home, so it never reads or writes the real user's settings. Its standard
// error goes to home/"stderr", its standard output to home/"stdout" or to the file (a terminal) given.
#pragma once

#include "temp_folder.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string BatchProgramPath() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillon-batch").string();
}

inline pid_t StartBatchProgram(const TempFolder& home, const std::vector<std::string>& arguments,
                               const std::string& stdout_path = {}) {
    const std::string config = home / ".config";
    std::filesystem::create_directories(config);
    const std::string out_path = stdout_path.empty() ? home / "stdout" : stdout_path;
    const std::string program = BatchProgramPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("HOME", home.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
        const int out_fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err_fd = open((home / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out_fd, STDOUT_FILENO);
        dup2(err_fd, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for the program; returns its exit code, or 128 + the signal that ended it.
inline int WaitForExit(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
