// The videos inside a folder and its sub-folders, found by their extension: what adding a folder adds, in the
// window and in quillon-batch alike.
#pragma once

#include <string>
#include <vector>

// The video files under `folder`, in name order. Links to folders are not followed, so the search stays in
// the folder's own tree and ends.
std::vector<std::string> VideosInFolderTree(const std::string& folder);

// true when `path` names a video by its extension (any case).
bool HasVideoExtension(const std::string& path);

// The extensions of the containers the engine reads, without the dot, in lower case: what the Add dialog offers
// and what a folder's search takes.
const std::vector<std::string>& VideoExtensions();
