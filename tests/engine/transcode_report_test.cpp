// The progress report as the host receives it: at most twice a second while converting, once at the end
// with the final position and size.
#include "tests/engine/transcode_support.h"

#include "engine/engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace transcode_test;
using Clock = std::chrono::steady_clock;

struct Call {
    Clock::time_point when;
    double time_seconds;
    int64_t size_kb;
    std::string line;
};

void record_call(const ProgressRecord* record, void* context) {
    static_cast<std::vector<Call>*>(context)->push_back(
        {Clock::now(), record->time_seconds, record->size_kb, record->report_line});
}

TEST(ProgressReport, ReachesTheHostTwiceASecondAtMostAndOnceAtTheEnd) {
    TempFolder folder;
    const std::string source = folder.source(small_clip(2.0));
    const std::string output = folder.path("out.mp4");
    std::vector<Call> calls;
    set_progress_hook(record_call, &calls);
    // Read at the source's own speed, so that the run lasts about two seconds.
    const Clock::time_point started = Clock::now();
    const int result = run_engine(
        {"-y", "-re", "-i", source, "-vcodec", "libx264", "-acodec", "libfaac", "-f", "mp4", output});
    set_progress_hook(nullptr, nullptr);
    ASSERT_EQ(result, 0);

    const double run_seconds = std::chrono::duration<double>(Clock::now() - started).count();
    ASSERT_GE(calls.size(), 3u); // running reports during the ~2 s run, then the last one
    EXPECT_LE(double(calls.size()), run_seconds * 2 + 2) << "in " << run_seconds << " s";
    for (size_t i = 1; i + 1 < calls.size(); ++i)
        EXPECT_GE(calls[i].when - calls[i - 1].when, std::chrono::milliseconds(490)) << "report " << i;
    for (size_t i = 0; i + 1 < calls.size(); ++i) {
        EXPECT_EQ(calls[i].line.find(" L"), std::string::npos) << calls[i].line;
        // A report made before the first packet reached the muxer carries the "no position yet" value.
        if (calls[i].time_seconds != 1e10) {
            EXPECT_LE(calls[i].time_seconds, calls.back().time_seconds);
        }
    }

    const Call& last = calls.back();
    EXPECT_EQ(last.line.rfind("frame=   50", 0), 0u) << last.line;
    EXPECT_NE(last.line.find("L"), std::string::npos) << last.line;
    EXPECT_NE(last.line.find("size="), std::string::npos) << last.line;
    EXPECT_NEAR(last.time_seconds, 2.0, 0.05);
    EXPECT_EQ(last.size_kb, int64_t(std::filesystem::file_size(output) / 1024));
}

} // namespace
