// The "Watch folders" dialog: the folders whose new videos are added to the list, each with the profile they
// are converted with, and whether a video arriving starts the list converting.
#pragma once

#include "jobs/settings/watched_folders_setting.h"

#include <string>
#include <vector>

class QWidget;

// Shows the dialog over `parent` with `watch`; true when the user accepted, with `watch` changed.
// `profile_names` are the profile box's entries (entry 0, the user's own choices, is kept as ""). A folder
// that is, or holds, `output_folder` is refused in the dialog: the outputs would come back as new videos.
bool EditWatchSettings(QWidget* parent, WatchSettings& watch, const std::vector<std::string>& profile_names,
                       const std::string& output_folder);
