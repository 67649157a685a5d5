#include "engine/input/text_encoding.h"

#include <cstdio>
#include <vector>

namespace {

// More is not read: a subtitle file is a few hundred kilobytes, and this is enough to tell.
constexpr size_t most_bytes_read = 4u << 20;

bool valid_utf8(const std::vector<unsigned char>& bytes) {
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = bytes[i];
        const size_t length = lead < 0x80           ? 1
                              : (lead >> 5) == 0x6  ? 2
                              : (lead >> 4) == 0xE  ? 3
                              : (lead >> 3) == 0x1E ? 4
                                                    : 0;
        if (length == 0) return false;
        // A character cut by the end of what was read is no fault of the file.
        if (i + length > bytes.size()) return bytes.size() == most_bytes_read;
        for (size_t k = 1; k < length; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

} // namespace

std::string legacy_text_encoding(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    std::vector<unsigned char> bytes(most_bytes_read);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    const bool marked = (bytes.size() >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) ||
                                               (bytes[0] == 0xFE && bytes[1] == 0xFF))) ||
                        (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF);
    if (marked || valid_utf8(bytes)) return {};
    // Cyrillic in Windows-1251 is letters of the upper half nearly throughout; Western text in Windows-1252
    // has an accented letter here and there among ASCII ones.
    size_t upper_letters = 0, ascii_letters = 0;
    for (const unsigned char byte : bytes) {
        if (byte >= 0xC0) ++upper_letters;
        if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') ++ascii_letters;
    }
    return upper_letters > ascii_letters ? "WINDOWS-1251" : "WINDOWS-1252";
}

std::string text_encoding_name(const std::string& encoding) {
    if (encoding == "WINDOWS-1251") return "Windows-1251 (Cyrillic)";
    if (encoding == "WINDOWS-1252") return "Windows-1252 (Western European)";
    return encoding;
}
