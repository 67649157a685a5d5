// The "Watch folders" dialog: the folders whose new videos are added to the list, each with the profile they
// are converted with, and whether a video arriving starts the list converting.
#pragma once

#include "jobs/settings/watched_folders_setting.h"

#include <string>
#include <vector>

class QWidget;

// The profiles a watched folder can take, listed as the window's profile box lists them.
struct WatchProfiles {
    std::vector<std::string> names; // the profile box's entries (entry 0, the user's own choices, is kept as "")
    int shipped_count = 0;          // the user's own profiles follow the shipped ones under a line
    int shown = 0;                  // the entry the window's profile box shows: what a new folder takes
};

// Shows the dialog over `parent` with `watch`; true when the user accepted, with `watch` changed. A folder
// that is, or holds, `output_folder` is refused in the dialog: the outputs would come back as new videos.
bool EditWatchSettings(QWidget* parent, WatchSettings& watch, const WatchProfiles& profiles,
                       const std::string& output_folder);
