/*
 * Finds the output folder to offer. WindowOutputFolder reads HOME and XDG_CONFIG_HOME and looks
 * for the value under [Output] in the window's settings file. Failing that, it falls back to
 * DefaultOutputFolder, which tries the user-dirs XDG_VIDEOS_DIR entry, then the Videos folder
 * under home, then home itself. The stored value passes through UnescapeSettingsValue, which
 * undoes the quotes and escapes of the settings format. A file that cannot be opened reads as
 * having no lines, so it counts as missing.
 */
#include "jobs/remembered_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Example: XDG_CONFIG_HOME "cfg" with HOME "/home/u" gives "/home/u/.config". A null HOME gives
// "/.config".
std::string ConfigHome(const char* xdg_config_home, const char* home) {
    // As the XDG rules say, a relative XDG_CONFIG_HOME is ignored.
    if (xdg_config_home && xdg_config_home[0] == '/') return xdg_config_home;
    return std::string(home ? home : "") + "/.config";
}

// Only spaces, tabs and carriage returns are stripped, so lines ending in CR LF still match. A
// blank or empty text gives "".
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// -1 marks a character that ends a \x escape.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Encodes a code point in one to four bytes. Example: 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 =
// 0xA9.
void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | ((code >> 18) & 0x07));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The value of `folder` in the user-dirs file (XDG_VIDEOS_DIR="$HOME/Videos"), with $HOME expanded.
std::string UserDir(const std::string& config_home, const std::string& home, const std::string& key) {
    std::ifstream file(config_home + "/user-dirs.dirs");
    std::string line;
    while (std::getline(file, line)) {
        line = Trim(line);
        // The first line starting with the key and '=' wins. A value equal to the home folder ends
        // the search with "", with no later line tried.
        if (line.rfind(key + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Example: "$HOME/Videos" with home "/home/u" becomes "/home/u/Videos".
        if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
        // The user-dirs format means "none" by a folder equal to the home folder.
        return value == home || value == home + "/" ? std::string() : value;
    }
    return {};
}

bool IsFolder(const std::string& path) {
    std::error_code error;
    // An empty path, or one whose type cannot be read, is not a folder.
    return !path.empty() && std::filesystem::is_directory(path, error);
}

} // namespace

std::string WindowSettingsPath(const char* xdg_config_home, const char* home) {
    return ConfigHome(xdg_config_home, home) + "/Quillon/Quillon.conf";
}

// Example: `"a b" ; note` keeps the quoted blank, drops both quotes, stops at the ';' and trims
// the blank before it, giving "a b".
std::string UnescapeSettingsValue(const std::string& text) {
    // Blanks around the value are not part of it; blanks inside quotes are.
    const std::string raw = Trim(text);
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // A backslash as the last character has nothing to escape and is kept as it is.
        if (c != '\\' || i + 1 >= raw.size()) {
            // A ';' outside quotes starts a comment.
            if (!quoted && c == ';') {
                while (!out.empty() && (out.back() == ' ' || out.back() == '\t'))
                    out.pop_back();
                break;
            }
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case '0':
            out += '\0';
            break;
        // Reads up to six hex digits. Example: \x41 gives 'A'. A \x with no digits appends a NUL
        // character.
        case 'x': {
            unsigned code = 0;
            int digits = 0;
            while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0 && digits < 6) {
                code = code * 16 + unsigned(HexValue(raw[++i]));
                ++digits;
            }
            AppendUtf8(out, code);
            break;
        }
        default:
            out += e;
            break;
        }
    }
    // Only a leading "@@" is shortened, to "@".
    if (out.rfind("@@", 0) == 0) out.erase(0, 1);
    return out;
}

std::optional<std::string> ReadRememberedOutputFolder(const std::string& settings_path) {
    std::ifstream file(settings_path);
    std::string line;
    bool in_output = false;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A '[' line without ']' takes the rest of the line as the section name.
            in_output = Trim(line.substr(1, line.find(']') - 1)) == "Output";
            continue;
        }
        const size_t equals = line.find('=');
        if (!in_output || equals == std::string::npos) continue;
        // The key is compared as it is stored on disk, with its space written as %20.
        if (Trim(line.substr(0, equals)) != "Output%20Folder") continue;
        std::string value = UnescapeSettingsValue(line.substr(equals + 1));
        // The first matching key decides: if its value is empty, no later line is tried.
        if (value.empty()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

std::string DefaultOutputFolder(const char* xdg_config_home, const char* home) {
    const std::string home_folder = home ? home : "";
    const std::string configured = UserDir(ConfigHome(xdg_config_home, home), home_folder, "XDG_VIDEOS_DIR");
    if (IsFolder(configured)) return configured;
    if (IsFolder(home_folder + "/Videos")) return home_folder + "/Videos";
    return home_folder;
}

std::string WindowOutputFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // A remembered folder is returned as it is, without checking that it still exists; only the
    // defaults are checked.
    if (auto remembered = ReadRememberedOutputFolder(WindowSettingsPath(xdg, home))) return *remembered;
    return DefaultOutputFolder(xdg, home);
}
