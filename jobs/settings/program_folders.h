// The folders the program keeps its files in, for the window and the batch command alike: one data folder
// (the kept queue, the record of watched files) and one cache folder (task logs, intermediate files).
#pragma once

#include <QString>

// "quillon" in the user's data folder (~/.local/share/quillon).
QString ProgramDataFolder();

// "quillon" in the user's cache folder (~/.cache/quillon), or in the temporary folder when there is no cache.
QString ProgramCacheFolder();

// Moves `old_path`, a file an earlier version kept elsewhere, to `path` when only the old one exists, so
// nothing the person had is left behind in a folder nothing reads any more; the old folder and the one
// above it go too when they are left empty. Returns `path`.
QString TakeOverOldFile(const QString& old_path, const QString& path);
