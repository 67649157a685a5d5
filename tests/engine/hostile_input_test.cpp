// Damaged files and absurd option values: each run ends with an answer (converted or failed) and never takes
// the process down; the sanitizer build checks that no value overflows on the way.
#include "tests/engine/transcode_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

using namespace transcode_test;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// An AVI cut off right after its headers (a download that stopped early) names its streams but not the
// picture format of its video: the run fails with its reason instead of ending the process.
TEST(HostileInput, AviCutOffBeforeItsFirstPictureFailsTheRun) {
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 0.5;
    spec.width = 160;
    spec.height = 120;
    const std::string whole = read_file(folder.clip("whole.avi", spec));
    const size_t media = whole.find("movi");
    ASSERT_NE(media, std::string::npos);
    const std::string cut = folder.path("cut.avi");
    write_file(cut, whole.substr(0, media + 4));

    const std::string output = folder.path("out.mp4");
    ::testing::internal::CaptureStderr();
    const int result = run_engine({"-y", "-i", cut, "-vcodec", "libx264", "-acodec", "libfaac", "-f", "mp4", output});
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 1);
    EXPECT_NE(printed.find("Nothing was written"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(output));
}

} // namespace
