// The output folder the window remembers, read without the window's toolkit: the window keeps it in its
// settings file ($XDG_CONFIG_HOME/Quillon/Quillon.conf, section [Output], key "Output Folder").
#pragma once

#include <optional>
#include <string>

// Path of the window's settings file for the given environment values (either may be empty or null).
std::string WindowSettingsPath(const char* xdg_config_home, const char* home);

// The "Output Folder" value stored in the settings file at `settings_path`; nothing when the file, the
// section or the key is missing or the value is empty.
std::optional<std::string> ReadRememberedOutputFolder(const std::string& settings_path);

// The folder a first start offers: the user's Videos folder when it exists, else the home folder.
std::string DefaultOutputFolder(const char* xdg_config_home, const char* home);

// What the window would show now: the remembered folder, else the first-start default. Reads the process
// environment (XDG_CONFIG_HOME, HOME).
std::string WindowOutputFolder();

// One value of the settings file format: optional quotes, backslash escapes, "@@" for a leading '@'.
std::string UnescapeSettingsValue(const std::string& raw);
