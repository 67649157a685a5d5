/*
 * These tests cover XmlDocument, the small XML reader behind the profile files. LoadFile and Parse
 * build a tree of XmlNode with parent, sibling and depth links. FindNode walks slash-separated
 * paths from the cursor or the root, and NextSibling, GetNodeText, GetNodeAttribute and Visit read
 * from the tree. Parse prints its errors to standard output, so tests capture it to check for
 * exactly one message or none. A failure returns -1 and keeps the tree built so far, and each load
 * replaces the previous tree and puts the cursor back at the root.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

#include "profiles/xml_document.h"

namespace {

// Holds Parse's return value together with everything it printed.
struct ParseOutcome {
    int result;
    std::string printed;
};

// Capture starts before Parse so its messages land in the returned string rather than the test
// log.
ParseOutcome ParseCapturing(XmlDocument& document, const std::string& text) {
    testing::internal::CaptureStdout();
    int result = document.Parse(text.data(), text.size());
    return {result, testing::internal::GetCapturedStdout()};
}

std::string TextOf(const XmlNode* node) {
    return node != nullptr && node->text ? *node->text : "<none>";
}

class TempFolder : public testing::Test {
  protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("quillon_xml_" + std::to_string(::getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::filesystem::path Write(const std::string& name, const std::string& content) {
        std::filesystem::path path = m_folder / name;
        // Binary mode writes \r\n bytes exactly as given, which the raw-bytes test relies on.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::filesystem::path m_folder;
};

using XmlLoadFile = TempFolder;

TEST_F(XmlLoadFile, MissingEmptyOrFolderGivesMinusOneSilentlyWithRootCursor) {
    // The three cases are a missing path, a zero-byte file and a folder; each must fail without
    // printing.
    std::array<std::filesystem::path, 3> paths = {m_folder / "absent.xml", Write("empty.xml", ""), m_folder};
    for (const auto& path : paths) {
        XmlDocument document;
        testing::internal::CaptureStdout();
        EXPECT_EQ(document.LoadFile(path.c_str()), -1) << path;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << path;
        EXPECT_EQ(document.Root()->name, "");
        EXPECT_TRUE(document.Root()->children.empty());
        // Even on failure the cursor points at the empty root, so later lookups start there.
        EXPECT_EQ(document.cursor, document.Root());
    }
}

TEST_F(XmlLoadFile, ReadsRawBytesAndReplacesAnEarlierTree) {
    XmlDocument document;
    ASSERT_EQ(document.LoadFile(Write("a.xml", "<xml>\r\n<a>one</a>\r\n</xml>").c_str()), 0);
    EXPECT_EQ(TextOf(document.FindNode("xml/a")), "one");
    // The cursor is moved away here so the next load can be seen resetting it.
    document.SetCursor(document.FindNode("xml/a"));
    ASSERT_EQ(document.LoadFile(Write("b.xml", "<other><b/></other>").c_str()), 0);
    EXPECT_EQ(document.FindNode("xml/a"), nullptr);
    EXPECT_NE(document.FindNode("other/b"), nullptr);
    EXPECT_EQ(document.cursor, document.Root());
}

TEST_F(XmlLoadFile, RefusesAFileAboveTheSizeLimitWithAMessage) {
    std::filesystem::path path = m_folder / "huge.xml";
    {
        std::ofstream file(path, std::ios::binary);
        file << "<xml>";
    }
    // resize_file pads the file with zero bytes to one past the limit, so the refusal comes from
    // the size alone and leaves the root unnamed.
    std::filesystem::resize_file(path, XmlDocument::kMaxTextBytes + 1);
    XmlDocument document;
    testing::internal::CaptureStdout();
    EXPECT_EQ(document.LoadFile(path.c_str()), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("larger than"), std::string::npos);
    EXPECT_EQ(document.Root()->name, "");
}

TEST(XmlParse, NullTextFails) {
    XmlDocument document;
    // A null text fails even when a nonzero length is given.
    EXPECT_EQ(document.Parse(nullptr, 10), -1);
}

TEST(XmlParse, BuildsTheTreeWithDepthsAndSiblingLinks) {
    XmlDocument document;
    // Depth counts from 0 at the root, each children vector owns its nodes, and previous and next
    // link siblings in order.
    ASSERT_EQ(ParseCapturing(document, "<xml><a><c/></a><b>t</b></xml>").result, 0);
    XmlNode* root = document.Root();
    EXPECT_EQ(root->name, "xml");
    EXPECT_EQ(root->depth, 0);
    EXPECT_EQ(root->parent, nullptr);
    ASSERT_EQ(root->children.size(), 2u);
    XmlNode* a = root->children[0].get();
    XmlNode* b = root->children[1].get();
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(b->name, "b");
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->previous, a);
    EXPECT_EQ(a->previous, nullptr);
    EXPECT_EQ(b->next, nullptr);
    EXPECT_EQ(a->parent, root);
    EXPECT_EQ(a->depth, 1);
    ASSERT_EQ(a->children.size(), 1u);
    EXPECT_EQ(a->children[0]->depth, 2);
    EXPECT_EQ(a->children[0]->parent, a);
}

TEST(XmlParse, ElementTexts) {
    struct Case {
        const char* input;
        const char* path;
        const char* text;
    };
    // An element's text is the last non-blank run before a tag inside it, with leading blanks cut
    // and trailing ones kept; the last row therefore keeps "v\n " up to the closing tag.
    const Case cases[] = {
        {"<xml></xml>", "xml", "<none>"},
        {"<xml><a>  x y  </a></xml>", "xml/a", "x y  "},  // leading blanks dropped, trailing kept
        {"<xml><a>one<b/>two</a></xml>", "xml/a", "two"}, // the last run before a tag wins
        {"<xml><a>one<b/>two</a></xml>", "xml/a/b", "<none>"},
        {"<xml><a>one<b/>  \n </a></xml>", "xml/a", "one"},    // a blank run is no text
        {"<xml><a>&amp;&lt;</a></xml>", "xml/a", "&amp;&lt;"}, // no entity decoding
        {"<xml>\n <a>\n  v\n </a>\n</xml>", "xml/a", "v\n "},
    };
    for (const Case& c : cases) {
        XmlDocument document;
        ASSERT_EQ(ParseCapturing(document, c.input).result, 0) << c.input;
        EXPECT_EQ(TextOf(document.FindNode(c.path)), c.text) << c.input;
    }
}

TEST(XmlParse, Declaration) {
    struct Case {
        const char* input;
        const char* version;
        const char* encoding;
    };
    // Without a usable declaration the document keeps version 1.0 and encoding GB2312.
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><xml></xml>", "1.0", "UTF-8"},
        {"<?xml version='1.1' encoding='ISO-8859-1'?><xml></xml>", "1.1", "ISO-8859-1"},
        {"<xml></xml>", "1.0", "GB2312"},
        {"<?xml version=\"\" ?><xml></xml>", "1.0", "GB2312"},         // needs a character between the quotes
        {"<?xml version=2 encoding=x?><xml a=\"v\"></xml>", "v", "v"}, // quotes are searched to the end
        {"<?xml encoding=\"UTF-8\"?><xml></xml>", "1.0", "GB2312"},    // no version: encoding is not read
    };
    for (const Case& c : cases) {
        XmlDocument document;
        ParseCapturing(document, c.input);
        EXPECT_EQ(document.version, c.version) << c.input;
        EXPECT_EQ(document.encoding, c.encoding) << c.input;
    }
}

TEST(XmlParse, Attributes) {
    XmlDocument document;
    ASSERT_EQ(
        ParseCapturing(document, "<xml><p name=\"A\" name=\"B\" a = \" v \" k\tl=\"2\" c=\"x' b='1'/></xml>")
            .result,
        0);
    XmlNode* p = document.FindNode("xml/p");
    ASSERT_NE(p, nullptr);
    // A duplicate name keeps its first value, A; blanks around = and inside quotes are trimmed; a
    // tab stays in the name k\tl; c opens with a double quote but ends at the single quote after
    // x, leaving b='1' as its own attribute.
    std::map<std::string, std::string> expected = {
        {"name", "A"}, {"a", "v"}, {"b", "1"}, {"c", "x"}, {"k\tl", "2"}};
    EXPECT_EQ(p->attributes, expected);

    // A double quote anywhere after the '=' is preferred to the single quote right after it.
    XmlDocument mixed;
    ASSERT_EQ(ParseCapturing(mixed, "<xml><p b='1' k=\"2\"/></xml>").result, 0);
    EXPECT_EQ(mixed.FindNode("xml/p")->attributes, (std::map<std::string, std::string>{{"b", "2"}}));

    std::string value = "stale";
    // GetAttribute clears the output when the name is missing or null rather than leaving the old
    // value.
    p->GetAttribute("missing", value);
    EXPECT_EQ(value, "");
    value = "stale";
    p->GetAttribute(nullptr, value);
    EXPECT_EQ(value, "");
    p->GetAttribute("a", value);
    EXPECT_EQ(value, "v");
}

TEST(XmlParse, FailuresPrintOneMessageAndKeepThePartialTree) {
    struct Case {
        const char* input;
        const char* message;
    };
    // Each message is the exact text printed; the rows expecting "" fail quietly on a bare word,
    // an unquoted or unclosed value, or a comment.
    const Case cases[] = {
        {"", "ERROR: It is not XML Document.\n"},
        {"<?xml version=\"1.0\"?>no tag", "ERROR: It is not XML Document.\n"},
        {"<xml", "ERROR: There is no tag name int the XML root.\n"},
        {"<>", "ERROR: There is no tag name int the XML root.\n"},
        {"<xml></other>", "ERROR: Root tag nomatch.\n"},
        {"<xml> /xml", "Error: Without a finish tag for <xml>.\n"},
        {"<xml>/xml", "Error: Without a finish tag for <xml>.\n"},
        {"<xml>/xml<a", "Error: Without a finish tag for <xml>.\n"},
        {"<xml>/xml<a>", "Error: without a finish tag for <a>.\n"},
        {"<xml><a></b></xml>", "ERROR: Can't find a end tag for <a>.\n"},
        {"<xml><a></a ></xml>", "ERROR: Can't find a end tag for <a>.\n"}, // no trimming of end tags
        {"<xml><p k=\"v\" b/></xml>", ""},                                 // bare word: silent
        {"<xml><p k=v/></xml>", ""},                                       // no quote: silent
        {"<xml><p k=\"v/></xml>", ""},                                     // no closing quote
        {"<xml><a><!-- a comment --></a></xml>", ""},
    };
    for (const Case& c : cases) {
        XmlDocument document;
        ParseOutcome outcome = ParseCapturing(document, c.input);
        EXPECT_EQ(outcome.result, -1) << c.input;
        EXPECT_EQ(outcome.printed, c.message) << c.input;
    }
}

TEST(XmlParse, AFailedStartTagLeavesANamelessChild) {
    XmlDocument document;
    // The failed start tag for p still leaves a nameless child that keeps the k value read before
    // the failure; r is never reached, so the root has two children.
    ASSERT_EQ(ParseCapturing(document, "<xml><q/><p k=\"v\" b/><r/></xml>").result, -1);
    XmlNode* root = document.Root();
    EXPECT_EQ(root->name, "xml");
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->name, "q");
    EXPECT_EQ(root->children[1]->name, "");
    EXPECT_EQ(root->children[1]->attributes.at("k"), "v");
    EXPECT_NE(document.FindNode("xml/q"), nullptr);
}

TEST(XmlParse, NulBytesAreOrdinaryBytes) {
    // The literal holds embedded NULs; sizeof raw - 1 drops only the final terminator, so the
    // string keeps them.
    const char raw[] = "<xml><a>x\0y</a><b n=\"\0\"/></xml>";
    const std::string input(raw, sizeof raw - 1);
    XmlDocument document;
    ASSERT_EQ(ParseCapturing(document, input).result, 0);
    EXPECT_EQ(TextOf(document.FindNode("xml/a")), std::string("x\0y", 3));
    EXPECT_EQ(document.FindNode("xml/b")->attributes.at("n"), std::string("\0", 1));
}

TEST(XmlParse, DeepNestingNeitherRecursesNorCrashes) {
    // The depth makes parsing, the FindNode walk and destruction each handle 200000 nested levels.
    constexpr int kDepth = 200000;
    std::string open;
    std::string close;
    for (int i = 0; i < kDepth; ++i)
        open += "<a>";
    for (int i = 0; i < kDepth; ++i)
        close += "</a>";
    {
        XmlDocument document;
        ASSERT_EQ(ParseCapturing(document, "<xml>" + open + "v" + close + "</xml>").result, 0);
        XmlNode* deepest = document.Root();
        while (!deepest->children.empty())
            deepest = deepest->children.front().get();
        EXPECT_EQ(deepest->depth, kDepth);
        EXPECT_EQ(TextOf(deepest), "v");
        // A failed search has to visit every node of the chain, so the whole depth is walked.
        EXPECT_EQ(document.FindNode("/xml/b"), nullptr); // the walk covers the whole chain
    }
    XmlDocument unterminated;
    // With no closing tags the message names the innermost open element, a, not xml.
    ParseOutcome outcome = ParseCapturing(unterminated, "<xml>" + open + "/xml");
    EXPECT_EQ(outcome.result, -1);
    EXPECT_EQ(outcome.printed, "Error: Without a finish tag for <a>.\n");
}

TEST(XmlParse, RefusesATextAboveTheSizeLimit) {
    // The padding alone equals kMaxTextBytes, so with the tags the text is past the limit.
    std::string text = "<xml>" + std::string(XmlDocument::kMaxTextBytes, ' ') + "</xml>";
    XmlDocument document;
    ParseOutcome outcome = ParseCapturing(document, text);
    EXPECT_EQ(outcome.result, -1);
    EXPECT_NE(outcome.printed.find("larger than"), std::string::npos);
}

class XmlLookup : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(ParseCapturing(
                      m_document,
                      "<xml><profileList><profile name=\"one\"/><profile name=\"two\"><x>in</x></profile>"
                      "<other name=\"three\"/></profileList><tail/></xml>")
                      .result,
                  0);
    }
    XmlDocument m_document;
};

TEST_F(XmlLookup, PathPiecesAreDescendantOrSelfSearches) {
    EXPECT_EQ(m_document.FindNode("xml"), m_document.Root()); // no cursor yet: starts at the root
    EXPECT_EQ(m_document.cursor, m_document.Root());
    // Each search stores its result in lastFound, which becomes nullptr after a miss.
    XmlNode* first = m_document.FindNode("xml/profileList/profile");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->attributes.at("name"), "one");
    EXPECT_EQ(m_document.lastFound, first);
    // Each path piece searches descendants at any depth, so xml/x finds x inside the second
    // profile.
    EXPECT_EQ(TextOf(m_document.FindNode("xml/x")), "in"); // any depth below
    EXPECT_EQ(m_document.FindNode("profile"), first);      // not only the root's children
    EXPECT_EQ(m_document.FindNode("xml/nothing"), nullptr);
    EXPECT_EQ(m_document.lastFound, nullptr);
    EXPECT_EQ(m_document.FindNode("xml/"), nullptr); // the empty piece matches no name
    // A backslash counts only as a leading root marker, as the next test shows, not as a separator
    // between pieces.
    EXPECT_EQ(m_document.FindNode("xml\\profileList"), nullptr);
    EXPECT_EQ(m_document.FindNode(nullptr), nullptr);
}

TEST_F(XmlLookup, RelativePathsStartAtTheCursor) {
    XmlNode* first = m_document.FindNode("xml/profileList/profile");
    m_document.SetCursor(first);
    EXPECT_EQ(m_document.FindNode("xml/profileList/profile"), nullptr);
    EXPECT_EQ(m_document.FindNode("/xml/profileList/profile"), first);
    EXPECT_EQ(m_document.FindNode("\\xml/profileList/profile"), first);
    EXPECT_EQ(m_document.cursor, first); // lookups never move it
    // ResetCursor moves the cursor to the root and returns it.
    EXPECT_EQ(m_document.ResetCursor(), m_document.Root());
    EXPECT_EQ(m_document.FindNode("xml/profileList/profile"), first);
}

TEST_F(XmlLookup, NextSiblingStepsWhateverTheNames) {
    EXPECT_EQ(XmlDocument().NextSibling(true), nullptr); // no cursor
    m_document.SetCursor(m_document.FindNode("xml/profileList/profile"));
    std::vector<std::string> names;
    // NextSibling(true) moves the cursor along the siblings whatever their names, so the other
    // element is reached after the two profiles.
    for (XmlNode* node = m_document.cursor; node != nullptr; node = m_document.NextSibling(true)) {
        std::string name;
        node->GetAttribute("name", name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
    XmlNode* last = m_document.cursor;
    // At the last sibling NextSibling returns nullptr and leaves the cursor in place.
    EXPECT_EQ(m_document.NextSibling(true), nullptr);
    EXPECT_EQ(m_document.cursor, last);
    m_document.SetCursor(m_document.FindNode("/xml/profileList/profile"));
    // With false it returns the next sibling without moving the cursor.
    XmlNode* second = m_document.NextSibling(false);
    EXPECT_EQ(second->attributes.at("name"), "two");
    EXPECT_NE(m_document.cursor, second);
}

TEST_F(XmlLookup, NodeTextIsCutToTheCallersBuffer) {
    std::array<char, 8> buffer;
    buffer.fill('#');
    // For a missing node it returns false and leaves the buffer unwritten.
    EXPECT_FALSE(m_document.GetNodeText("xml/missing", buffer.data(), buffer.size()));
    EXPECT_EQ(buffer[0], '#');
    EXPECT_TRUE(m_document.GetNodeText("xml/tail", buffer.data(), buffer.size()));
    EXPECT_STREQ(buffer.data(), "");
    EXPECT_TRUE(m_document.GetNodeText("xml/x", buffer.data(), buffer.size()));
    EXPECT_STREQ(buffer.data(), "in");
    std::array<char, 2> small;
    // At most size - 1 bytes are copied plus a terminator, so a 2-byte buffer receives "i".
    EXPECT_TRUE(m_document.GetNodeText("xml/x", small.data(), small.size()));
    EXPECT_STREQ(small.data(), "i");
    // A null buffer with size 0 still reports the node as found.
    EXPECT_TRUE(m_document.GetNodeText("xml/x", nullptr, 0));
    std::string text = "stale";
    // The string overload clears the text when the node has none.
    EXPECT_TRUE(m_document.GetNodeText("xml/tail", text));
    EXPECT_EQ(text, "");
}

TEST_F(XmlLookup, NodeAttribute) {
    std::string value = "untouched";
    // A missing node gives false and leaves the value unchanged; a found node without the
    // attribute gives true and clears the value.
    EXPECT_FALSE(m_document.GetNodeAttribute("xml/missing", "name", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(m_document.GetNodeAttribute("xml/profile", "absent", value));
    EXPECT_EQ(value, "");
    EXPECT_TRUE(m_document.GetNodeAttribute("xml/profile", "name", value));
    EXPECT_EQ(value, "one");
}

TEST_F(XmlLookup, VisitIsPreOrderAndStopsOnTheFirstNonZero) {
    std::vector<std::string> seen;
    // A nonzero return from the callback ends the walk and becomes Visit's result; the first
    // profile appearing before the second profile's child x shows that parents come before
    // children.
    auto collect = [](XmlNode* node, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(node->name);
        return node->name == "x" ? 7 : 0;
    };
    EXPECT_EQ(m_document.Visit(m_document.Root(), collect, &seen), 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"xml", "profileList", "profile", "profile", "x"}));
    // With a null callback the document's Visit gives -1 and the node's Visit gives 0.
    EXPECT_EQ(m_document.Visit(m_document.Root(), nullptr, nullptr), -1);
    EXPECT_EQ(m_document.Root()->Visit(nullptr, nullptr), 0);
    seen.clear();
    // Visiting from a node covers only that node and its subtree.
    EXPECT_EQ(m_document.FindNode("xml/tail")->Visit(collect, &seen), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"tail"}));
}

} // namespace
