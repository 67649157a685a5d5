#include "profiles/own_profiles.h"

#include "profiles/xml_document.h"
#include "profiles/xml_entities.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <system_error>

namespace {

// A name typed in the window may not hold these: the older program's files could not hold them, and a name is
// kept the same in every file it goes to. The profile file itself writes them as references.
constexpr const char* unreadable_characters = "\"<>&";

// A value as the profile file holds it: no control characters, no blanks at either end, and the characters
// that would end the value or its tag written as references (read back by the reader).
std::string ValueText(const std::string& text) {
    std::string plain;
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x20) plain += c;
    const size_t first = plain.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return XmlEncoded(plain.substr(first, plain.find_last_not_of(' ') - first + 1));
}

bool Taken(const std::vector<std::string>& taken, const std::string& name) {
    return std::find(taken.begin(), taken.end(), name) != taken.end();
}

std::filesystem::path FreeSetAsidePath(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path candidate = path.string() + ".damaged";
    for (int number = 2; std::filesystem::exists(candidate, error); ++number)
        candidate = path.string() + ".damaged-" + std::to_string(number);
    return candidate;
}

} // namespace

std::string ProfileFileText(const std::vector<NamedProfile>& profiles) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xml>\n    <profileList>\n";
    for (const NamedProfile& profile : profiles) {
        text += "        <profile name=\"" + ValueText(profile.name) + "\"";
        for (const auto& [name, value] : profile.attributes)
            if (name != "name") text += " " + name + "=\"" + ValueText(value) + "\"";
        text += "/>\n";
    }
    text += "    </profileList>\n</xml>\n";
    return text;
}

bool ReadProfileFile(const std::filesystem::path& path, std::vector<NamedProfile>& profiles, std::string& error) {
    profiles.clear();
    XmlDocument document;
    if (document.LoadFile(path.c_str()) != 0) {
        error = "it cannot be read as a profile file";
        return false;
    }
    // An empty list is a file of this form too: every profile of one's own may have been deleted.
    if (document.FindNode("xml/profileList") == nullptr) {
        error = "it holds no profile list";
        return false;
    }
    profiles = ProfilesOf(document);
    return true;
}

std::string WriteProfileFile(const std::filesystem::path& path, const std::vector<NamedProfile>& profiles) {
    std::error_code error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (error) return "cannot make the folder " + path.parent_path().string() + ": " + error.message();
    const std::filesystem::path temporary = path.string() + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << ProfileFileText(profiles);
        file.flush();
        if (!file) {
            std::filesystem::remove(temporary, error);
            return "cannot write " + path.string();
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return "cannot write " + path.string() + ": " + error.message();
    }
    return {};
}

OwnProfilesLoad LoadOwnProfiles(const std::filesystem::path& path) {
    OwnProfilesLoad load;
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return load;
    std::string reason;
    if (ReadProfileFile(path, load.profiles, reason)) return load;
    // Moved out of the way, so that the next save does not overwrite what the user may want to mend.
    const std::filesystem::path aside = FreeSetAsidePath(path);
    std::filesystem::rename(path, aside, error);
    if (!error) {
        load.set_aside_path = aside;
        load.problem = "Your own profiles could not be read from " + path.string() + " (" + reason +
                       "). The file has been set aside as " + aside.string() + ".";
    } else {
        load.problem = "Your own profiles could not be read from " + path.string() + " (" + reason +
                       ") nor set aside. New profiles are not kept until the file is moved away.";
    }
    return load;
}

std::string PlainProfileName(const std::string& text) {
    std::string plain;
    for (const char c : text)
        if (std::strchr(unreadable_characters, c) == nullptr && static_cast<unsigned char>(c) >= 0x20) plain += c;
    const size_t first = plain.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return plain.substr(first, plain.find_last_not_of(' ') - first + 1);
}

std::string FreeProfileName(const std::vector<std::string>& taken, const std::string& name) {
    if (!Taken(taken, name)) return name;
    for (int number = 2;; ++number) {
        std::string candidate = name + " (" + std::to_string(number) + ")";
        if (!Taken(taken, candidate)) return candidate;
    }
}

std::string ProfileNameProblem(const std::vector<std::string>& taken, const std::string& name) {
    const size_t first = name.find_first_not_of(" \t");
    if (first == std::string::npos) return "A profile needs a name.";
    if (name.size() > 200) return "The name is too long (200 characters at most).";
    for (const unsigned char c : name)
        if (c < 0x20) return "A profile name cannot hold control characters.";
    if (name.find_first_of(unreadable_characters) != std::string::npos)
        return "A profile name cannot hold \", <, > or &.";
    if (Taken(taken, name)) return "A profile named \"" + name + "\" exists already.";
    return {};
}
