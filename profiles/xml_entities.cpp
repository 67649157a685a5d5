/*
 * Converts between raw characters and XML character references. XmlDecoded scans for '&' and
 * offers the text up to the next ';' to AppendReferenced. AppendReferenced checks the five named
 * references, then decimal or hex codes, which AppendUtf8 writes as UTF-8. XmlEncoded escapes four
 * characters and leaves apostrophes as written.
 */
#include "profiles/xml_entities.h"

#include <array>
#include <cstdlib>

namespace {

struct NamedReference {
    std::string_view name;
    char character;
};

constexpr std::array<NamedReference, 5> named_references = {{
    {"amp", '&'},
    {"lt", '<'},
    {"gt", '>'},
    {"quot", '"'},
    {"apos", '\''},
}};

// Standard UTF-8: 1 to 4 bytes by code range. Example: 233 (0xE9) becomes 0xC3 0xA9.
void AppendUtf8(std::string& text, unsigned long code) {
    if (code < 0x80) {
        text += char(code);
    } else if (code < 0x800) {
        text += char(0xC0 | (code >> 6));
        text += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += char(0xE0 | (code >> 12));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    } else {
        text += char(0xF0 | (code >> 18));
        text += char(0x80 | ((code >> 12) & 0x3F));
        text += char(0x80 | ((code >> 6) & 0x3F));
        text += char(0x80 | (code & 0x3F));
    }
}

// The character `reference` (the text between '&' and ';') stands for, appended to `text`; false when it
// is no reference this reader knows.
bool AppendReferenced(std::string& text, std::string_view reference) {
    for (const NamedReference& named : named_references) {
        if (reference != named.name) continue;
        text += named.character;
        return true;
    }
    if (reference.size() < 2 || reference.front() != '#') return false;
    // "#x" or "#X" selects hex digits, and a bare "#" selects decimal.
    const bool hex = reference[1] == 'x' || reference[1] == 'X';
    const std::string digits(reference.substr(hex ? 2 : 1));
    // At most 8 digits, so the value always fits an unsigned long.
    if (digits.empty() || digits.size() > 8) return false;
    char* end = nullptr;
    const unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
    // Zero, surrogates and codes above 0x10FFFF are not characters and are refused.
    const bool character = code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // All digits must be consumed, and an explicit sign is refused because strtoul would accept
    // one.
    if (*end != '\0' || !character || digits.front() == '-' || digits.front() == '+') return false;
    AppendUtf8(text, code);
    return true;
}

} // namespace

std::string XmlDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t at = 0; at < text.size(); ++at) {
        const size_t end = text[at] == '&' ? text.find(';', at + 1) : std::string_view::npos;
        // The longest accepted reference, "#x" plus 8 digits, puts the ';' 11 characters after the
        // '&'; anything longer is kept as written.
        if (end != std::string_view::npos && end - at <= 11 &&
            AppendReferenced(decoded, text.substr(at + 1, end - at - 1))) {
            at = end;
            continue;
        }
        // An unrecognized '&' is copied and scanning resumes right after it, so "&&amp;" gives
        // "&&".
        decoded += text[at];
    }
    return decoded;
}

std::string XmlEncoded(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    // The apostrophe is not escaped, so encoded values are meant for double quotes.
    for (const char c : text) {
        switch (c) {
        case '&':
            encoded += "&amp;";
            break;
        case '<':
            encoded += "&lt;";
            break;
        case '>':
            encoded += "&gt;";
            break;
        case '"':
            encoded += "&quot;";
            break;
        default:
            encoded += c;
        }
    }
    return encoded;
}
