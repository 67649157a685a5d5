/*
 * Makes relative paths absolute for the engine, or prefixes "./" when the absolute form cannot be
 * found.
 */
#include "jobs/arguments/engine_path.h"

#include <filesystem>
#include <system_error>

std::string EnginePath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? "./" + path : absolute.string();
}
