// The generator's damaged and unusual sources, read back with the demuxer: stray stamps on sound packets and
// on a disc's first picture, holes in the sound, stamps that count packets, pictures a tick long, a pixel
// aspect no picture has, short sound, and sound with cover art alone.
#include "engine/ffmpeg_ptr.h"
#include "tools/decoded_clip.h"
#include "tools/mediagen/mediagen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class DamagedClip : public testing::Test {
  protected:
    DamagedClip() {
        std::string pattern = (fs::temp_directory_path() / "quillon-mediagen-XXXXXX").string();
        if (mkdtemp(pattern.data())) folder_ = pattern;
    }
    ~DamagedClip() override {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }

    std::string make(const mediagen::ClipSpec& spec) {
        const std::string path = (folder_ / ("clip." + spec.container)).string();
        std::string error;
        EXPECT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
        return path;
    }

    std::vector<DemuxedStream> demux(const mediagen::ClipSpec& spec) {
        std::string error;
        auto streams = demux_clip(make(spec), &error);
        EXPECT_TRUE(streams.has_value()) << error;
        return streams.value_or(std::vector<DemuxedStream>{});
    }

    static const DemuxedStream* first_of(const std::vector<DemuxedStream>& streams, AVMediaType type) {
        for (const DemuxedStream& s : streams)
            if (s.type == type) return &s;
        return nullptr;
    }

    static double seconds(int64_t ts, AVRational time_base) { return double(ts) * av_q2d(time_base); }

    static mediagen::ClipSpec clip(const char* container, double duration = 2.0) {
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = duration;
        spec.width = 160;
        spec.height = 120;
        return spec;
    }

    fs::path folder_;
};

// Two sound packets of an mkv stamped 8.2 s where they belong at 0.70 s; the packets around them keep theirs.
TEST_F(DamagedClip, StraySoundPacketsInMatroska) {
    mediagen::ClipSpec spec = clip("mkv");
    spec.stray_audio_packet = 30;
    spec.stray_audio_count = 2;
    spec.stray_audio_seconds = 8.2;
    const auto streams = demux(spec);
    const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    ASSERT_GT(audio->packets.size(), 40u);
    for (size_t i = 0; i < 40; ++i) {
        const double at = seconds(audio->packets[i].pts, audio->time_base);
        EXPECT_NEAR(at, i == 30 || i == 31 ? 8.2 : double(i) * 1024 / 44100, 0.002) << "packet " << i;
    }
}

// A disc whose first picture is stamped 47.1 s later than it belongs: the others keep their times.
TEST_F(DamagedClip, StrayFirstPictureOfADisc) {
    mediagen::ClipSpec spec = clip("vob", 0.4);
    spec.stray_picture = 0;
    spec.stray_dts_seconds = 47.1;
    const auto streams = demux(spec);
    const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    ASSERT_EQ(video->packets.size(), 10u);
    EXPECT_NEAR(seconds(video->packets[0].pts, video->time_base), 47.1, 0.001);
    for (size_t i = 1; i < 10; ++i) {
        if (video->packets[i].pts == AV_NOPTS_VALUE) continue;
        EXPECT_NEAR(seconds(video->packets[i].pts, video->time_base), 0.04 * double(i), 0.001) << i;
    }
}

// The sound packets that start in the hole are left out; every later one keeps its own stamp.
TEST_F(DamagedClip, HoleInTheSound) {
    mediagen::ClipSpec spec = clip("ts");
    spec.audio_hole_at_seconds = 1.0;
    spec.audio_hole_seconds = 0.08;
    const auto streams = demux(spec);
    const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    double largest_step = 0, hole_end = 0;
    for (size_t i = 1; i < audio->packets.size(); ++i) {
        if (audio->packets[i].pts == AV_NOPTS_VALUE || audio->packets[i - 1].pts == AV_NOPTS_VALUE) continue;
        const double step = seconds(audio->packets[i].pts - audio->packets[i - 1].pts, audio->time_base);
        if (step > largest_step) {
            largest_step = step;
            hole_end = seconds(audio->packets[i].pts, audio->time_base);
        }
    }
    // MP2 frames of 1152 samples: the frames at 1.019, 1.045 and 1.071 s are gone.
    EXPECT_NEAR(largest_step, 4 * 1152.0 / 44100, 0.002);
    EXPECT_NEAR(hole_end, 1.097, 0.003);
}

// MP3 in an AVI whose header states 100 times its rate: the stamps count packets in ticks of 8/30625 s.
TEST_F(DamagedClip, AviSoundStampsCountingPackets) {
    mediagen::ClipSpec spec = clip("avi");
    spec.audio_tick_divisor = 100;
    const auto streams = demux(spec);
    const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    EXPECT_EQ(av_cmp_q(audio->time_base, AVRational{8, 30625}), 0)
        << audio->time_base.num << "/" << audio->time_base.den;
    ASSERT_GT(audio->packets.size(), 70u);
    for (size_t i = 0; i < audio->packets.size(); ++i)
        EXPECT_EQ(audio->packets[i].dts, int64_t(i)) << "packet " << i;
    std::string error;
    const auto decoded = decode_clip(make(spec), &error);
    ASSERT_TRUE(decoded && decoded->audio) << error;
    EXPECT_NEAR(double(decoded->audio->first_channel.size()) / 44100, 2.0, 0.05);
}

// QuickTime pictures decoded a tick apart and a tick long, shown 24 ticks apart at a 1/600 time base.
TEST_F(DamagedClip, PicturesATickLong) {
    mediagen::ClipSpec spec = clip("mov");
    spec.video_time_base = {1, 600};
    spec.tick_decoding_times = true;
    const auto streams = demux(spec);
    const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    EXPECT_EQ(av_cmp_q(video->time_base, AVRational{1, 600}), 0);
    ASSERT_EQ(video->packets.size(), 50u);
    for (size_t i = 1; i < video->packets.size(); ++i) {
        EXPECT_EQ(video->packets[i].dts - video->packets[i - 1].dts, 1) << "picture " << i;
        EXPECT_EQ(video->packets[i].pts - video->packets[i - 1].pts, 24) << "picture " << i;
    }
}

// H.264 in a TS whose sequence header states a pixel aspect: the decoder takes a plausible one (the engine's
// tests read an absurd one back from the header, since the decoder keeps that to itself).
TEST_F(DamagedClip, PixelAspectInTheSequenceHeader) {
    mediagen::ClipSpec spec = clip("ts-h264", 1.0);
    spec.pixel_aspect = {4, 3};
    spec.key_frame_seconds = 10;
    const std::string path = make(spec);
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
    InputContextPtr input(raw);
    ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
    const int video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    ASSERT_GE(video, 0);
    EXPECT_EQ(av_cmp_q(raw->streams[video]->codecpar->sample_aspect_ratio, AVRational{4, 3}), 0);
    std::string error;
    const auto decoded = decode_clip(path, &error);
    ASSERT_TRUE(decoded && decoded->video) << error;
    EXPECT_EQ(decoded->video->indexes.size(), 25u);
}

// Sound shorter than the picture, and sound alone with cover art.
TEST_F(DamagedClip, ShortSoundAndSoundWithCoverArt) {
    mediagen::ClipSpec short_sound = clip("avi");
    short_sound.audio_seconds = 0.03;
    std::string error;
    auto decoded = decode_clip(make(short_sound), &error);
    ASSERT_TRUE(decoded && decoded->audio && decoded->video) << error;
    EXPECT_LT(double(decoded->audio->first_channel.size()) / 44100, 0.1);
    EXPECT_EQ(decoded->video->indexes.size(), 50u);

    mediagen::ClipSpec cover = clip("mp4");
    cover.video = false;
    cover.cover_art = true;
    const std::string path = make(cover);
    AVFormatContext* raw = nullptr;
    ASSERT_GE(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
    InputContextPtr input(raw);
    ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
    ASSERT_EQ(raw->nb_streams, 2u);
    int covers = 0, sounds = 0;
    for (unsigned i = 0; i < raw->nb_streams; ++i) {
        covers += (raw->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        sounds += raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    }
    EXPECT_EQ(covers, 1);
    EXPECT_EQ(sounds, 1);
}

// What the damage needs is refused where the container cannot hold it.
TEST_F(DamagedClip, RefusesDamageTheContainerCannotHold) {
    const auto refused = [&](mediagen::ClipSpec spec) {
        std::string error;
        const bool made = mediagen::make_clip((folder_ / "refused").string(), spec, &error);
        EXPECT_FALSE(made);
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(folder_ / "refused"));
    };
    mediagen::ClipSpec stray_sound = clip("mp4");
    stray_sound.stray_audio_count = 2;
    refused(stray_sound);
    mediagen::ClipSpec ticks = clip("mkv");
    ticks.audio_tick_divisor = 100;
    refused(ticks);
    mediagen::ClipSpec tick_dts = clip("avi");
    tick_dts.tick_decoding_times = true;
    refused(tick_dts);
    mediagen::ClipSpec aspect = clip("mp4");
    aspect.pixel_aspect = {10000, 1};
    refused(aspect);
    mediagen::ClipSpec picture = clip("vob");
    picture.stray_picture = 3;
    refused(picture); // no stray times asked
}

} // namespace
