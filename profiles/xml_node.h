// One element of a configuration file's tree: name, text, attributes and children, linked to its parent and
// siblings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class XmlNode;

// Called on each node of a walk with the walk's context pointer; a non-zero result stops the walk.
using XmlVisitor = int (*)(XmlNode* node, void* context);

class XmlNode {
  public:
    XmlNode() = default;
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;
    // Destroys the whole subtree without recursing, so a deeply nested file cannot exhaust the stack.
    virtual ~XmlNode();

    // Sets value empty, then to the stored value of the attribute name when it is present; a null name
    // leaves value empty.
    void GetAttribute(const char* name, std::string& value) const;

    // Pre-order walk of this subtree: visitor on this node, then on each child's subtree in order. Returns
    // the first non-zero visitor result, 0 when the walk completes or when visitor is null.
    int Visit(XmlVisitor visitor, void* context);

    // Creates a child at the end of children, linked to its parent and to the former last child.
    XmlNode* AppendChild();

    // Destroys every child (iteratively) and leaves this node with no children.
    void ClearChildren();

    std::string name;                // empty until the start tag is read
    std::optional<std::string> text; // absent until a non-empty text run is met
    std::int32_t depth = 0;          // 0 for the root
    XmlNode* parent = nullptr;
    XmlNode* next = nullptr;
    XmlNode* previous = nullptr;
    std::vector<std::unique_ptr<XmlNode>> children;
    std::map<std::string, std::string> attributes; // byte order, unique names
};
