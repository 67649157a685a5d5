// The house's layout rules, read off the source tree itself: no two pieces of code include each other, even
// through others, and no file implements a class another file declares. Both keep a change to one piece
// from recompiling and risking the rest, and let a reader find a class's code beside its header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The folders of the program's own code; tests and benchmarks are clients of them, not part of the layout.
const char* const code_folders[] = {"engine", "profiles", "jobs", "platform", "shell", "preview", "ui", "app", "tools"};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A unit: a header and its source file, named by their path from the tree's root without the extension.
std::string UnitOf(const fs::path& relative) {
    fs::path unit = relative;
    unit.replace_extension();
    return unit.generic_string();
}

struct SourceTree {
    std::map<std::string, std::vector<fs::path>> files_of_unit; // relative paths
    std::map<std::string, std::set<std::string>> includes;      // unit: the units it includes
};

SourceTree ReadTree(const fs::path& root) {
    SourceTree tree;
    const std::regex include_line(R"re(#include "([^"]+)")re");
    for (const char* folder : code_folders) {
        if (!fs::is_directory(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const fs::path& path = entry.path();
            if (!entry.is_regular_file() || (path.extension() != ".h" && path.extension() != ".cpp")) continue;
            const fs::path relative = fs::relative(path, root);
            const std::string unit = UnitOf(relative);
            tree.files_of_unit[unit].push_back(relative);
            const std::string text = ReadFile(path);
            for (std::sregex_iterator it(text.begin(), text.end(), include_line), end; it != end; ++it) {
                const fs::path included = (*it)[1].str();
                if (!fs::exists(root / included)) continue; // a system header or a generated one
                const std::string target = UnitOf(included);
                if (target != unit) tree.includes[unit].insert(target);
            }
        }
    }
    return tree;
}

// The groups of units that include each other, through any number of others (Tarjan's components).
std::vector<std::vector<std::string>> CirclesOf(const std::map<std::string, std::set<std::string>>& edges) {
    std::map<std::string, int> index, low;
    std::vector<std::string> stack;
    std::set<std::string> on_stack;
    std::vector<std::vector<std::string>> circles;
    int next = 0;
    std::function<void(const std::string&)> visit = [&](const std::string& unit) {
        index[unit] = low[unit] = next++;
        stack.push_back(unit);
        on_stack.insert(unit);
        if (const auto out = edges.find(unit); out != edges.end()) {
            for (const std::string& target : out->second) {
                if (!index.count(target)) {
                    visit(target);
                    low[unit] = std::min(low[unit], low[target]);
                } else if (on_stack.count(target)) {
                    low[unit] = std::min(low[unit], index[target]);
                }
            }
        }
        if (low[unit] != index[unit]) return;
        std::vector<std::string> component;
        std::string member;
        do {
            member = stack.back();
            stack.pop_back();
            on_stack.erase(member);
            component.push_back(member);
        } while (member != unit);
        if (component.size() > 1) circles.push_back(component);
    };
    for (const auto& [unit, targets] : edges)
        if (!index.count(unit)) visit(unit);
    return circles;
}

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

TEST(SourceLayout, NoCodeIncludesItselfThroughOthers) {
    const SourceTree tree = ReadTree(QUILLON_SOURCE_DIR);
    ASSERT_GT(tree.files_of_unit.size(), 100u) << "the source tree was not found at " << QUILLON_SOURCE_DIR;
    for (const std::vector<std::string>& circle : CirclesOf(tree.includes))
        ADD_FAILURE() << "these include each other: " << Joined(circle);
}

TEST(SourceLayout, CirclesAreFoundThroughOtherUnits) {
    const std::map<std::string, std::set<std::string>> edges = {
        {"a", {"b"}}, {"b", {"c"}}, {"c", {"a"}}, {"d", {"a"}}, {"e", {"e"}}};
    const auto circles = CirclesOf(edges);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_EQ(std::set<std::string>(circles[0].begin(), circles[0].end()), (std::set<std::string>{"a", "b", "c"}));
}

TEST(SourceLayout, EachSourceFileImplementsOnlyItsOwnClasses) {
    const fs::path root = QUILLON_SOURCE_DIR;
    const SourceTree tree = ReadTree(root);
    // Where each class is declared with a body: the unit of its header.
    const std::regex class_declaration(R"(^(?:class|struct)\s+(\w+)(?:\s+final)?\s*(?::[^;{]*)?\{)",
                                       std::regex::multiline);
    std::map<std::string, std::set<std::string>> units_of_class;
    for (const auto& [unit, files] : tree.files_of_unit)
        for (const fs::path& file : files) {
            const std::string text = ReadFile(root / file);
            for (std::sregex_iterator it(text.begin(), text.end(), class_declaration), end; it != end; ++it)
                units_of_class[(*it)[1].str()].insert(unit);
        }
    // A member defined outside its class, at the start of a line: "Type Class::Member(" or "Class::Class(";
    // an indented line or a statement that calls a static member ("return Class::Member(") is no definition.
    const std::regex member_definition(R"(^(?![ \t]|return\b)[\w:<>,*& ]*?\b(\w+)::~?\w+\s*\()", std::regex::multiline);
    for (const auto& [unit, files] : tree.files_of_unit)
        for (const fs::path& file : files) {
            if (file.extension() != ".cpp") continue;
            const std::string text = ReadFile(root / file);
            std::set<std::string> strangers;
            for (std::sregex_iterator it(text.begin(), text.end(), member_definition), end; it != end; ++it) {
                const auto owners = units_of_class.find((*it)[1].str());
                if (owners == units_of_class.end() || owners->second.count(unit)) continue;
                strangers.insert((*it)[1].str());
            }
            for (const std::string& name : strangers)
                ADD_FAILURE() << file.generic_string() << " implements " << name << ", declared in "
                              << *units_of_class[name].begin() << ".h";
        }
}

} // namespace
