#include "jobs/output/output_rules.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 3> fields = {"name", "profile", "size"};

std::string FieldValue(std::string_view field, const TaskRecord& task) {
    if (field == "name") return task.title;
    if (field == "profile") return task.profile_name.empty() ? custom_profile_text : task.profile_name;
    const OutputSettings& settings = task.settings;
    int width = settings.width, height = settings.height;
    if (width <= 0 || height <= 0) {
        // The source's own size, fitted into a device profile's box the way the conversion will fit it.
        width = task.picture_width;
        height = task.picture_height;
        if (settings.max_width > 0 && settings.max_height > 0)
            picture_size_in_box(width, height, settings.max_width, settings.max_height, &width, &height);
    }
    if (width > 0 && height > 0) return std::to_string(width) + "x" + std::to_string(height);
    return "source";
}

// Characters no file name may hold on this system ('/', NUL) and control characters, which no one means to
// put in a name. Anything else a source's own name holds stays, so the default pattern names files as before.
bool Unsafe(unsigned char c) {
    return c < 0x20 || c == 0x7f || c == '/';
}

} // namespace

std::optional<ExistingFileRule> ExistingFileRuleOf(const std::string& word) {
    if (word == "number") return ExistingFileRule::number;
    if (word == "skip") return ExistingFileRule::skip;
    if (word == "overwrite") return ExistingFileRule::overwrite;
    return std::nullopt;
}

std::string ExistingFileRuleWord(ExistingFileRule rule) {
    switch (rule) {
    case ExistingFileRule::skip:
        return "skip";
    case ExistingFileRule::overwrite:
        return "overwrite";
    default:
        return "number";
    }
}

std::string NamePatternProblem(const std::string& pattern) {
    if (pattern.find_first_not_of(' ') == std::string::npos) return "the name pattern is empty";
    for (size_t at = pattern.find('{'); at != std::string::npos; at = pattern.find('{', at + 1)) {
        const size_t end = pattern.find('}', at);
        if (end == std::string::npos) return "a { in the name pattern is not closed";
        const std::string_view field = std::string_view(pattern).substr(at + 1, end - at - 1);
        bool known = false;
        for (const std::string_view name : fields)
            known = known || name == field;
        if (!known) return "the name pattern has no field {" + std::string(field) + "}: use {name}, {profile} or {size}";
    }
    return {};
}

std::string OutputNameOf(const std::string& pattern, const TaskRecord& task) {
    std::string name;
    for (size_t at = 0; at < pattern.size();) {
        const size_t end = pattern[at] == '{' ? pattern.find('}', at) : std::string::npos;
        if (end != std::string::npos) {
            const std::string_view field = std::string_view(pattern).substr(at + 1, end - at - 1);
            bool known = false;
            for (const std::string_view known_field : fields)
                known = known || known_field == field;
            if (known) {
                name += FieldValue(field, task);
                at = end + 1;
                continue;
            }
        }
        name += pattern[at++];
    }
    for (char& c : name)
        if (Unsafe(static_cast<unsigned char>(c))) c = '_';
    // A file system takes names of 255 bytes; the extension and a number need their room too.
    if (name.size() > 200) {
        size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) // not inside a character
            --cut;
        name.resize(cut);
    }
    if (name.find_first_not_of(". ") == std::string::npos) return task.title.empty() ? "video" : task.title;
    return name;
}
