// The lines of the progress channel between the engine program and its driver, written and read back.
#include "jobs/run/progress_channel.h"

#include <gtest/gtest.h>

namespace {

// An end line is "end", an integer result, and optionally "warning" followed by free text. Any
// other word after the result, or a missing result, makes the line unknown rather than an end.
TEST(ProgressChannel, ReadsWhatTheEngineProgramWrites) {
    struct Case {
        const char* name;
        std::string line; // without its line break
        ChannelLine::Kind kind;
        int result;
        const char* warning;
    };
    const Case cases[] = {
        {"done", "end 0", ChannelLine::end, 0, ""},
        {"stopped", "end 255", ChannelLine::end, 255, ""},
        {"done_with_a_warning", "end 0 warning the sound is shorter than the source", ChannelLine::end, 0,
         "the sound is shorter than the source"},
        {"something_else_after_the_result", "end 0 perhaps", ChannelLine::unknown, 0, ""},
        {"no_result", "end warning x", ChannelLine::unknown, 0, ""},
    };
    for (const Case& c : cases) {
        const ChannelLine parsed = ParseChannelLine(c.line);
        EXPECT_EQ(parsed.kind, c.kind) << c.name;
        // Result and warning are read only for end lines; for unknown lines just the kind is
        // checked.
        if (c.kind != ChannelLine::end) continue;
        EXPECT_EQ(parsed.result, c.result) << c.name;
        EXPECT_EQ(parsed.warning, c.warning) << c.name;
    }
}

// EndChannelLine ends with one line break, writes no warning part for an empty warning, and turns
// a line break inside the warning into a space. Parsing the written line without its break
// therefore gives the warning back.
TEST(ProgressChannel, EndLineCarriesAWarningOnOneLine) {
    EXPECT_EQ(EndChannelLine(1), "end 1\n");
    EXPECT_EQ(EndChannelLine(0, ""), "end 0\n");
    const std::string line = EndChannelLine(0, "the sound\nis short");
    EXPECT_EQ(line, "end 0 warning the sound is short\n");
    const ChannelLine parsed = ParseChannelLine(std::string_view(line).substr(0, line.size() - 1));
    EXPECT_EQ(parsed.kind, ChannelLine::end);
    EXPECT_EQ(parsed.warning, "the sound is short");
}

} // namespace
