// Unusual sources through the product's own road (quillon-batch with a shipped profile, the written file read
// back with the libraries): sound with cover art alone, a trim of a picture whose header states an absurd
// pixel aspect, and a run the engine completes with a warning, which the row shows.
#include "batch_program.h"
#include "damaged_sound.h"
#include "temp_folder.h"
#include "tools/decoded_clip.h"
#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string> h264_320x240 = {"--profile", "Zune - H.264 320x240"};

std::string MakeSource(const TempFolder& sources, const mediagen::ClipSpec& spec) {
    const std::string path = sources / ("clip." + spec.container);
    std::string error;
    EXPECT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
    return path;
}

// A profile with video converts sound whose only picture is cover art: the file holds the sound.
TEST(DamagedSourceThroughTheBatchCommand, SoundWithCoverArtGivesTheSound) {
    TempFolder home, sources, out;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = 3.0;
    spec.video = false;
    spec.cover_art = true;
    const std::string source = MakeSource(sources, spec);
    std::vector<std::string> arguments = h264_320x240;
    arguments.insert(arguments.end(), {"--output", out.Path(), source});
    ASSERT_EQ(WaitForExit(StartBatchProgram(home, arguments)), 0) << ReadAll(home / "stderr");
    std::string error;
    const std::optional<DecodedClip> clip = decode_clip(out / "clip.mp4", &error);
    ASSERT_TRUE(clip) << error;
    EXPECT_FALSE(clip->video);
    ASSERT_TRUE(clip->audio);
    EXPECT_NEAR(double(clip->audio->first_channel.size()) / clip->audio->sample_rate, 3.0, 0.05);
}

// A trim of H.264 with one key frame whose header states a pixel aspect of 65535:1 keeps its picture.
TEST(DamagedSourceThroughTheBatchCommand, TrimOfAnAbsurdPixelAspectKeepsThePicture) {
    TempFolder home, sources, out;
    mediagen::ClipSpec spec;
    spec.container = "ts-h264";
    spec.duration_seconds = 4.0;
    spec.key_frame_seconds = 10;
    spec.pixel_aspect = {65535, 1};
    const std::string source = MakeSource(sources, spec);
    std::vector<std::string> arguments = h264_320x240;
    arguments.insert(arguments.end(), {"--from", "1", "--to", "3", "--output", out.Path(), source});
    ASSERT_EQ(WaitForExit(StartBatchProgram(home, arguments)), 0) << ReadAll(home / "stderr");
    std::string error;
    const std::optional<DecodedClip> clip = decode_clip(out / "clip.mp4", &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_TRUE(clip->video && clip->audio);
    ASSERT_FALSE(clip->video->indexes.empty());
    EXPECT_NEAR(double(clip->video->indexes.size()), 2.0 * 29.97, 1.5);
    EXPECT_NEAR(clip->video->indexes.front(), 25, 1);
    EXPECT_EQ(clip->video->width, 320);
}

// Sound whose stamps squeeze 11 s of it into 4 s: the run completes, and the row says what was lost.
TEST(DamagedSourceThroughTheBatchCommand, ShortenedSoundFinishesWithAWarning) {
    TempFolder home, sources, out;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.duration_seconds = 4.0;
    spec.width = 160;
    spec.height = 120;
    spec.audio_packet_spacing_seconds = 0.008;
    const std::string source = MakeSource(sources, spec);
    std::vector<std::string> arguments = h264_320x240;
    arguments.insert(arguments.end(), {"--output", out.Path(), source});
    ASSERT_EQ(WaitForExit(StartBatchProgram(home, arguments)), 0) << ReadAll(home / "stderr");
    const std::string shown = ReadAll(home / "stdout");
    EXPECT_NE(shown.find("Finished with a warning: the sound is shorter than the source"), std::string::npos)
        << shown;
}

// Sound packets damaged into zeros never pass for a converted file without a word: the file whose sound
// decodes to silence finishes with a warning, the one whose sound cannot be decoded fails, and the summary
// line of each says so in plain words.
TEST(DamagedSourceThroughTheBatchCommand, SoundThatDecodesToNothingIsNeverASilentSuccess) {
    struct Case {
        const char* container;
        int kept_bytes; // of each sound packet
        int exit_code;
        const char* summary;
    };
    const Case cases[] = {
        {"asf", 0, 0, "(with a warning: the sound decodes to silence only (damaged?))"},
        {"asf", 4, 1, ": The source's sound could not be decoded"},
        {"mpg", 0, 1, ": The source's sound could not be decoded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container) + " keeping " + std::to_string(c.kept_bytes));
        TempFolder home, sources, out;
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 2.0;
        spec.width = 160;
        spec.height = 120;
        const std::string whole = MakeSource(sources, spec);
        const std::string damaged = sources / (std::string("damaged.") + c.container);
        ASSERT_TRUE(ZeroSoundPackets(whole, damaged, c.kept_bytes));
        EXPECT_EQ(
            WaitForExit(StartBatchProgram(home, {"--set", "vcodec=WMV", "--output", out.Path(), damaged})),
            c.exit_code)
            << ReadAll(home / "stderr");
        const std::string shown = ReadAll(home / "stdout");
        const size_t line =
            shown.rfind("\n", shown.find(damaged + " ->") == std::string::npos ? shown.find(damaged + ":")
                                                                               : shown.find(damaged + " ->"));
        const std::string summary = shown.substr(line + 1, shown.find('\n', line + 1) - line - 1);
        EXPECT_NE(summary.find(c.summary), std::string::npos) << shown;
    }
}

} // namespace
