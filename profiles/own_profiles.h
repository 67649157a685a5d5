// The user's own profiles: kept in a file of the user's config folder in the form of the shipped profile
// file, read by the same reader; export and import use the same form, one or several profiles a file.
#pragma once

#include "profiles/profile_attributes.h"

#include <filesystem>
#include <string>
#include <vector>

// The text of a profile file holding `profiles` in order; the reader gives each name and value back as it was
// (control characters and blanks at either end left out).
std::string ProfileFileText(const std::vector<NamedProfile>& profiles);

// Reads the profiles of the profile file at `path` into `profiles`. false with the reason in `error` when
// the file cannot be read, is not well formed, or holds no profile list (`profiles` is then empty).
bool ReadProfileFile(const std::filesystem::path& path, std::vector<NamedProfile>& profiles, std::string& error);

// Writes `profiles` to `path` through a temporary file beside it, so a crash never leaves half a file,
// making the folder when needed. Returns the reason it failed, or an empty text.
std::string WriteProfileFile(const std::filesystem::path& path, const std::vector<NamedProfile>& profiles);

// What LoadOwnProfiles found.
struct OwnProfilesLoad {
    std::vector<NamedProfile> profiles;
    // Empty, or the message for the user: the file was damaged and has been set aside (or could not be).
    std::string problem;
    std::filesystem::path set_aside_path; // where the damaged file now is; empty when nothing was moved
    // Whether saving to the path may go on: not while a damaged file that could not be moved lies there.
    bool KeepSaving() const { return problem.empty() || !set_aside_path.empty(); }
};

// Reads the own profile file at `path`. A missing file is no profile and no problem. A damaged file is
// renamed beside itself ("….damaged", numbered when taken) so that it is neither read again nor overwritten.
OwnProfilesLoad LoadOwnProfiles(const std::filesystem::path& path);

// `text` without the characters the profile file cannot hold in a value (quote, <, >, &, control
// characters) and without blanks at either end.
std::string PlainProfileName(const std::string& text);

// `name` when no entry of `taken` has it, else the first of "name (2)", "name (3)", ... that is free.
std::string FreeProfileName(const std::vector<std::string>& taken, const std::string& name);

// Why `name` cannot be the name of a profile of one's own among `taken` (names of every shipped and own
// profile, and the custom entry), or empty when it can.
std::string ProfileNameProblem(const std::vector<std::string>& taken, const std::string& name);
