#include "jobs/tracks/sidecar_subtitles.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A language code is two or three letters, with a region after a dash ("en", "eng", "pt-BR").
bool LooksLikeLanguage(const std::string& text) {
    const std::string code = text.substr(0, text.find('-'));
    return code.size() >= 2 && code.size() <= 3 &&
           std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isalpha(c) != 0; });
}

} // namespace

bool IsSubtitleFileName(const std::string& path) {
    const std::string extension = Lowered(std::filesystem::path(path).extension().string());
    return extension == ".srt" || extension == ".ass" || extension == ".ssa" || extension == ".vtt";
}

std::vector<SidecarSubtitle> FindSidecarSubtitles(const std::string& video_path) {
    namespace fs = std::filesystem;
    std::vector<SidecarSubtitle> found;
    const fs::path video(video_path);
    const std::string base = video.stem().string();
    if (base.empty()) return found;
    std::error_code error;
    const fs::path folder = video.has_parent_path() ? video.parent_path() : fs::path(".");
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path& candidate = it->path();
        const std::string name = candidate.filename().string();
        if (!IsSubtitleFileName(name) || name.size() <= base.size() || name.compare(0, base.size(), base) != 0 ||
            name[base.size()] != '.')
            continue;
        std::error_code kind_error;
        if (!it->is_regular_file(kind_error)) continue;
        // An empty file holds no subtitles: offered, it would only give a row that fails at Start.
        std::error_code size_error;
        if (it->file_size(size_error) == 0 || size_error) continue;
        // "film" + ".en" + ".srt": the part between the base name and the extension.
        const std::string stem = candidate.stem().string();
        const std::string middle = stem.size() > base.size() ? stem.substr(base.size() + 1) : std::string();
        // "film.part2.srt" belongs to "film.part2.mkv", not to "film.mkv": a middle part must name a
        // language ("film.en.srt", "film.en.forced.srt").
        const std::string language = middle.substr(0, middle.find('.'));
        if (!middle.empty() && !LooksLikeLanguage(language)) continue;
        found.push_back({candidate.string(), Lowered(language.substr(0, language.find('-')))});
    }
    std::sort(found.begin(), found.end(),
              [](const SidecarSubtitle& a, const SidecarSubtitle& b) { return a.path < b.path; });
    return found;
}
