// The folders the window watches, each with its profile, and whether a video arriving starts the list
// converting: remembered from one start to the next (keys "Watch/Folders" and "Watch/Start On Arrival").
#pragma once

#include "jobs/watch/folder_watcher.h"

#include <vector>

struct WatchSettings {
    std::vector<WatchedFolder> folders;
    bool start_on_arrival = true; // a video added by a watch starts a run when none goes on
};

WatchSettings RememberedWatchSettings();
// Remembers `watch` at once; false when the settings file could not be written.
bool RememberWatchSettings(const WatchSettings& watch);
