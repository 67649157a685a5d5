// Every shipped player-size profile converts a generated clip through the driver and the real engine into a
// file that the player takes: codecs, H.264 and MPEG-4 profiles, H.264 level, size, frame rate, audio and bit
// rate as the profile says.
#include "fake_window.h"
#include "jobs/run/conversion_driver.h"
#include "profiles/memory_choice_box.h"
#include "profiles/profile_catalog.h"
#include "profiles/setting_boxes.h"
#include "temp_folder.h"
#include "tools/mediagen/mediagen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// The catalog is loaded once from the settings folder next to the running program. It is shared by
// the index list built at registration and by every test instance.
ProfileCatalog& ShippedCatalog() {
    static ProfileCatalog catalog(SettingFolderOf(RunningProgramFolder()));
    return catalog;
}

// The player-size profiles (the Zune family): a fixed size and rate. Today's devices, whose profiles follow
// the source inside a box, have their own test (todays_profiles_batch_test.cpp).
std::vector<int> ShippedProfileIndexes() {
    std::vector<int> indexes;
    // Index 0 is skipped; a profile is kept only when applying it succeeds and sets a positive
    // width, that is, a fixed picture size.
    for (int i = 1; i < static_cast<int>(ShippedCatalog().ProfileNames().size()); ++i) {
        OutputSettings settings;
        if (ShippedCatalog().ApplyProfileAt(i, settings) && settings.width > 0) indexes.push_back(i);
    }
    return indexes;
}

// Facts about one stream of the written file. The profile and level start as the libraries'
// unknown markers, and the byte counts are filled from the packets read.
struct StreamFacts {
    AVCodecID codec = AV_CODEC_ID_NONE;
    int profile = FF_PROFILE_UNKNOWN;
    int level = FF_LEVEL_UNKNOWN;
    int width = 0, height = 0;
    double frame_rate = 0;
    int sample_rate = 0, channels = 0;
    double seconds = 0;
    int64_t bytes = 0;
    int64_t peak_bytes_per_second = 0;
};

// What the file holds, read back with the libraries: one entry per stream type found.
std::map<AVMediaType, StreamFacts> ReadStreams(const std::string& path) {
    std::map<AVMediaType, StreamFacts> facts;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return facts;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> file(
        raw, [](AVFormatContext* f) { avformat_close_input(&f); });
    if (avformat_find_stream_info(file.get(), nullptr) < 0) return facts;
    // Bytes are summed per whole second of each packet's timestamp, per stream; packets without a
    // timestamp count in second 0. For example, pts 90000 with a time base of 1/90000 falls in
    // second 1.
    std::vector<std::map<int64_t, int64_t>> bytes_per_second(file->nb_streams);
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                          [](AVPacket* p) { av_packet_free(&p); });
    while (av_read_frame(file.get(), packet.get()) >= 0) {
        const AVStream* stream = file->streams[packet->stream_index];
        int64_t second =
            packet->pts == AV_NOPTS_VALUE ? 0 : static_cast<int64_t>(packet->pts * av_q2d(stream->time_base));
        bytes_per_second[packet->stream_index][second] += packet->size;
        av_packet_unref(packet.get());
    }
    for (unsigned i = 0; i < file->nb_streams; ++i) {
        const AVStream* stream = file->streams[i];
        const AVCodecParameters* p = stream->codecpar;
        // The entries are keyed by media type, so a second stream of the same type would replace
        // the first; the test expects exactly one video and one audio entry.
        StreamFacts& f = facts[p->codec_type];
        f.codec = p->codec_id;
        f.profile = p->profile;
        f.level = p->level;
        f.width = p->width;
        f.height = p->height;
        f.frame_rate = av_q2d(stream->avg_frame_rate);
        f.sample_rate = p->sample_rate;
        f.channels = p->ch_layout.nb_channels;
        // The duration is the whole file's, the same for every stream.
        f.seconds = file->duration / double(AV_TIME_BASE);
        for (const auto& [second, bytes] : bytes_per_second[i]) {
            f.bytes += bytes;
            f.peak_bytes_per_second = std::max(f.peak_bytes_per_second, bytes);
        }
    }
    return facts;
}

// Each instance's parameter is a catalog index from ShippedProfileIndexes.
class ShippedProfileConversion : public ::testing::TestWithParam<int> {};

TEST_P(ShippedProfileConversion, GivesAFileWithinThePlayersLimits) {
    const int index = GetParam();
    SCOPED_TRACE(ShippedCatalog().ProfileNames()[index]);

    TempFolder sources;
    TempFolder out;
    mediagen::ClipSpec spec;
    spec.duration_seconds = 2.0;
    spec.width = 640;
    spec.height = 480;
    spec.sample_rate = 48000;
    std::string error;
    const std::string source = sources / "clip.avi";
    // The source is a 2-second 640x480 clip with 48 kHz audio, so every profile has to scale and
    // resample it.
    ASSERT_TRUE(mediagen::make_clip(source, spec, &error)) << error;

    MemoryChoiceBox profile_box;
    MemorySettingBoxes boxes;
    // The profile is chosen through the same boxes the window fills. The fake window's apply
    // repeats that choice whenever the driver asks for settings.
    ShippedCatalog().FillBoxes(profile_box, boxes.View());
    profile_box.SetSelectedIndex(index);
    OutputSettings profile;
    ShippedCatalog().Apply(profile_box, boxes.View(), profile);

    FakeWindow window;
    window.folder = out.Path();
    window.apply = [&](OutputSettings& s) { ShippedCatalog().Apply(profile_box, boxes.View(), s); };
    TaskArray tasks;
    ConversionSettings settings;
    ConversionDriver driver{window, tasks, settings};
    MediaInfo info;
    ASSERT_TRUE(settings.ProbeFile(source, info));
    AppendTask(tasks, window.Added(NewTaskFromProbe(source, info)));
    driver.StartConverting();
    ASSERT_TRUE(WaitForRunEnd(driver));
    ASSERT_EQ(driver.LastRun().finished, 1);
    // Output lands in the window's folder under the source's stem with the profile's format as its
    // extension.
    EXPECT_EQ(tasks[0].output_path, out / ("clip." + profile.format));

    std::map<AVMediaType, StreamFacts> streams = ReadStreams(tasks[0].output_path);
    ASSERT_EQ(streams.size(), 2u);
    const StreamFacts& video = streams[AVMEDIA_TYPE_VIDEO];
    const StreamFacts& audio = streams[AVMEDIA_TYPE_AUDIO];

    if (profile.vcodec == "libx264") {
        EXPECT_EQ(video.codec, AV_CODEC_ID_H264);
        EXPECT_TRUE(video.profile == FF_PROFILE_H264_BASELINE ||
                    video.profile == FF_PROFILE_H264_CONSTRAINED_BASELINE)
            << video.profile;
        EXPECT_EQ(video.level, profile.level);
    } else if (profile.vcodec == "libxvid") {
        EXPECT_EQ(video.codec, AV_CODEC_ID_MPEG4);
        EXPECT_EQ(video.profile, FF_PROFILE_MPEG4_SIMPLE);
    } else {
        EXPECT_EQ(video.codec, AV_CODEC_ID_WMV2);
    }
    EXPECT_EQ(video.width, profile.width);
    EXPECT_EQ(video.height, profile.height);
    EXPECT_NEAR(video.frame_rate, profile.frame_rate, 0.05);
    EXPECT_NEAR(video.seconds, spec.duration_seconds, 0.2);
    if (profile.max_rate > 0) {
        // Over the whole file within the ceiling; in any one second at most the ceiling plus one full buffer.
        EXPECT_LE(video.bytes * 8 / 1000.0 / video.seconds, profile.max_rate);
        // Integer division truncates the busiest second's kbit; it may exceed the ceiling by at
        // most one buffer size.
        EXPECT_LE(video.peak_bytes_per_second * 8 / 1000, profile.max_rate + profile.buffer_size);
    }

    if (profile.acodec == "libfaac") {
        EXPECT_EQ(audio.codec, AV_CODEC_ID_AAC);
        EXPECT_EQ(audio.profile, FF_PROFILE_AAC_LOW);
    } else {
        EXPECT_EQ(audio.codec, AV_CODEC_ID_WMAV2);
    }
    EXPECT_EQ(audio.sample_rate, profile.sample_rate);
    EXPECT_EQ(audio.channels, profile.channels);
    // The audio rate gets 20% slack over the nominal rate; for example, 128 is allowed up to 153.6
    // kbit/s.
    EXPECT_LE(audio.bytes * 8 / 1000.0 / audio.seconds, profile.audio_bitrate * 1.2);
}

// The index list is evaluated when tests are registered, so the shared catalog is loaded before
// any test runs.
INSTANTIATE_TEST_SUITE_P(EveryShippedProfile, ShippedProfileConversion,
                         ::testing::ValuesIn(ShippedProfileIndexes()));

} // namespace
