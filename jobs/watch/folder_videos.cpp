/*
 * Finds video files by extension alone: a fixed list of lower-case extensions, a test of one path
 * against it that ignores case, and a walk through a folder's tree that collects the matching
 * regular files and sorts them.
 */
#include "jobs/watch/folder_videos.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> video_extensions = {
    "avi", "divx", "div", "xvid", "mpeg", "mpg", "wmv", "asf", "rm",   "rmvb", "dat", "mov", "swf", "flv",
    "mpeg4", "vob", "nsv", "mp4", "m4v", "mkv", "webm", "3gp", "ts", "mts",  "m2ts", "ogv", "mxf"};

} // namespace

const std::vector<std::string>& VideoExtensions() {
    return video_extensions;
}

bool HasVideoExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // No extension, or a bare trailing dot as in "clip.", leaves fewer than two characters; a name
    // such as ".mkv" has no extension at all.
    if (extension.size() < 2) return false;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::find(video_extensions.begin(), video_extensions.end(), extension) != video_extensions.end();
}

std::vector<std::string> VideosInFolderTree(const std::string& folder) {
    std::vector<std::string> videos;
    std::error_code error;
    // A folder that cannot be opened sets `error`, so the loop never runs and nothing is returned;
    // an error during the walk ends it with what was found so far.
    fs::recursive_directory_iterator found(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && found != fs::recursive_directory_iterator(); found.increment(error)) {
        std::error_code kind_error;
        if (found->is_regular_file(kind_error) && HasVideoExtension(found->path().string()))
            videos.push_back(found->path().string());
    }
    std::sort(videos.begin(), videos.end());
    return videos;
}
