// The host's probe on every container the generator writes, and on files that are not media.
#include "media_fixture.h"

#include <cmath>
#include <fstream>

using engine_test::clip;
using engine_test::spec;
using engine_test::TempDir;

namespace {

// Each of the thirteen container names is generated from spec(container) and probed in turn, with
// SCOPED_TRACE naming the container in any failure. The assertions expect every clip to hold one
// video and one audio stream at 320x240 and 25 pictures a second, lasting about one second.
TEST(Probe, DescribesEveryGeneratedContainer) {
    const char* containers[] = {"avi", "divx", "xvid", "mpg", "dat", "vob", "wmv",
                                "asf", "flv",  "swf",  "mov", "mp4", "rm"};
    for (const char* container : containers) {
        SCOPED_TRACE(container);
        const std::string path = clip(std::string("probe.") + container, spec(container));
        ASSERT_FALSE(path.empty());
        MediaInfo info;
        ASSERT_EQ(probe_media_file(path, info), 1);
        EXPECT_EQ(info.file_name, path);
        EXPECT_FALSE(info.format_name.empty());
        // The expected size floors to whole kilobytes before it becomes a float. For example, a
        // 5000-byte file gives 5000 / 1024 = 4, so the probe must report 4.0 and not 4.88.
        EXPECT_EQ(info.size_kb, float(std::filesystem::file_size(path) / 1024));
        EXPECT_EQ(info.stream_count, 2);
        EXPECT_EQ(info.has_video, 1);
        EXPECT_EQ(info.has_audio, 1);
        EXPECT_EQ(info.width, 320);
        EXPECT_EQ(info.height, 240);
        EXPECT_NEAR(info.frame_rate, 25.0, 0.01);
        // SWF does not say how long it is: unknown is 0, never the library's "no time" value.
        if (std::string(container) == "swf") {
            EXPECT_EQ(info.duration, 0.0f);
        } else {
            EXPECT_NEAR(info.duration, 1.0, 0.25);
            EXPECT_GT(info.bit_rate, 0);
        }
        EXPECT_NEAR(info.start_time, 0.0, 0.6);
    }
}

TEST(Probe, SingleMediaTypesAndSurroundSound) {
    mediagen::ClipSpec video_only = spec("mp4");
    video_only.audio = false;
    mediagen::ClipSpec audio_only = spec("mp4");
    audio_only.video = false;
    mediagen::ClipSpec surround = spec("vob");
    surround.channels = 6;
    struct Case {
        const char* name;
        mediagen::ClipSpec spec;
        int streams, has_video, has_audio;
    };
    // Each row gives the expected stream count and the video and audio flags. Six audio channels
    // in the vob still count as a single audio stream, so it has two streams in all.
    const Case cases[] = {{"video-only.mp4", video_only, 1, 1, 0},
                          {"audio-only.mp4", audio_only, 1, 0, 1},
                          {"surround.vob", surround, 2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = clip(c.name, c.spec);
        ASSERT_FALSE(path.empty());
        MediaInfo info;
        // The check below expects -7 to survive in the audio-only case. This proves the probe
        // writes width only when it finds a video stream.
        info.width = -7; // left alone when there is no video
        ASSERT_EQ(probe_media_file(path, info), 1);
        EXPECT_EQ(info.stream_count, c.streams);
        EXPECT_EQ(info.has_video, c.has_video);
        EXPECT_EQ(info.has_audio, c.has_audio);
        EXPECT_EQ(info.width, c.has_video ? 320 : -7);
    }
}

TEST(Probe, NonZeroStartTime) {
    const std::string path = engine_test::late_start_clip();
    ASSERT_FALSE(path.empty());
    MediaInfo info;
    ASSERT_EQ(probe_media_file(path, info), 1);
    // The clip from late_start_clip must report its start of about half a second rather than zero,
    // within 0.05 s.
    EXPECT_NEAR(info.start_time, 0.5, 0.05);
}

TEST(Probe, FilesThatAreNotMediaLeaveTheRecordAlone) {
    TempDir dir;
    const std::string empty = dir.file("empty.avi");
    // Flushing the temporary stream creates the file with zero bytes.
    std::ofstream(empty).flush();
    const std::string text = dir.file("text.mp4");
    std::ofstream(text) << "just some text, certainly not a movie\n";
    const std::string folder = dir.file("");
    // The four paths are a file that does not exist, an empty file, a text file with a media
    // extension, and the folder itself. Each must return 0 and leave the preset fields as they
    // were, so a failed probe writes nothing into the record.
    for (const std::string& path : {dir.file("missing.avi"), empty, text, folder}) {
        SCOPED_TRACE(path);
        MediaInfo info;
        info.file_name = "untouched";
        info.width = 123;
        EXPECT_EQ(probe_media_file(path, info), 0);
        EXPECT_EQ(info.file_name, "untouched");
        EXPECT_EQ(info.width, 123);
    }
}

TEST(Probe, TruncatedFilesDoNotCrash) {
    const char* containers[] = {"avi", "mpg", "mp4", "asf", "flv", "rm"};
    TempDir dir;
    for (const char* container : containers) {
        SCOPED_TRACE(container);
        const std::string whole = clip(std::string("whole.") + container, spec(container));
        ASSERT_FALSE(whole.empty());
        // Three cut lengths are tried: 16 bytes, 700 bytes and half the whole file. The test only
        // requires the probe to return 0 or 1 without crashing; on 1, file_name must be the cut
        // path.
        for (const size_t keep : {size_t(16), size_t(700), std::filesystem::file_size(whole) / 2}) {
            const std::string cut = dir.file(std::string("cut.") + container);
            // Every keep length reuses the same cut path, so the copy must overwrite the previous
            // cut.
            std::filesystem::copy_file(whole, cut, std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(cut, keep);
            MediaInfo info;
            const int result = probe_media_file(cut, info);
            EXPECT_TRUE(result == 0 || result == 1);
            if (result == 1) {
                EXPECT_EQ(info.file_name, cut);
            }
        }
    }
}

} // namespace
