#include "profiles/xml_node.h"

#include <utility>

XmlNode::~XmlNode() {
    ClearChildren();
}

void XmlNode::ClearChildren() {
    // Take the subtree apart level by level: each node is destroyed only once it has no children left, so
    // no destructor ever recurses.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children)
            pending.push_back(std::move(child));
        node->children.clear();
    }
}

XmlNode* XmlNode::AppendChild() {
    auto child = std::make_unique<XmlNode>();
    child->parent = this;
    child->depth = depth + 1;
    if (!children.empty()) {
        XmlNode* last = children.back().get();
        last->next = child.get();
        child->previous = last;
    }
    children.push_back(std::move(child));
    return children.back().get();
}

void XmlNode::GetAttribute(const char* attribute_name, std::string& value) const {
    value.clear();
    if (attribute_name == nullptr) return;
    auto found = attributes.find(attribute_name);
    if (found != attributes.end()) value = found->second;
}

int XmlNode::Visit(XmlVisitor visitor, void* context) {
    if (visitor == nullptr) return 0;
    // An explicit stack instead of recursion; children are pushed in reverse so they are visited in order.
    std::vector<XmlNode*> stack{this};
    while (!stack.empty()) {
        XmlNode* node = stack.back();
        stack.pop_back();
        if (int result = visitor(node, context); result != 0) return result;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(child->get());
    }
    return 0;
}
