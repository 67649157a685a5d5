// Where the user's own profiles are kept, for the window and the batch command alike.
#pragma once

#include <filesystem>

// profiles.xml in the user's config folder (QStandardPaths::GenericConfigLocation), in the folder the
// window's remembered settings share.
std::filesystem::path OwnProfileFilePath();
