// The output folder the window remembers from one start to the next, read and written through QSettings
// (organisation and application "Quillon", key "Output/Output Folder"), so that the window and the batch
// command share one reader of the file the toolkit writes.
#pragma once

#include <string>

// The remembered folder; empty when none was ever chosen or the value is empty.
std::string RememberedOutputFolder();

// Remembers `folder` (UTF-8) at once; false when the settings file could not be written.
bool RememberOutputFolder(const std::string& folder);

// The folder a first start offers: the user's Videos folder when it exists, else the home folder.
std::string DefaultOutputFolder();

// What the window shows at start: the remembered folder, else the first-start default.
std::string WindowOutputFolder();
