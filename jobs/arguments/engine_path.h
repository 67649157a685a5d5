// Paths handed to the engine in its argument vector.
#pragma once

#include <string>

// `path` as the engine reads the local file meant: the engine takes a bare argument that starts with '-' as
// an option and a name like "http:x" as a network address, so relative paths become absolute.
std::string EnginePath(const std::string& path);
