// Arguments that are not UTF-8 reach the engine program as the bytes they are, through a child list that
// carries only UTF-8.
#include "jobs/run/argument_bytes.h"

#include <gtest/gtest.h>

namespace {

TEST(ArgumentBytes, OnlyWellFormedUtf8PassesAsText) {
    const struct {
        const char* bytes;
        bool utf8;
    } cases[] = {
        {"plain.avi", true},
        {"caf\xc3\xa9.avi", true},
        {"\xf0\x9f\x8e\xac.mp4", true},
        {"caf\xe9.avi", false},
        {"\xc3", false},
        {"\xc0\xaf", false}, // overlong '/'
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xe2\x82", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(ArgumentBytes, WhatIsNotUtf8GoesAsTextAndComesBackAsItsBytes) {
    const std::vector<std::string> given = {"-i", "/films/caf\xe9.avi", "-y", "/out/caf\xe9\xff.mp4",
                                            "caf\xc3\xa9"};
    std::vector<std::string> sent = given;
    const std::string places = ArgumentsAsText(sent);
    EXPECT_EQ(places, "2 4");
    EXPECT_EQ(sent[1], "2f66696c6d732f636166e92e617669");
    for (const std::string& argument : sent)
        EXPECT_TRUE(IsUtf8(argument)) << argument;

    std::vector<std::string> received = {"quillon-engine"};
    received.insert(received.end(), sent.begin(), sent.end());
    ASSERT_TRUE(ArgumentsFromText(received, places.c_str()));
    EXPECT_EQ(std::vector<std::string>(received.begin() + 1, received.end()), given);

    // A list that names what is not there changes nothing.
    for (const char* wrong : {"9", "x", "0", "1"}) {
        std::vector<std::string> untouched = {"quillon-engine", "-i", "2f"};
        EXPECT_FALSE(ArgumentsFromText(untouched, wrong)) << wrong;
        EXPECT_EQ(untouched[1], "-i");
    }
}

} // namespace
