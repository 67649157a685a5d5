// Damaged files and absurd option values: each run ends with an answer (converted or failed) and never takes
// the process down; the sanitizer build checks that no value overflows on the way.
#include "engine/engine.h"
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

double mean_level(const StreamReport& audio) {
    double sum = 0;
    for (const auto& [time, rms] : audio.audio_rms)
        sum += rms;
    return audio.audio_rms.empty() ? 0 : sum / double(audio.audio_rms.size());
}

// An AVI cut off right after its headers (a download that stopped early) names its streams but not the
// picture format of its video: the run fails with its reason instead of ending the process.
TEST(HostileInput, AviCutOffBeforeItsFirstPictureFailsTheRun) {
    TempFolder folder;
    const mediagen::ClipSpec spec = small_clip(0.5);
    const std::string whole = read_file(folder.clip("whole.avi", spec));
    const size_t media = whole.find("movi");
    ASSERT_NE(media, std::string::npos);
    const std::string cut = folder.path("cut.avi");
    write_file(cut, whole.substr(0, media + 4));

    const std::string output = folder.path("out.mp4");
    std::string printed;
    const int result = run_engine(
        {"-y", "-i", cut, "-vcodec", "libx264", "-acodec", "libfaac", "-f", "mp4", output}, &printed);
    EXPECT_EQ(result, 1);
    EXPECT_NE(printed.find("Nothing was written"), std::string::npos) << printed;
    EXPECT_FALSE(std::filesystem::exists(output));
}

// A volume far beyond full scale clips every sample at the limit of its sign rather than overflowing the
// arithmetic (which turned loud samples into noise of the wrong sign).
TEST(HostileInput, HugeVolumeClipsAtFullScale) {
    TempFolder folder;
    mediagen::ClipSpec sound;
    sound.duration_seconds = 0.5;
    sound.video = false;
    const std::string source = folder.clip("audio.avi", sound);
    for (const char* volume : {"16777216", "2147483647", "-2147483648"}) {
        const std::string output = folder.path(std::string("out") + volume + ".wav");
        ASSERT_EQ(
            run_engine({"-y", "-i", source, "-vol", volume, "-acodec", "pcm_s16le", "-f", "wav", output}), 0)
            << volume;
        const FileReport out = inspect(output);
        ASSERT_TRUE(out.audio()) << volume;
        // A sine clipped at full scale is nearly a square wave: its level is close to 1.
        EXPECT_GT(mean_level(*out.audio()), 0.9) << volume;
    }
}

} // namespace

namespace {

using namespace transcode_test;

// A start given before the input (the input is sought there) takes nothing from before it: a start beyond
// the end writes nothing and fails.
TEST(InputStart, StartBeyondTheEndOfTheInputFailsTheRun) {
    TempFolder folder;
    const mediagen::ClipSpec spec = small_clip(1.0);
    const std::string source = folder.clip("source.avi", spec);
    for (const char* output_name : {"out.mp4", "out.wav"}) {
        // The empty file a host makes to hold the name is no content of anyone's: it goes too.
        for (const bool name_held : {false, true}) {
            const std::string output = folder.path(output_name);
            if (name_held) write_file(output, "");
            std::string printed;
            // The start before the source (a seek) and after it (the output's own start, as the host asks).
            const int result = name_held ? run_engine({"-y", "-i", source, "-ss", "30", output}, &printed)
                                         : run_engine({"-y", "-ss", "30", "-i", source, output}, &printed);
            EXPECT_EQ(result, 1) << output_name;
            EXPECT_NE(printed.find("Nothing was written"), std::string::npos) << printed;
            EXPECT_EQ(last_run_failure().stage, FailureStage::trim_start) << output_name;
            EXPECT_FALSE(std::filesystem::exists(output)) << output_name << (name_held ? " (name held)" : "");
        }
    }
}

// The input sought to the start gives what the output's own start gives: the same sound and pictures (the
// sound's length may differ by one encoder frame, 2048 samples for WMA).
TEST(InputStart, GivesWhatTheOutputStartGives) {
    TempFolder folder;
    const mediagen::ClipSpec spec = small_clip(4.0);
    const std::string source = folder.clip("source.avi", spec);
    for (const char* extension : {".wmv", ".avi", ".mp4"}) {
        const std::string sought = folder.path(std::string("sought") + extension);
        const std::string trimmed = folder.path(std::string("trimmed") + extension);
        ASSERT_EQ(run_engine({"-y", "-ss", "1.5", "-i", source, sought}), 0) << extension;
        ASSERT_EQ(run_engine({"-y", "-i", source, "-ss", "1.5", trimmed}), 0) << extension;
        const FileReport a = inspect(sought);
        const FileReport b = inspect(trimmed);
        ASSERT_TRUE(a.video() && a.audio() && b.video() && b.audio()) << extension;
        EXPECT_NEAR(a.audio()->start - a.video()->start, b.audio()->start - b.video()->start, 0.03)
            << extension;
        EXPECT_NEAR(a.audio()->end - a.audio()->start, b.audio()->end - b.audio()->start, 0.05) << extension;
        ASSERT_FALSE(a.video()->frame_indices.empty() || b.video()->frame_indices.empty());
        EXPECT_NEAR(a.video()->frame_indices.front(), b.video()->frame_indices.front(), 1) << extension;
    }
}

} // namespace

namespace {

using namespace transcode_test;

// A recording time far beyond any source (the largest a duration may be) limits nothing: the whole sound is
// converted, whatever the sample rate and channel count.
TEST(RecordingTime, HugeLimitKeepsTheWholeSound) {
    TempFolder folder;
    mediagen::ClipSpec sound;
    sound.duration_seconds = 0.5;
    sound.video = false;
    const std::string source = folder.clip("audio.avi", sound);
    const double source_end = inspect(source).audio()->end;
    const std::string output = folder.path("out.wav");
    ASSERT_EQ(run_engine({"-y", "-i", source, "-t", "360000000", "-ar", "96000", "-ac", "8", "-acodec",
                          "pcm_s16le", output}),
              0);
    const FileReport out = inspect(output);
    ASSERT_TRUE(out.audio());
    EXPECT_EQ(out.audio()->channels, 8);
    EXPECT_NEAR(out.audio()->end, source_end, 0.03);
}

} // namespace

namespace {

using namespace transcode_test;

// Times beyond any media (up to the largest the duration syntax takes) are refused when they are read: added
// to the file's own times they would overflow the clock.
TEST(TimeOptions, DurationsBeyondAnyMediaAreRefused) {
    TempFolder folder;
    mediagen::ClipSpec spec = small_clip(0.5);
    spec.container = "mpg";
    spec.start_time_seconds = 2;
    const std::string source = folder.clip("source.mpg", spec);
    const std::string output = folder.path("out.mp4");
    for (const char* value : {"9223372036854", "-9223372036854", "360000001"}) {
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"-y", "-i", source, "-ss", value, output},
              std::vector<std::string>{"-y", "-ss", value, "-i", source, output},
              std::vector<std::string>{"-y", "-itsoffset", value, "-i", source, output},
              std::vector<std::string>{"-y", "-i", source, "-t", value, output}}) {
            std::string printed;
            const int result = run_engine(arguments, &printed);
            EXPECT_EQ(result, 1) << arguments[1] << " " << arguments[2] << " " << value;
            EXPECT_NE(printed.find(std::string("Invalid duration for ")), std::string::npos) << printed;
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
}

} // namespace
