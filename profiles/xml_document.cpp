/*
 * Parses a configuration text into an XmlNode tree in one forward pass and answers lookups on it.
 * LoadFile reads a file's bytes and hands them to Parse. Parse resets the document, reads version
 * and encoding, and then ReadRoot finds the root tag. ReadContent consumes the rest through
 * NextTag, which advances the shared position field. FindNode resolves paths from the root or from
 * cursor and records the result in lastFound. The text and attribute getters build on FindNode,
 * while ResetCursor, SetCursor and NextSibling move cursor between lookups.
 */
#include "profiles/xml_document.h"

#include "profiles/xml_entities.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t npos = std::string::npos;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The reader's messages go to standard output, each one line, flushed at once so they keep their order with
// the caller's own output.
void Report(const char* message) {
    std::fputs(message, stdout);
    std::fflush(stdout);
}

void ReportFor(const char* format, const std::string& name) {
    // The format must hold exactly one %s, which receives the name.
    std::printf(format, name.c_str());
    std::fflush(stdout);
}

// The text between the first quote at or after from and the next quote at least two characters after it.
bool QuotedFrom(const std::string& text, std::size_t from, char quote, std::string& value) {
    // Example: searching from the word version in version="1.0" gives 1.0.
    std::size_t open = text.find(quote, from);
    if (open == npos || open + 2 > text.size()) return false;
    std::size_t close = text.find(quote, open + 2);
    if (close == npos) return false;
    value.assign(text, open + 1, close - open - 1);
    return true;
}

// Declared values may sit anywhere after their word: a missing pair of quotes falls back to fallback.
void ReadDeclaredValue(const std::string& text, std::size_t word, const char* fallback, std::string& value) {
    // Double quotes are tried first over the whole rest of the text, then single quotes. When
    // neither pair is found, the fallback is kept.
    if (QuotedFrom(text, word, '"', value)) return;
    if (QuotedFrom(text, word, '\'', value)) return;
    value = fallback;
}

// Reads a start tag's inner text into node: the name, then key="value" pairs. The name is only set once the
// whole tag was understood; attributes read before a failure stay.
bool ReadStartTag(XmlNode* node, std::string_view tag) {
    // Attributes are cleared first, so reading a tag into a node never mixes in attributes from an
    // earlier read.
    node->attributes.clear();
    tag = TrimBlanks(tag);
    std::size_t blank = 0;
    while (blank < tag.size() && !IsBlank(tag[blank]))
        ++blank;
    // A tag with no blank, such as "video", is a name only.
    if (blank == tag.size()) {
        node->name.assign(tag);
        return true;
    }
    std::size_t scan = blank + 1;
    // Each round reads one key and value. The key is the text from scan up to '=', trimmed.
    for (std::size_t equals = tag.find('=', scan); equals != npos; equals = tag.find('=', scan)) {
        std::string_view key = TrimBlanks(tag.substr(scan, equals - scan));
        std::size_t open = tag.find('"', equals + 1);
        if (open == npos) open = tag.find('\'', equals + 1);
        // A missing opening or closing quote fails the whole tag.
        if (open == npos) return false;
        std::size_t close = tag.find('"', open + 1);
        if (close == npos) close = tag.find('\'', open + 1);
        if (close == npos) return false;
        // Blanks inside the quotes are trimmed and references decoded, so " a&amp;b " gives "a&b".
        std::string_view value = TrimBlanks(tag.substr(open + 1, close - open - 1));
        node->attributes.emplace(std::string(key), XmlDecoded(value)); // the first occurrence wins
        scan = close + 1;
    }
    // Example: in item a="1" b, the " b" left after the last value fails the tag.
    if (scan < tag.size()) return false; // a bare word or text after the last value
    node->name.assign(tag.substr(0, blank));
    return true;
}

} // namespace

XmlDocument::XmlDocument() {
    Clear();
}

void XmlDocument::Clear() {
    text.clear();
    position = 0;
    // These defaults stand when the text declares no version or encoding.
    version = "1.0";
    encoding = "GB2312";
    root.ClearChildren();
    root.name.clear();
    root.text.reset();
    root.attributes.clear();
    // A null cursor makes FindNode start relative paths at the root.
    cursor = nullptr;
    lastFound = nullptr;
}

int XmlDocument::LoadFile(const char* path) {
    Clear();
    int result = -1;
    std::error_code error;
    // A folder opens like a file here but has no content to read; it counts as a file that cannot be opened.
    if (path != nullptr && !std::filesystem::is_directory(path, error)) {
        std::ifstream file(path, std::ios::binary);
        if (file && file.seekg(0, std::ios::end)) {
            std::streamoff size = file.tellg();
            // The size is checked before any memory is allocated for the content.
            if (size > static_cast<std::streamoff>(kMaxTextBytes)) {
                std::printf("ERROR: The XML file %s is larger than %zu bytes.\n", path, kMaxTextBytes);
                std::fflush(stdout);
            } else if (size > 0 && file.seekg(0, std::ios::beg)) {
                std::string content(static_cast<std::size_t>(size), '\0');
                if (file.read(content.data(), size)) result = Parse(content.data(), content.size());
            }
        }
    }
    // The cursor is set whatever the result, so lookups work on a partly read tree.
    cursor = &root;
    return result;
}

int XmlDocument::Parse(const char* input, std::size_t length) {
    Clear();
    // Clear runs before the null check, so a null input still drops the previous tree.
    if (input == nullptr) return -1;
    if (length > kMaxTextBytes) {
        std::printf("ERROR: The XML text is larger than %zu bytes.\n", kMaxTextBytes);
        std::fflush(stdout);
        return -1;
    }
    text.assign(input, length);
    position = 0;
    ReadDeclaration();
    return ReadRoot();
}

void XmlDocument::ReadDeclaration() {
    // The words are searched in the whole text, so without a declaration a "version" inside an
    // element or attribute is read instead.
    std::size_t word = text.find("version");
    if (word == npos) return;
    ReadDeclaredValue(text, word, "1.0", version);
    word = text.find("encoding");
    // The encoding is looked for only when a version word was found.
    if (word == npos) return;
    ReadDeclaredValue(text, word, "GB2312", encoding);
}

int XmlDocument::ReadRoot() {
    // The root is taken after the last "?>" in the text, or from the start when there is none.
    std::size_t start = text.rfind("?>");
    start = start == npos ? 0 : start + 2;
    std::size_t open = text.find('<', start);
    if (open == npos) {
        Report("ERROR: It is not XML Document.\n");
        return -1;
    }
    std::size_t close = text.find('>', open);
    // A gap under 2 means "<>", a tag with no name.
    if (close == npos || close - open < 2) {
        Report("ERROR: There is no tag name int the XML root.\n");
        return -1;
    }
    std::string_view tag(text.data() + open + 1, close - open - 1);
    // The root's name ends at the first space, and its attributes are not stored.
    root.name.assign(tag.substr(0, tag.find(' ')));
    position = static_cast<std::int32_t>(close + 1);
    // This only checks that "/name" appears somewhere in the text; the matching end tag is
    // verified by ReadContent.
    if (text.rfind("/" + root.name) == npos) {
        Report("ERROR: Root tag nomatch.\n");
        return -1;
    }
    return ReadContent(&root);
}

bool XmlDocument::NextTag(std::string& run, std::string& tag) {
    std::size_t from = static_cast<std::size_t>(position);
    // Leading blanks are skipped, so a run never starts with blanks but may end with them.
    while (from < text.size() && IsBlank(text[from]))
        ++from;
    if (from >= text.size()) return false;
    std::size_t open = text.find('<', from);
    if (open == npos) return false;
    std::size_t close = text.find('>', open + 1);
    if (close == npos) return false;
    // Example: at " 720</width>", run is "720" and tag is "/width", and position moves past the
    // '>'.
    run.assign(text, from, open - from);
    tag.assign(text, open + 1, close - open - 1);
    position = static_cast<std::int32_t>(close + 1);
    return true;
}

int XmlDocument::ReadContent(XmlNode* element) {
    // The open elements are kept on an explicit stack rather than the call stack, so nesting depth is limited
    // by memory only.
    std::vector<XmlNode*> open{element};
    std::string run;
    std::string tag;
    while (!open.empty()) {
        XmlNode* node = open.back();
        if (static_cast<std::size_t>(position) >= text.size()) {
            ReportFor("Error: without a finish tag for <%s>.\n", node->name);
            return -1;
        }
        if (!NextTag(run, tag)) {
            ReportFor("Error: Without a finish tag for <%s>.\n", node->name);
            return -1;
        }
        // Only non-empty runs overwrite the text. An element keeps the last non-empty run read
        // while it was the innermost open element, including text between its children.
        if (!run.empty()) node->text = run;
        if (!tag.empty() && tag.front() == '/') {
            // An end tag must name the innermost open element. "</a>" while "b" is open fails.
            if (std::string_view(tag).substr(1) != node->name) {
                ReportFor("ERROR: Can't find a end tag for <%s>.\n", node->name);
                return -1;
            }
            open.pop_back();
            continue;
        }
        // The child is appended before its tag is parsed, so a failed tag leaves an unnamed child
        // in the tree.
        XmlNode* child = node->AppendChild();
        // A self-closing tag such as "br/" is parsed without its slash and never opened.
        if (!tag.empty() && tag.back() == '/') {
            if (!ReadStartTag(child, std::string_view(tag).substr(0, tag.size() - 1))) return -1;
        } else {
            if (!ReadStartTag(child, tag)) return -1;
            open.push_back(child);
        }
    }
    // Reached once the root's end tag is matched; any text after it is not read.
    return 0;
}

XmlNode* XmlDocument::FindNode(const char* path) {
    if (path == nullptr) return nullptr;
    XmlNode* start;
    if (path[0] == '/' || path[0] == '\\') {
        start = &root;
        ++path;
    } else {
        if (cursor == nullptr) cursor = &root;
        start = cursor;
    }
    lastFound = nullptr;
    std::string_view rest(path);
    while (true) {
        std::size_t slash = rest.find('/');
        // Example: for "/config/video/width", config is searched in the root's subtree, then video
        // under the config found, then width under that.
        std::string_view piece = rest.substr(0, slash);
        struct Search {
            std::string_view name;
            XmlNode* found;
        } search{piece, nullptr};
        lastFound = nullptr;
        // The walk is pre-order and starts with start itself, so a piece equal to start's own name
        // matches start.
        start->Visit(
            [](XmlNode* node, void* context) {
                auto* s = static_cast<Search*>(context);
                if (node->name != s->name) return 0;
                s->found = node;
                return 1;
            },
            &search);
        if (search.found == nullptr) return nullptr;
        lastFound = start = search.found;
        if (slash == npos) break;
        rest.remove_prefix(slash + 1);
    }
    return lastFound;
}

bool XmlDocument::GetNodeText(const char* path, char* buffer, std::size_t buffer_size) {
    XmlNode* node = FindNode(path);
    if (node == nullptr) return false;
    // With no buffer, the call only reports whether the node exists.
    if (buffer == nullptr || buffer_size == 0) return true;
    std::size_t length = 0;
    if (node->text) {
        // Example: with buffer_size 4, the text "1280" is copied as "128" plus the terminator.
        length = std::min(node->text->size(), buffer_size - 1);
        std::memcpy(buffer, node->text->data(), length);
    }
    buffer[length] = '\0';
    return true;
}

bool XmlDocument::GetNodeText(const char* path, std::string& value) {
    XmlNode* node = FindNode(path);
    if (node == nullptr) return false;
    value = node->text.value_or(std::string());
    return true;
}

bool XmlDocument::GetNodeAttribute(const char* path, const char* name, std::string& value) {
    XmlNode* node = FindNode(path);
    if (node == nullptr) return false;
    node->GetAttribute(name, value);
    return true;
}

XmlNode* XmlDocument::ResetCursor() {
    cursor = &root;
    return &root;
}

XmlNode* XmlDocument::NextSibling(bool move) {
    if (cursor == nullptr) return nullptr;
    XmlNode* sibling = cursor->next;
    // When there is no sibling, the cursor stays where it is even with move set.
    if (move && sibling != nullptr) cursor = sibling;
    return sibling;
}

int XmlDocument::Visit(XmlNode* start, XmlVisitor visitor, void* context) {
    if (visitor == nullptr || start == nullptr) return -1;
    return start->Visit(visitor, context);
}
