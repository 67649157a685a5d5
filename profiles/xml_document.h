// A forgiving, non-validating reader for the configuration files: builds an element tree from a byte text and
// answers path, text and attribute lookups. Attribute values come with their character references decoded
// (a profile's name written by another program), element texts as written. Failures print one line on
// standard output and give -1; the part of the tree read before a failure stays queryable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "profiles/xml_node.h"

class XmlDocument {
  public:
    // Texts longer than this are refused whole: a configuration file is a few kilobytes, and a tree built
    // from hundreds of megabytes of tags would exhaust memory.
    static constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;

    XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;
    virtual ~XmlDocument() = default;

    // Reads the file at path as raw bytes and parses it. 0 when the whole root element was read, -1 otherwise
    // (an unreadable or empty file gives -1 silently). The previous tree is dropped first; the cursor is the
    // root afterwards, whatever the result.
    int LoadFile(const char* path);

    // Parses length bytes of text (NUL bytes included) into a fresh tree. 0 or -1 as LoadFile; null gives -1.
    // Leaves no cursor; relative lookups then start at the root.
    int Parse(const char* text, std::size_t length);

    // The first node matching path (pieces separated by '/', each a descendant-or-self search), or null. A
    // leading '/' or '\' starts at the root, anything else at the cursor. The cursor does not move.
    XmlNode* FindNode(const char* path);

    // Copies the found node's text (empty when it has none) into buffer, cut to buffer_size - 1 bytes and
    // always terminated; true when the node exists. Nothing is written when the node is missing.
    bool GetNodeText(const char* path, char* buffer, std::size_t buffer_size);
    // The same into a string, never cut.
    bool GetNodeText(const char* path, std::string& text);

    // Applies the found node's GetAttribute(name, value); true when the node exists (also when the attribute
    // is absent, value then empty). value is untouched when the node is missing.
    bool GetNodeAttribute(const char* path, const char* name, std::string& value);

    // The root element, owned by the document.
    XmlNode* Root() { return &root; }
    // Moves the cursor to the root and returns it.
    XmlNode* ResetCursor();
    // Makes node (of this document) the cursor.
    void SetCursor(XmlNode* node) { cursor = node; }
    // The cursor's next sibling or null; with move set the cursor steps onto a non-null result.
    XmlNode* NextSibling(bool move);

    // Walks start's subtree with visitor (see XmlNode::Visit); -1 when visitor or start is null.
    int Visit(XmlNode* start, XmlVisitor visitor, void* context);

    std::string text;
    std::int32_t position = 0;
    std::string version;
    std::string encoding;
    XmlNode root;
    XmlNode* cursor = nullptr;
    XmlNode* lastFound = nullptr;

  private:
    void Clear();
    void ReadDeclaration();
    int ReadRoot();
    int ReadContent(XmlNode* element);
    bool NextTag(std::string& run, std::string& tag);
};
