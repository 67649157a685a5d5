// File names are bytes on Linux, and not every name is UTF-8; the child's argument list goes through
// QString, which keeps only UTF-8. An argument that is not UTF-8 therefore travels as the hexadecimal digits
// of its bytes, and the child's environment names which ones (by their place after the program name); the
// engine program turns them back into the bytes before its run. Header only: the engine program includes it
// without the driver's library.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* byte_arguments_variable = "QUILLON_BYTE_ARGUMENTS";

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
inline bool IsUtf8(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        int following = 0;
        unsigned int smallest = 0, value = 0;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            following = 1, smallest = 0x80, value = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            following = 2, smallest = 0x800, value = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            following = 3, smallest = 0x10000, value = lead & 0x07u;
        } else {
            return false;
        }
        if (at + size_t(following) >= text.size()) return false;
        for (int i = 1; i <= following; ++i) {
            const unsigned char next = static_cast<unsigned char>(text[at + size_t(i)]);
            if ((next & 0xC0) != 0x80) return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        at += size_t(following) + 1;
    }
    return true;
}

// Replaces each argument of `arguments` that is not UTF-8 by the hexadecimal digits of its bytes; returns
// the value of byte_arguments_variable that names them ("" when every argument is UTF-8).
inline std::string ArgumentsAsText(std::vector<std::string>& arguments) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string places;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (IsUtf8(arguments[i])) continue;
        std::string hex;
        for (const char c : arguments[i]) {
            hex += digits[static_cast<unsigned char>(c) >> 4];
            hex += digits[static_cast<unsigned char>(c) & 0x0F];
        }
        arguments[i] = hex;
        places += (places.empty() ? "" : " ") + std::to_string(i + 1);
    }
    return places;
}

// Turns the arguments `places` names back into their bytes in `argv` (entry 0 the program name). False, with
// nothing changed, when `places` or an argument it names is not what ArgumentsAsText makes.
inline bool ArgumentsFromText(std::vector<std::string>& argv, const char* places) {
    if (!places || !*places) return true;
    std::vector<std::string> decoded = argv;
    std::istringstream list(places);
    for (std::string word; list >> word;) {
        char* end = nullptr;
        const unsigned long place = std::strtoul(word.c_str(), &end, 10);
        if (*end != '\0' || place == 0 || place >= argv.size()) return false;
        const std::string& hex = argv[place];
        if (hex.size() % 2 != 0) return false;
        std::string bytes;
        for (size_t i = 0; i < hex.size(); i += 2) {
            const std::string pair = hex.substr(i, 2);
            char* pair_end = nullptr;
            const unsigned long byte = std::strtoul(pair.c_str(), &pair_end, 16);
            if (*pair_end != '\0' || pair.find_first_not_of("0123456789abcdef") != std::string::npos)
                return false;
            bytes += static_cast<char>(byte);
        }
        decoded[place] = bytes;
    }
    argv = std::move(decoded);
    return true;
}
