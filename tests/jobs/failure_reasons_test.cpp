// The reason table: where the engine's run went wrong (stage and error code) and the source's facts give one
// plain sentence; the channel carries the stage; a second failure the same way says so.
#include "jobs/reports/failure_reasons.h"
#include "jobs/run/progress_channel.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>

namespace {

struct ReasonCase {
    FailureFacts facts;
    std::string sentence; // empty: the table has none, the engine's own lines stay
};

TEST(FailureReasons, EachStageAndCodeGivesItsSentence) {
    const auto source = [](bool picture, bool sound) {
        FailureFacts facts;
        facts.source_has_picture = picture;
        facts.source_has_sound = sound;
        return facts;
    };
    const std::vector<ReasonCase> cases = {
        {{"source-open", AVERROR_INVALIDDATA}, "Not a video file Quillon can read"},
        {{"source-open", AVERROR_DEMUXER_NOT_FOUND}, "Not a video file Quillon can read"},
        {{"source-open", AVERROR(ENOENT)}, "The source file is no longer there"},
        {{"source-open", AVERROR(EIO)}, "The file ends early (damaged or still downloading)"},
        {{"source-read", AVERROR_EOF}, "The file ends early (damaged or still downloading)"},
        {{"source-read", AVERROR_INVALIDDATA}, "The file ends early (damaged or still downloading)"},
        {{"source-streams", 0}, "The source has no picture and no sound"},
        {{"output-open", AVERROR(ENOSPC)}, "No space left in the output folder"},
        {{"output-write", AVERROR(ENOSPC)}, "No space left in the output folder"},
        {{"output-open", AVERROR(EACCES)}, "The output folder cannot be written"},
        {{"output-open", AVERROR(EROFS)}, "The output folder cannot be written"},
        {{"output-open", AVERROR(ENOENT)}, "The output folder cannot be written"},
        {{"output-write", AVERROR(EROFS)}, "The output folder cannot be written"},
        {{"output-write", AVERROR(EIO)}, "The output file could not be written"},
        {{"", 0, 9}, "The converter stopped unexpectedly (signal 9)"},
        {{"source-open", AVERROR_INVALIDDATA, 11}, "The converter stopped unexpectedly (signal 11)"},
        {source(false, false), "The source has no picture and no sound"},
        {source(true, false), ""},
        {{"an-unknown-stage", AVERROR_INVALIDDATA}, ""},
    };
    for (const ReasonCase& c : cases)
        EXPECT_EQ(PlainFailureReason(c.facts), c.sentence) << c.facts.stage << " " << c.facts.code;
}

TEST(FailureReasons, TheChannelCarriesTheStageAndCode) {
    const std::string line = FailureChannelLine("output-write", AVERROR(ENOSPC));
    ASSERT_EQ(line.back(), '\n');
    const ChannelLine parsed = ParseChannelLine(std::string_view(line).substr(0, line.size() - 1));
    EXPECT_EQ(parsed.kind, ChannelLine::failure);
    EXPECT_EQ(parsed.stage, "output-write");
    EXPECT_EQ(parsed.code, AVERROR(ENOSPC));
    // Nothing but a stage word gets through; a line without its code is not a failure line.
    EXPECT_EQ(FailureChannelLine("out put\nend 0", 1), "failure outputend 1\n");
    EXPECT_EQ(ParseChannelLine("failure source-open").kind, ChannelLine::unknown);
    EXPECT_EQ(ParseChannelLine("failure source-open x").kind, ChannelLine::unknown);
}

TEST(FailureReasons, ASecondFailureTheSameWaySaysSo) {
    const std::string full = "No space left in the output folder";
    EXPECT_EQ(RepeatedFailureReason("", full), full);
    EXPECT_EQ(RepeatedFailureReason("Not a video file Quillon can read", full), full);
    EXPECT_EQ(RepeatedFailureReason(full, full), "Failed the same way twice: " + full);
    // A third time still says it once.
    EXPECT_EQ(RepeatedFailureReason("Failed the same way twice: " + full, full),
              "Failed the same way twice: " + full);
}

} // namespace
