/*
 * Checks the mediagen clip generator end to end. Each test describes a clip in a ClipSpec and
 * writes it with make_clip into a temporary folder. It then reads the clip back with demux_clip
 * for packet stamps and flags, or with decode_clip for pictures and sound. The generator draws a
 * frame index into every picture, so expect_frames_in_place can show that the picture at start + i
 * / fps carries index i, while tone_frequency checks the sound. A parameterised suite runs every
 * container name; further tests cover timing quirks, refusals, the frame code, and pixel formats,
 * turns and fields read by ReadStoredPictures.
 */
#include "engine/ffmpeg_ptr.h"
#include "tools/decoded_clip.h"
#include "tools/mediagen/mediagen.h"
#include "tools/mediagen/picture.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/macros.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Creates a unique folder under the system temp directory with mkdtemp and removes it, with its
// contents, on destruction. If mkdtemp fails, path_ stays empty: file() then gives bare relative
// names, and nothing is removed.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "quillon-mediagen-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path path_;
};

// One row of the per-container suite, giving what a default 1 s clip written under that container
// name must read back as.
struct ContainerCase {
    const char* container;
    const char* demuxer; // libavformat's name for what it finds in the file
    AVCodecID video, audio;
    uint32_t tag;              // the four-character code the file must carry, 0 when any
    int sample_rate, channels; // what a 44100 Hz stereo request becomes
};

// Lets gtest print a case as its container name instead of raw bytes.
void PrintTo(const ContainerCase& c, std::ostream* os) {
    *os << c.container;
}

// divx and xvid share the avi demuxer and differ only in the video tag. rm is the only row where a
// 44100 Hz stereo request does not survive: it comes back as 8000 Hz mono.
const ContainerCase container_cases[] = {
    {"avi", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, 0, 44100, 2},
    {"divx", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, MKTAG('D', 'I', 'V', 'X'), 44100, 2},
    {"xvid", "avi", AV_CODEC_ID_MPEG4, AV_CODEC_ID_MP3, MKTAG('X', 'V', 'I', 'D'), 44100, 2},
    {"mpg", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 0, 44100, 2},
    {"dat", "mpeg", AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MP2, 0, 44100, 2},
    {"vob", "mpeg", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_AC3, 0, 44100, 2},
    {"ts", "mpegts", AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MP2, 0, 44100, 2},
    {"ts-h264", "mpegts", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 0, 44100, 2},
    {"wmv", "asf", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, 0, 44100, 2},
    {"asf", "asf", AV_CODEC_ID_WMV2, AV_CODEC_ID_WMAV2, 0, 44100, 2},
    {"flv", "flv", AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3, 0, 44100, 2},
    {"flv-h264", "flv", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 0, 44100, 2},
    {"swf", "swf", AV_CODEC_ID_FLV1, AV_CODEC_ID_MP3, 0, 44100, 2},
    {"mov", "mov,mp4,m4a,3gp,3g2,mj2", AV_CODEC_ID_MPEG4, AV_CODEC_ID_AAC, 0, 44100, 2},
    {"mp4", "mov,mp4,m4a,3gp,3g2,mj2", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 0, 44100, 2},
    {"3gp", "mov,mp4,m4a,3gp,3g2,mj2", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 0, 44100, 2},
    {"mkv", "matroska,webm", AV_CODEC_ID_H264, AV_CODEC_ID_AAC, 0, 44100, 2},
    {"rm", "rm", AV_CODEC_ID_RV20, AV_CODEC_ID_RA_144, 0, 8000, 1},
};

// Writes the clip as clip.<container> and decodes it. Each call reuses that name, so a second
// write of the same container replaces the first file. On failure the gtest failure is recorded
// and an empty DecodedClip is returned, so callers' ASSERTs on video or audio stop the test.
DecodedClip make_and_decode(const TempFolder& folder, const mediagen::ClipSpec& spec, int scale_width = 0,
                            int scale_height = 0) {
    const std::string path = folder.file("clip." + spec.container);
    std::string error;
    EXPECT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
    auto clip = decode_clip(path, &error, scale_width, scale_height);
    EXPECT_TRUE(clip.has_value()) << error;
    return clip.value_or(DecodedClip{});
}

// Every picture carries the index its time stamp says: frame i is shown at start + i / fps.
void expect_frames_in_place(const DecodedVideo& video, double start_seconds, AVRational fps,
                            int frame_count) {
    // A wrong picture count stops the test before any indexing, and times must match within 2 ms.
    // At 30000/1001, picture 3 is expected at start + 3 * 1001/30000, which is start + 0.1001 s.
    ASSERT_EQ(video.indexes.size(), static_cast<size_t>(frame_count));
    for (int i = 0; i < frame_count; ++i) {
        EXPECT_EQ(video.indexes[i], i) << "picture " << i;
        EXPECT_NEAR(video.times_seconds[i], start_seconds + i / av_q2d(fps), 0.002) << "picture " << i;
    }
}

class EveryContainer : public testing::TestWithParam<ContainerCase> {
  protected:
    TempFolder folder_;
};

// The default spec must give 320x240 pictures, both streams, and 25 pictures in the 1 s clip.
TEST_P(EveryContainer, WritesTheCodecsSizeTimingAndContent) {
    const ContainerCase& c = GetParam();
    mediagen::ClipSpec spec;
    spec.container = c.container;
    spec.duration_seconds = 1.0;
    const DecodedClip clip = make_and_decode(folder_, spec);

    EXPECT_EQ(clip.format_name, c.demuxer);
    EXPECT_EQ(clip.stream_count, 2u);
    ASSERT_TRUE(clip.video && clip.audio);
    EXPECT_EQ(clip.video->codec, c.video);
    EXPECT_EQ(clip.audio->codec, c.audio);
    if (c.tag) {
        EXPECT_EQ(clip.video->codec_tag, c.tag);
    }
    EXPECT_EQ(clip.video->width, 320);
    EXPECT_EQ(clip.video->height, 240);
    EXPECT_EQ(clip.audio->sample_rate, c.sample_rate);
    EXPECT_EQ(clip.audio->channels, c.channels);

    if (clip.start_seconds) {
        EXPECT_NEAR(*clip.start_seconds, 0.0, 0.001);
    }
    // The container's duration may include the audio codec's last padded frame, never more.
    if (clip.duration_seconds) {
        // The tolerance is 40 ms plus two 1152-sample frames: 0.04 + 0.052 s at 44100 Hz, and 0.04
        // + 0.288 s for rm at 8000 Hz.
        EXPECT_NEAR(*clip.duration_seconds, 1.0, 0.04 + 2304.0 / c.sample_rate);
    }
    expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 25);

    if (clip.audio->start_seconds) {
        EXPECT_NEAR(*clip.audio->start_seconds, 0.0, 0.001);
    }
    // Decoders may hold back a first frame (WMA), and SWF keeps sound only as far as its last picture.
    const double seconds = double(clip.audio->first_channel.size()) / c.sample_rate;
    // Between 0.96 s and 1.1 s of sound must decode.
    EXPECT_GE(seconds, 1.0 - 0.04);
    EXPECT_LE(seconds, 1.0 + 0.1);
    // Skipping a fifth of a second at each end (sample_rate / 5 samples) keeps start-up and end
    // effects out of the count. The result must be within 2 % of the generator's tone.
    EXPECT_NEAR(tone_frequency(clip.audio->first_channel, c.sample_rate, c.sample_rate / 5),
                mediagen::tone_hz, mediagen::tone_hz * 0.02);
}

TEST_P(EveryContainer, WritesVideoAlone) {
    mediagen::ClipSpec spec;
    spec.container = GetParam().container;
    spec.duration_seconds = 0.4;
    spec.audio = false;
    const DecodedClip clip = make_and_decode(folder_, spec);
    // With audio off the file holds a single stream, and 0.4 s at 25 fps is 10 pictures.
    EXPECT_EQ(clip.stream_count, 1u);
    ASSERT_TRUE(clip.video);
    EXPECT_FALSE(clip.audio);
    expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 10);
}

TEST_P(EveryContainer, WritesAudioAlone) {
    const ContainerCase& c = GetParam();
    mediagen::ClipSpec spec;
    spec.container = c.container;
    spec.duration_seconds = 0.5;
    spec.video = false;
    const DecodedClip clip = make_and_decode(folder_, spec);
    EXPECT_EQ(clip.stream_count, 1u);
    EXPECT_FALSE(clip.video);
    ASSERT_TRUE(clip.audio);
    // A transport stream gives MPEG audio of every layer one stream type; with no pictures to read on, the
    // demuxer stops probing at layer 3, whose decoder reads the other layers too.
    if (std::string(c.container) == "ts") {
        EXPECT_TRUE(clip.audio->codec == AV_CODEC_ID_MP2 || clip.audio->codec == AV_CODEC_ID_MP3);
    } else {
        EXPECT_EQ(clip.audio->codec, c.audio);
    }
    // At least 0.46 s of the half second must decode.
    EXPECT_GE(clip.audio->first_channel.size(), static_cast<size_t>(c.sample_rate * 0.46));
}

// gtest names allow only letters, digits and underscores, so ts-h264 becomes ts_h264.
INSTANTIATE_TEST_SUITE_P(Mediagen, EveryContainer, testing::ValuesIn(container_cases),
                         [](const testing::TestParamInfo<ContainerCase>& info) {
                             std::string name = info.param.container;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

class Mediagen : public testing::Test {
  protected:
    TempFolder folder_;
};

TEST_F(Mediagen, StartTimeMovesEveryStream) {
    // Only containers that can store a start time are listed; avi is refused one further down. The
    // 25 ms allowed for the stated starts covers audio priming, while pictures must sit at 1.5 s
    // within 2 ms.
    for (const char* container : {"mpg", "dat", "vob", "wmv", "asf", "flv", "mov", "mp4"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 0.4;
        spec.start_time_seconds = 1.5;
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        expect_frames_in_place(*clip.video, 1.5, spec.frame_rate, 10);
        // MP4 and QuickTime list the AAC priming frame just before the start and drop it when decoding.
        if (clip.audio->start_seconds) {
            EXPECT_NEAR(*clip.audio->start_seconds, 1.5, 0.025);
        }
        if (clip.start_seconds) {
            EXPECT_NEAR(*clip.start_seconds, 1.5, 0.025);
        }
    }
}

// Uses the same file name as make_and_decode, so demuxing and then decoding one spec rewrites the
// file from that same spec.
std::vector<DemuxedStream> make_and_demux(const TempFolder& folder, const mediagen::ClipSpec& spec) {
    const std::string path = folder.file("clip." + spec.container);
    std::string error;
    EXPECT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
    auto streams = demux_clip(path, &error);
    EXPECT_TRUE(streams.has_value()) << error;
    return streams.value_or(std::vector<DemuxedStream>{});
}

const DemuxedStream* first_of(const std::vector<DemuxedStream>& streams, AVMediaType type) {
    for (const DemuxedStream& s : streams)
        if (s.type == type) return &s;
    return nullptr;
}

// Converts a stamp to seconds by multiplying it by its time base: a pts of 3600 at 1/90000 gives
// 0.04 s.
double seconds(int64_t ts, AVRational time_base) {
    return static_cast<double>(ts) * av_q2d(time_base);
}

// Pictures presented half a second after they are decoded, with nothing reordered: the demuxer hands every
// packet out with that difference, and the pictures still decode in order, half a second late.
TEST_F(Mediagen, CompositionOffsetOnEveryPicture) {
    // Only containers that keep separate presentation and decoding times are listed; wmv is
    // refused an offset further down.
    for (const char* container : {"flv-h264", "mp4", "3gp", "mov", "mpg", "vob", "ts"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 0.4;
        spec.composition_offset_seconds = 0.5;
        const auto streams = make_and_demux(folder_, spec);
        const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(video);
        ASSERT_EQ(video->packets.size(), 10u);
        for (const DemuxedPacket& p : video->packets) {
            ASSERT_NE(p.pts, AV_NOPTS_VALUE);
            ASSERT_NE(p.dts, AV_NOPTS_VALUE);
            // Every packet, including the first, must show the 0.5 s gap between pts and dts.
            EXPECT_NEAR(seconds(p.pts - p.dts, video->time_base), 0.5, 0.001);
        }
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        expect_frames_in_place(*clip.video, 0.5, spec.frame_rate, 10);
        // Skipping 2000 samples at each end is about 45 ms at 44100 Hz.
        EXPECT_NEAR(tone_frequency(clip.audio->first_channel, clip.audio->sample_rate, 2000),
                    mediagen::tone_hz, mediagen::tone_hz * 0.02);
    }
}

// One stream starting after the other, by a second or by a thousand hours.
TEST_F(Mediagen, StreamStartingApartFromTheOther) {
    struct Case {
        const char* container;
        double video_start, audio_start;
    };
    // asf starts its video 3600000 s in, which is a thousand hours, and mov starts it 100000 s in.
    // flv and ts start the audio later instead.
    for (const Case c : {Case{"asf", 3600000, 0}, Case{"wmv", 1, 0}, Case{"mp4", 1, 0}, Case{"flv", 0, 1.5},
                         Case{"mpg", 1, 0}, Case{"ts", 0, 2}, Case{"mov", 100000, 0}}) {
        SCOPED_TRACE(testing::Message() << c.container << " " << c.video_start << " " << c.audio_start);
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 0.4;
        spec.video_start_seconds = c.video_start;
        spec.audio_start_seconds = c.audio_start;
        const auto streams = make_and_demux(folder_, spec);
        const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
        const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(video && audio);
        ASSERT_FALSE(video->packets.empty());
        ASSERT_FALSE(audio->packets.empty());
        // Containers that carry an encoder's priming samples list them up to one audio frame early.
        EXPECT_NEAR(seconds(video->packets.front().pts, video->time_base), c.video_start, 0.001);
        EXPECT_NEAR(seconds(audio->packets.front().pts, audio->time_base), c.audio_start, 0.05);
        // The video stream must state its start, and that start must match its first packet.
        ASSERT_NE(video->start_time, AV_NOPTS_VALUE);
        EXPECT_NEAR(seconds(video->start_time, video->time_base), c.video_start, 0.001);

        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        // Decoding must place picture 0 at the late start, not at 0.
        expect_frames_in_place(*clip.video, c.video_start, spec.frame_rate, 10);
        EXPECT_NEAR(tone_frequency(clip.audio->first_channel, clip.audio->sample_rate, 2000),
                    mediagen::tone_hz, mediagen::tone_hz * 0.02);
    }
}

// VBR MP3 in an AVI whose audio header says a sample is one byte: the demuxer counts the sound's time in
// bytes, each packet's step its own size, while the sound itself still lasts as long as the pictures.
TEST_F(Mediagen, ByteCountedAudioTimeStamps) {
    // Each packet's pts must equal the sum of the sizes before it. For example, packets of 418,
    // 417 and 418 bytes are stamped 0, 418 and 835.
    for (const char* container : {"avi", "xvid"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 3;
        spec.byte_based_audio = true;
        const auto streams = make_and_demux(folder_, spec);
        const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(audio);
        // 3 s at 44100 Hz in 1152-sample MP3 frames is about 115 packets.
        ASSERT_GT(audio->packets.size(), 100u);
        int64_t bytes = 0;
        int smallest = audio->packets.front().size, largest = smallest;
        for (size_t i = 0; i < audio->packets.size(); ++i) {
            const DemuxedPacket& p = audio->packets[i];
            EXPECT_EQ(p.pts, bytes) << "packet " << i;
            bytes += p.size;
            smallest = std::min(smallest, p.size);
            largest = std::max(largest, p.size);
        }
        // This uses integer arithmetic: if the smallest packet is 100 bytes, the largest must
        // exceed 150.
        EXPECT_GT(largest, smallest * 3 / 2); // the bit rate varies
        EXPECT_EQ(audio->time_base.num, 1);
        // The time base is one byte: 3 s of sound totalling 48000 bytes gives a denominator near
        // 16000.
        EXPECT_NEAR(audio->time_base.den, bytes / 3.0, 2);

        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        // 3 s at 25 fps is 75 pictures.
        expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 75);
        EXPECT_NEAR(double(clip.audio->first_channel.size()) / clip.audio->sample_rate, 3.0, 0.1);
        EXPECT_NEAR(tone_frequency(clip.audio->first_channel, clip.audio->sample_rate, 2000),
                    mediagen::tone_hz, mediagen::tone_hz * 0.02);
    }
}

// The same video at three bit rates, as multi-bit-rate servers wrote it: only the second stream, neither
// the first nor the one with the highest rate, holds pictures.
TEST_F(Mediagen, MultiBitRateVideo) {
    for (const char* container : {"wmv", "asf"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 0.4;
        spec.multi_bitrate_video = true;
        const auto streams = make_and_demux(folder_, spec);
        // Three video streams and one audio stream. The declared video rates fall from 1600 to 800
        // to 400 kb/s, and only index 1 holds the 10 pictures.
        ASSERT_EQ(streams.size(), 4u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(streams[i].type, AVMEDIA_TYPE_VIDEO) << i;
            EXPECT_EQ(streams[i].codec, AV_CODEC_ID_WMV2) << i;
        }
        EXPECT_EQ(streams[3].type, AVMEDIA_TYPE_AUDIO);
        EXPECT_EQ(streams[0].packets.size(), 0u);
        EXPECT_EQ(streams[1].packets.size(), 10u);
        EXPECT_EQ(streams[2].packets.size(), 0u);
        EXPECT_GT(streams[3].packets.size(), 0u);
        EXPECT_EQ(streams[0].bit_rate, 1600000);
        EXPECT_EQ(streams[1].bit_rate, 800000);
        EXPECT_EQ(streams[2].bit_rate, 400000);

        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        // The empty streams would decode nothing, so passing here means the stream decode_clip
        // picked as best is the one holding pictures.
        expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 10);
    }
}

// B-frames and two seconds of media before the start that the edit list cuts away: the demuxer marks those
// packets discarded (the sound's last one may instead say how many samples to skip), and what decodes is
// exactly the presentation, its first picture index 0.
TEST_F(Mediagen, EditListHidesALeadInBeforeBFrames) {
    struct Case {
        const char* container;
        int movie_timescale;
    };
    // mp4 and 3gp each run with movie_timescale 0 and 1; mov runs with 0 only.
    for (const Case c : {Case{"mp4", 0}, Case{"3gp", 0}, Case{"mov", 0}, Case{"3gp", 1}, Case{"mp4", 1}}) {
        SCOPED_TRACE(testing::Message() << c.container << " " << c.movie_timescale);
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 1;
        spec.b_frames = true;
        spec.hidden_lead_in_seconds = 2;
        spec.movie_timescale = c.movie_timescale;
        const auto streams = make_and_demux(folder_, spec);
        const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
        const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(video && audio);
        // 2 s hidden plus 1 s shown at 25 fps gives 75 packets, and the 50 hidden ones must be
        // flagged discard.
        ASSERT_EQ(video->packets.size(), 75u);
        int discarded = 0;
        bool reordered = false;
        for (size_t i = 0; i < video->packets.size(); ++i) {
            const DemuxedPacket& p = video->packets[i];
            discarded += (p.flags & AV_PKT_FLAG_DISCARD) != 0;
            // The discard flag must match a negative pts exactly, packet by packet.
            EXPECT_EQ((p.flags & AV_PKT_FLAG_DISCARD) != 0, p.pts < 0) << "packet " << i;
            // B-frames show up as a pts lower than the previous packet's.
            reordered = reordered || (i > 0 && p.pts < video->packets[i - 1].pts);
        }
        EXPECT_EQ(discarded, 50);
        EXPECT_TRUE(reordered);
        int hidden_sound = 0;
        for (const DemuxedPacket& p : audio->packets)
            hidden_sound += (p.flags & AV_PKT_FLAG_DISCARD) != 0 || p.skips_samples;
        // The demuxer keeps only the sound's last second before the start, enough to prime its decoder.
        EXPECT_GE(hidden_sound, 10);

        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 25);
        // About 1 s of sound must decode, within 30 ms, with the lead-in gone.
        EXPECT_NEAR(double(clip.audio->first_channel.size()) / clip.audio->sample_rate, 1.0, 0.03);
        // The decoder drops the skipped samples but cannot always move the frame's time stamp with them.
        EXPECT_NEAR(clip.audio->first_time_seconds, 0.0, 1024.0 / 44100);
        EXPECT_NEAR(tone_frequency(clip.audio->first_channel, clip.audio->sample_rate, 2000),
                    mediagen::tone_hz, mediagen::tone_hz * 0.02);
    }
}

// MPEG streams that start hours in, and one whose 33-bit 90 kHz clock wraps in the middle of the clip: the
// demuxer unwraps it, so its times run on evenly from the requested start taken modulo the wrap.
TEST_F(Mediagen, StartHoursInAndAcrossTheClockWrap) {
    // 2^33 ticks of a 90 kHz clock is about 95444 s, the span after which the MPEG clock wraps.
    const double wrap_seconds = double(int64_t{1} << 33) / 90000;
    struct Case {
        const char* container;
        double start;
    };
    // The cases start 10 hours in, or 0.2 s before the wrap so that the 0.4 s clip crosses it.
    for (const Case c : {Case{"mpg", 36000}, Case{"vob", 36000}, Case{"ts", 36000},
                         Case{"mpg", wrap_seconds - 0.2}, Case{"ts", wrap_seconds - 0.2}}) {
        SCOPED_TRACE(testing::Message() << c.container << " " << c.start);
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 0.4;
        spec.start_time_seconds = c.start;
        const auto streams = make_and_demux(folder_, spec);
        const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
        const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(video && audio);
        // 10 pictures must come out even across the wrap.
        ASSERT_EQ(video->packets.size(), 10u);
        ASSERT_FALSE(audio->packets.empty());
        const double first = seconds(video->packets.front().pts, video->time_base);
        // Adding the wrap before fmod maps a first stamp that came out negative back into 0..wrap:
        // a stamp of -0.2 s becomes wrap - 0.2, the requested start.
        EXPECT_NEAR(std::fmod(first + wrap_seconds, wrap_seconds), c.start, 0.001);
        // The audio must begin within 1 ms of the video.
        EXPECT_NEAR(seconds(audio->packets.front().pts, audio->time_base), first, 0.001);

        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        // Pictures are checked against the demuxed first time, which can differ from c.start by
        // the wrap.
        expect_frames_in_place(*clip.video, first, spec.frame_rate, 10);
        EXPECT_NEAR(tone_frequency(clip.audio->first_channel, clip.audio->sample_rate, 2000),
                    mediagen::tone_hz, mediagen::tone_hz * 0.02);
    }
}

// An AVI without any index: the demuxer finds no seek point before reading, yet every picture and the tone
// still come out of the data, alone or with the sound counted in bytes.
TEST_F(Mediagen, AviWithoutIndex) {
    // Each pass first demuxes with the index, to confirm it was written, and then again without
    // it.
    for (const bool bytes : {false, true}) {
        SCOPED_TRACE(bytes ? "audio in bytes" : "audio in frames");
        mediagen::ClipSpec spec;
        spec.container = "avi";
        spec.duration_seconds = 1;
        spec.byte_based_audio = bytes;
        const auto indexed = make_and_demux(folder_, spec);
        const DemuxedStream* indexed_video = first_of(indexed, AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(indexed_video);
        // One entry per picture: 1 s at 25 fps.
        EXPECT_EQ(indexed_video->index_entries, 25); // what the index gives when it is there

        spec.no_index = true;
        const auto streams = make_and_demux(folder_, spec);
        // Without the index there are still two streams, each reporting 0 entries.
        ASSERT_EQ(streams.size(), 2u);
        for (const DemuxedStream& s : streams)
            EXPECT_EQ(s.index_entries, 0);
        const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
        ASSERT_TRUE(audio);
        if (bytes) {
            // With sound counted in bytes and no index, the second packet must still be stamped
            // with the first packet's size.
            EXPECT_EQ(audio->packets.at(1).pts, audio->packets.at(0).size);
        }
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video && clip.audio);
        expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 25);
        // About 1 s of sound must decode, within 0.1 s.
        EXPECT_NEAR(double(clip.audio->first_channel.size()) / clip.audio->sample_rate, 1.0, 0.1);
        EXPECT_NEAR(tone_frequency(clip.audio->first_channel, clip.audio->sample_rate, 2000),
                    mediagen::tone_hz, mediagen::tone_hz * 0.02);
    }
}

// One picture of a program stream with damaged time stamps: its presentation time 20 s ahead while its
// decoding time stays, or both its times thousands of seconds back; every other picture keeps its own, and
// all of them still decode in order. A jump back past the clip's start is read by libavformat as a wrap of
// the 33-bit clock, so the demuxer hands it out 26.5 hours less that jump ahead: times compare modulo the
// wrap. Pictures stored without a separate decoding time get one guessed by the demuxer, not checked here.
TEST_F(Mediagen, StrayTimeStampsOnOnePicture) {
    struct Case {
        const char* container;
        double start, offset, stray_pts, stray_dts;
    };
    // Picture 5 is the stray one. The first two cases push its pts 20 s ahead under a 0.2 s
    // offset; the last two move its times 11929 s back from a 10 hour start.
    for (const Case c : {Case{"vob", 0, 0.2, 20, 0}, Case{"mpg", 0, 0.2, 20, 0},
                         Case{"mpg", 36000, 0, 0, -11929}, Case{"vob", 36000, 0.2, 0, -11929}}) {
        SCOPED_TRACE(testing::Message() << c.container << " pts " << c.stray_pts << " dts " << c.stray_dts);
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 0.4;
        spec.start_time_seconds = c.start;
        spec.composition_offset_seconds = c.offset;
        spec.stray_pts_seconds = c.stray_pts;
        spec.stray_dts_seconds = c.stray_dts;
        const auto streams = make_and_demux(folder_, spec);
        const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(video);
        ASSERT_EQ(video->packets.size(), 10u);
        const double wrap = double(int64_t{1} << 33) / 90000;
        // Measures the distance to the expected time modulo the wrap. remainder gives a value
        // between -wrap/2 and wrap/2, so a stamp exactly one wrap away counts as 0.
        const auto off_by = [&](int64_t ts, double expected) {
            const double d = std::remainder(seconds(ts, video->time_base) - expected, wrap);
            return std::abs(d);
        };
        for (int i = 0; i < 10; ++i) {
            const DemuxedPacket& p = video->packets[i];
            // Picture i is expected to decode at start + i * 0.04 s, moved by stray_dts only on
            // picture 5.
            const double dts = c.start + i * 0.04 + (i == 5 ? c.stray_dts : 0);
            // dts is checked only in cases with a composition offset, where the stored decoding
            // time differs from pts.
            if (c.offset != 0) {
                EXPECT_LT(off_by(p.dts, dts), 0.001) << i;
            }
            // The expected pts is the decoding time plus the offset, plus stray_pts on picture 5.
            // In the first case picture 5 expects 0.2 + 0.2 + 20 = 20.4 s.
            EXPECT_LT(off_by(p.pts, dts + c.offset + (i == 5 ? c.stray_pts : 0)), 0.001) << i;
        }
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video);
        // The decoded order must stay 0 to 9 even though picture 5's stamps are far off.
        ASSERT_EQ(clip.video->indexes.size(), 10u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(clip.video->indexes[i], i);
    }
}

// A video time base that claims a thousand frames a second while the pictures come at 25: AVI stores it as
// its stream rate, with an empty chunk for every tick that has no picture.
TEST_F(Mediagen, TimeBaseClaimingAThousandFramesASecond) {
    mediagen::ClipSpec spec;
    spec.container = "avi";
    spec.duration_seconds = 0.4;
    // A 1/1000 time base with the default 25 pictures a second.
    spec.video_time_base = {1, 1000};
    const auto streams = make_and_demux(folder_, spec);
    const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
    ASSERT_TRUE(video);
    EXPECT_EQ(av_cmp_q(video->time_base, AVRational{1, 1000}), 0);
    ASSERT_EQ(video->packets.size(), 10u); // the demuxer skips the empty chunks
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(video->packets[i].pts, 40 * i);
    const DecodedClip clip = make_and_decode(folder_, spec);
    ASSERT_TRUE(clip.video);
    // The stream claims 1000 frames a second while its pictures still sit 40 ms apart.
    EXPECT_EQ(av_cmp_q(clip.video->avg_frame_rate, AVRational{1000, 1}), 0);
    expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 10);
}

TEST_F(Mediagen, RefusesWhatAContainerCannotHold) {
    mediagen::ClipSpec spec;
    spec.container = "avi";
    spec.start_time_seconds = 1;
    std::string error;
    // Each refusal is checked by a phrase in its error. Here avi stores no start time, and below
    // it cannot start one stream later than the other.
    EXPECT_FALSE(mediagen::make_clip(folder_.file("start.avi"), spec, &error));
    EXPECT_NE(error.find("cannot store a start time"), std::string::npos) << error;
    // A refused request must leave no file behind.
    EXPECT_FALSE(fs::exists(folder_.file("start.avi")));

    spec = {};
    spec.container = "avi";
    spec.video_start_seconds = 1;
    EXPECT_FALSE(mediagen::make_clip(folder_.file("late.avi"), spec, &error));
    EXPECT_NE(error.find("cannot start one stream later"), std::string::npos) << error;

    spec = {};
    spec.container = "flv-h264";
    spec.hidden_lead_in_seconds = 1;
    EXPECT_FALSE(mediagen::make_clip(folder_.file("lead.flv"), spec, &error));
    EXPECT_NE(error.find("no edit list"), std::string::npos) << error;

    spec = {};
    spec.container = "mp4";
    spec.hidden_lead_in_seconds = 1;
    spec.start_time_seconds = 2;
    // A hidden lead-in needs the clip to start at 0, so mp4 with both set is refused.
    EXPECT_FALSE(mediagen::make_clip(folder_.file("lead.mp4"), spec, &error));
    EXPECT_NE(error.find("start at 0"), std::string::npos) << error;

    spec = {};
    spec.container = "vob";
    spec.stray_pts_seconds = 20;
    // A stray pts on vob is refused without a composition offset, which is why the stray pts cases
    // above set one.
    EXPECT_FALSE(mediagen::make_clip(folder_.file("stray.vob"), spec, &error));
    EXPECT_NE(error.find("composition offset"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder_.file("stray.vob")));

    spec = {};
    spec.container = "mp4";
    spec.byte_based_audio = true;
    EXPECT_FALSE(mediagen::make_clip(folder_.file("bytes.mp4"), spec, &error));
    EXPECT_NE(error.find("in bytes"), std::string::npos) << error;

    spec = {};
    spec.container = "wmv";
    spec.composition_offset_seconds = 0.5;
    EXPECT_FALSE(mediagen::make_clip(folder_.file("offset.wmv"), spec, &error));
    EXPECT_NE(error.find("presentation time"), std::string::npos) << error;

    spec = {};
    spec.container = "mpg";
    spec.video_time_base = {1, 50};
    // mpg refuses the 1/50 time base that the containers below accept.
    EXPECT_FALSE(mediagen::make_clip(folder_.file("tb.mpg"), spec, &error));
    EXPECT_NE(error.find("time base"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder_.file("tb.mpg")));
}

// A 1/50 time base with 25 fps pictures must still place the frames 40 ms apart in every listed
// container.
TEST_F(Mediagen, OddTimeBaseKeepsFramesInPlace) {
    for (const char* container : {"avi", "mp4", "mov", "wmv", "flv"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 0.4;
        spec.audio = false;
        spec.video_time_base = {1, 50};
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video);
        expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 10);
        // AVI takes its stream rate from the codec time base: it says 50 frames a second, half of them empty.
        if (std::string(container) == "avi") {
            EXPECT_EQ(av_cmp_q(clip.video->time_base, AVRational{1, 50}), 0);
        }
    }
}

TEST_F(Mediagen, SurroundAudioWhereTheCodecCarriesIt) {
    struct Case {
        const char* container;
        int channels;
    };
    // 6 channels at 48000 Hz are asked for. vob, mp4 and mov keep 6, avi and wmv come back with 2,
    // and rm with 1.
    for (const Case c :
         {Case{"vob", 6}, Case{"mp4", 6}, Case{"mov", 6}, Case{"avi", 2}, Case{"wmv", 2}, Case{"rm", 1}}) {
        SCOPED_TRACE(c.container);
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 0.5;
        spec.video = false;
        spec.channels = 6;
        spec.sample_rate = 48000;
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.audio);
        EXPECT_EQ(clip.audio->channels, c.channels);
    }
}

TEST_F(Mediagen, SampleRateFollowsWhatTheContainerTakes) {
    struct Case {
        const char* container;
        int asked, written;
    };
    // flv turns 48000 Hz into 44100, swf turns 24000 into 22050, and rm turns 44100 into 8000. mp4
    // and mpg keep what was asked.
    for (const Case c : {Case{"flv", 48000, 44100}, Case{"swf", 24000, 22050}, Case{"mp4", 48000, 48000},
                         Case{"mpg", 32000, 32000}, Case{"rm", 44100, 8000}}) {
        SCOPED_TRACE(c.container);
        mediagen::ClipSpec spec;
        spec.container = c.container;
        spec.duration_seconds = 0.5;
        spec.video = false;
        spec.sample_rate = c.asked;
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.audio);
        EXPECT_EQ(clip.audio->sample_rate, c.written);
    }
}

TEST_F(Mediagen, ToneLastsAsLongAsThePictures) {
    mediagen::ClipSpec spec;
    spec.container = "mp4";       // its edit list hides the AAC priming, so the decoded tone can be counted
    spec.duration_seconds = 1.01; // rounds to 25 frames
    const DecodedClip clip = make_and_decode(folder_, spec);
    ASSERT_TRUE(clip.video && clip.audio);
    EXPECT_EQ(clip.video->indexes.size(), 25u);
    // At least 44100 samples must decode. The stated audio duration must then be within half a
    // sample of 1 s, matching the 25 pictures rather than the 1.01 s asked.
    EXPECT_GE(clip.audio->first_channel.size(), 44100u);
    ASSERT_TRUE(clip.audio->duration_seconds);
    EXPECT_NEAR(*clip.audio->duration_seconds, 1.0, 0.5 / 44100);
}

TEST_F(Mediagen, NtscRateAndOtherSizes) {
    mediagen::ClipSpec spec;
    spec.container = "mpg";
    spec.duration_seconds = 0.5;
    // 0.5 s at 30000/1001 is 14.985 frames, which comes out as 15 pictures.
    spec.frame_rate = {30000, 1001};
    spec.width = 352;
    spec.height = 240;
    const DecodedClip clip = make_and_decode(folder_, spec);
    ASSERT_TRUE(clip.video);
    EXPECT_EQ(clip.video->width, 352);
    // The average rate must come back as exactly 30000/1001.
    EXPECT_EQ(av_cmp_q(clip.video->avg_frame_rate, spec.frame_rate), 0);
    expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 15);
}

TEST_F(Mediagen, FrameIndexSurvivesScaling) {
    // At a low 100 kb/s, the pictures are scaled to a smaller, a larger and a tiny size before
    // reading, and every index must survive.
    for (const auto& [width, height] : {std::pair{176, 144}, std::pair{640, 480}, std::pair{96, 64}}) {
        SCOPED_TRACE(width);
        mediagen::ClipSpec spec;
        spec.container = "mp4";
        spec.duration_seconds = 0.4;
        spec.audio = false;
        spec.video_bitrate_kbps = 100;
        const DecodedClip clip = make_and_decode(folder_, spec, width, height);
        ASSERT_TRUE(clip.video);
        expect_frames_in_place(*clip.video, 0.0, spec.frame_rate, 10);
    }
}

// Pictures straight from the drawing, at sizes from small phone screens to HD, and inside black bars.
// Cover art and an image attachment are attached pictures beside the clip's own video, as a demuxer sees them.
TEST_F(Mediagen, CoverArtAndImageAttachments) {
    for (const char* container : {"mp4", "mkv"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 0.4;
        // mp4 gets cover art and mkv an image attachment. Either must appear as one PNG attached
        // picture beside one real video stream.
        spec.cover_art = spec.container != "mkv";
        spec.image_attachment = spec.container == "mkv";
        const std::string path = folder_.file(std::string("cover.") + container);
        std::string error;
        ASSERT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
        AVFormatContext* raw = nullptr;
        ASSERT_GE(avformat_open_input(&raw, path.c_str(), nullptr, nullptr), 0);
        InputContextPtr input(raw);
        ASSERT_GE(avformat_find_stream_info(raw, nullptr), 0);
        int pictures = 0, covers = 0;
        for (unsigned i = 0; i < raw->nb_streams; ++i) {
            const AVStream* stream = raw->streams[i];
            if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
                ++covers;
                EXPECT_EQ(stream->codecpar->codec_id, AV_CODEC_ID_PNG);
                EXPECT_GT(stream->attached_pic.size, 0);
            } else {
                ++pictures;
            }
        }
        EXPECT_EQ(pictures, 1);
        EXPECT_EQ(covers, 1);
        // decode_clip must still choose the real video stream and not the attached picture.
        const DecodedClip clip = make_and_decode(folder_, spec);
        ASSERT_TRUE(clip.video);
        expect_frames_in_place(*clip.video, 0, spec.frame_rate, 10);
    }
}

// Key frames as far apart as asked and none between them, in each picture codec of the broadcast containers.
TEST_F(Mediagen, FarKeyFrames) {
    for (const char* container : {"ts", "vob", "mp4"}) {
        SCOPED_TRACE(container);
        mediagen::ClipSpec spec;
        spec.container = container;
        spec.duration_seconds = 5.0;
        spec.width = 160;
        spec.height = 120;
        spec.key_frame_seconds = 2.0;
        const std::vector<DemuxedStream> streams = make_and_demux(folder_, spec);
        const DemuxedStream* video = first_of(streams, AVMEDIA_TYPE_VIDEO);
        ASSERT_TRUE(video);
        // 5 s at 25 fps gives 125 pictures, and a key frame every 2 s means exactly every 50th
        // picture carries the key flag.
        ASSERT_EQ(video->packets.size(), 125u);
        for (size_t i = 0; i < video->packets.size(); ++i)
            EXPECT_EQ((video->packets[i].flags & AV_PKT_FLAG_KEY) != 0, i % 50 == 0) << "picture " << i;
    }
}

// Sound packets of one encoder frame each, stamped a tenth of a second apart over the clip.
TEST_F(Mediagen, SpacedSoundPackets) {
    mediagen::ClipSpec spec;
    spec.container = "3gp";
    spec.duration_seconds = 2.0;
    spec.audio_packet_spacing_seconds = 0.1;
    const std::vector<DemuxedStream> streams = make_and_demux(folder_, spec);
    const DemuxedStream* audio = first_of(streams, AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(audio);
    // 2 s with one packet every 0.1 s gives 20 packets, each one 1024-sample frame, so exactly
    // 20480 samples decode.
    ASSERT_EQ(audio->packets.size(), 20u);
    for (size_t i = 0; i < audio->packets.size(); ++i)
        EXPECT_NEAR(seconds(audio->packets[i].pts, audio->time_base), 0.1 * double(i), 0.001) << "packet " << i;
    const DecodedClip clip = make_and_decode(folder_, spec);
    ASSERT_TRUE(clip.audio);
    EXPECT_EQ(clip.audio->first_channel.size(), 20u * 1024u);
}

// An AVI whose headers announce half of what it holds: the library believes the header, the data goes on.
TEST_F(Mediagen, AviHeaderAnnouncingLessThanItHolds) {
    mediagen::ClipSpec spec;
    spec.container = "avi";
    spec.duration_seconds = 2.0;
    spec.announced_seconds = 1.0;
    const DecodedClip clip = make_and_decode(folder_, spec);
    ASSERT_TRUE(clip.video && clip.audio);
    ASSERT_TRUE(clip.duration_seconds);
    // The stated duration follows the header's 1 s, while all 50 pictures and nearly 2 s of sound
    // still decode.
    EXPECT_NEAR(*clip.duration_seconds, 1.0, 0.05);
    expect_frames_in_place(*clip.video, 0, spec.frame_rate, 50);
    EXPECT_GE(clip.audio->first_channel.size(), size_t(44100 * 1.95));
}

// Draws indexes into YUV420P frames from 64x48 up to 1280x720 and reads them back from the luma
// plane.
TEST(FrameCode, ReadsWhatWasDrawn) {
    for (const auto& [width, height] : {std::pair{64, 48}, std::pair{176, 144}, std::pair{320, 240},
                                        std::pair{352, 288}, std::pair{1280, 720}}) {
        FramePtr frame(av_frame_alloc());
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = width;
        frame->height = height;
        ASSERT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
        for (const int index : {0, 1, 2, 77, 1000, 2730, mediagen::max_frame_index}) {
            mediagen::draw_picture(frame.get(), index);
            EXPECT_EQ(mediagen::read_frame_index(frame->data[0], frame->linesize[0], width, height), index)
                << width << "x" << height;
        }
        // Past the largest index the code starts again from 0.
        mediagen::draw_picture(frame.get(), mediagen::max_frame_index + 3);
        // max_frame_index + 3 reads back as 2, so the code counts modulo max_frame_index + 1.
        EXPECT_EQ(mediagen::read_frame_index(frame->data[0], frame->linesize[0], width, height), 2);

        // The same picture letterboxed and pillarboxed in black, as a converter keeping the shape does.
        mediagen::draw_picture(frame.get(), 1234);
        // Pads top and bottom by a sixth of the height, then left and right by an eighth of the
        // width, with luma 16 (video black). The index must still read through the bars.
        for (const auto& [pad_x, pad_y] : {std::pair{0, height / 6}, std::pair{width / 8, 0}}) {
            const int padded_width = width + 2 * pad_x, padded_height = height + 2 * pad_y;
            std::vector<uint8_t> padded(static_cast<size_t>(padded_width) * padded_height, 16);
            for (int y = 0; y < height; ++y)
                std::copy_n(frame->data[0] + y * frame->linesize[0], width,
                            padded.begin() + (y + pad_y) * padded_width + pad_x);
            // The padded buffer has no row padding, so its stride equals its width.
            EXPECT_EQ(mediagen::read_frame_index(padded.data(), padded_width, padded_width, padded_height),
                      1234)
                << width << "x" << height << " padded by " << pad_x << "," << pad_y;
        }
    }
}

// A flat grey picture, seeded noise, a null buffer and an 8x8 picture must each read as -1, not as
// some index.
TEST_F(Mediagen, UnreadablePicturesGiveMinusOne) {
    std::vector<uint8_t> flat(320 * 240, 128);
    EXPECT_EQ(mediagen::read_frame_index(flat.data(), 320, 320, 240), -1);
    // The fixed seed gives the same noise on every run.
    std::srand(7);
    for (auto& byte : flat)
        byte = static_cast<uint8_t>(std::rand());
    EXPECT_EQ(mediagen::read_frame_index(flat.data(), 320, 320, 240), -1);
    EXPECT_EQ(mediagen::read_frame_index(nullptr, 320, 320, 240), -1);
    EXPECT_EQ(mediagen::read_frame_index(flat.data(), 8, 8, 8), -1);
}

TEST_F(Mediagen, BadRequestsFailWithAReasonAndNoFile) {
    struct Case {
        const char* what;
        mediagen::ClipSpec spec;
        std::string path;
    };
    mediagen::ClipSpec unknown;
    unknown.container = "ogm";
    mediagen::ClipSpec empty;
    // The cases are an unknown container, no stream at all, zero duration, an odd width, a folder
    // that does not exist, and a rate MPEG-1 lacks.
    empty.video = empty.audio = false;
    mediagen::ClipSpec zero;
    zero.duration_seconds = 0;
    mediagen::ClipSpec odd_size;
    odd_size.width = 321;
    mediagen::ClipSpec mpeg1_rate; // MPEG-1 video knows only the film, PAL and NTSC rates
    mpeg1_rate.container = "mpg";
    mpeg1_rate.frame_rate = {15, 1};
    const Case cases[] = {
        {"unknown container", unknown, folder_.file("a.ogm")},
        {"no stream", empty, folder_.file("b.avi")},
        {"no duration", zero, folder_.file("c.avi")},
        {"odd size", odd_size, folder_.file("d.avi")},
        {"missing folder", mediagen::ClipSpec{}, folder_.file("missing/e.avi")},
        {"rate the codec lacks", mpeg1_rate, folder_.file("f.mpg")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(mediagen::make_clip(c.path, c.spec, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(c.path));
        // make_clip may be called without an error pointer, and it must still fail.
        EXPECT_FALSE(mediagen::make_clip(c.path, c.spec)); // no place for the reason is fine too
    }
}

} // namespace

namespace {

// What the first video stream of a clip holds as stored: pixel format, stored size, field coding of its
// first picture, and the display matrix.
struct StoredPictures {
    std::string pixel_format;
    int width = 0, height = 0;
    bool interlaced = false;
    bool has_matrix = false;
    double rotation = 0; // as libavutil reports it (counterclockwise degrees)
};

// Reads the display matrix and then the first decoded picture of the best video stream. Any
// failure returns what was filled so far; an empty pixel_format differs from every case's
// expectation, so a failed read fails the test.
StoredPictures ReadStoredPictures(const std::string& path) {
    StoredPictures stored;
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return stored;
    InputContextPtr input(raw);
    if (avformat_find_stream_info(raw, nullptr) < 0) return stored;
    const int index = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return stored;
    const AVStream* stream = raw->streams[index];
    // The turn comes from the stream's display-matrix side data, read before any decoding.
    if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
        stored.has_matrix = true;
        stored.rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    }
    CodecContextPtr decoder(avcodec_alloc_context3(avcodec_find_decoder(stream->codecpar->codec_id)));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), decoder->codec, nullptr) < 0)
        return stored;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    while (av_read_frame(raw, packet.get()) >= 0) {
        const bool ours = packet->stream_index == index;
        // Send errors are passed over. The first frame the decoder returns after one of this
        // stream's packets is the one recorded.
        if (ours) avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        if (ours && avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            if (const char* name = av_get_pix_fmt_name(AVPixelFormat(frame->format)))
                stored.pixel_format = name;
            stored.width = frame->width;
            stored.height = frame->height;
            // Field coding is taken from that first frame only.
            stored.interlaced = frame->interlaced_frame;
            break;
        }
    }
    return stored;
}

// One stored-picture case: what is asked of the generator and what ReadStoredPictures must find.
// Several cases leave the codec or pixel format as empty strings.
struct StoredCase {
    const char* name;
    const char* container;
    const char* video_codec;
    const char* pixel_format;
    int width, height;
    AVRational rate;
    int rotation;
    bool interlaced;
    StoredPictures expected;
};

void PrintTo(const StoredCase& c, std::ostream* out) {
    *out << c.name;
}

class PicturesAsStored : public testing::TestWithParam<StoredCase> {};

TEST_P(PicturesAsStored, ClipHoldsThePixelFormatTurnAndFieldsAsked) {
    const StoredCase& c = GetParam();
    TempFolder folder;
    mediagen::ClipSpec spec;
    spec.container = c.container;
    spec.video_codec = c.video_codec;
    spec.pixel_format = c.pixel_format;
    spec.width = c.width;
    spec.height = c.height;
    spec.frame_rate = c.rate;
    spec.rotation_degrees = c.rotation;
    spec.interlaced = c.interlaced;
    spec.duration_seconds = 0.4;
    spec.audio = false;
    const std::string path = folder.file(std::string("clip.") + c.container);
    std::string error;
    ASSERT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
    const StoredPictures stored = ReadStoredPictures(path);
    EXPECT_EQ(stored.pixel_format, c.expected.pixel_format);
    EXPECT_EQ(stored.width, c.expected.width);
    EXPECT_EQ(stored.height, c.expected.height);
    EXPECT_EQ(stored.interlaced, c.expected.interlaced);
    EXPECT_EQ(stored.has_matrix, c.expected.has_matrix);
    EXPECT_NEAR(stored.rotation, c.expected.rotation, 0.01);
}

// The turned case asks for 320x240 with a 90 degree turn and expects 240x320 stored pictures with
// a -90 rotation. dv_ntsc expects field-coded frames even though interlacing is not asked.
INSTANTIATE_TEST_SUITE_P(
    Quirks, PicturesAsStored,
    testing::Values(
        StoredCase{"ten_bit",
                   "mp4",
                   "",
                   "yuv420p10le",
                   320,
                   240,
                   {25, 1},
                   0,
                   false,
                   {"yuv420p10le", 320, 240, false, false, 0}},
        StoredCase{"four_four_four",
                   "mp4",
                   "",
                   "yuv444p",
                   320,
                   240,
                   {25, 1},
                   0,
                   false,
                   {"yuv444p", 320, 240, false, false, 0}},
        StoredCase{"mjpeg_full_range",
                   "avi",
                   "mjpeg",
                   "yuvj422p",
                   320,
                   240,
                   {25, 1},
                   0,
                   false,
                   {"yuvj422p", 320, 240, false, false, 0}},
        StoredCase{"dv_ntsc",
                   "avi",
                   "dvvideo",
                   "yuv411p",
                   720,
                   480,
                   {30000, 1001},
                   0,
                   false,
                   {"yuv411p", 720, 480, true, false, 0}},
        // Shown 320x240, stored sideways; libavutil names the clockwise turn -90.
        StoredCase{
            "turned", "mp4", "", "", 320, 240, {25, 1}, 90, false, {"yuv420p", 240, 320, false, true, -90}},
        StoredCase{"interlaced_mpeg2",
                   "ts",
                   "",
                   "",
                   320,
                   240,
                   {25, 1},
                   0,
                   true,
                   {"yuv420p", 320, 240, true, false, 0}}),
    [](const testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

TEST(PicturesAsStored, RefusesWhatTheContainerOrCodecCannotHold) {
    TempFolder folder;
    // Each change is applied to a 0.2 s video-only spec in the default container. A refusal needs
    // both a false return and a non-empty error.
    const auto refused = [&](void (*change)(mediagen::ClipSpec&)) {
        mediagen::ClipSpec spec;
        spec.audio = false;
        spec.duration_seconds = 0.2;
        change(spec);
        std::string error;
        return !mediagen::make_clip(folder.file("refused.clip"), spec, &error) && !error.empty();
    };
    EXPECT_TRUE(refused([](mediagen::ClipSpec& s) { s.rotation_degrees = 90; })); // avi: no matrix
    // A 45 degree turn is refused even in mp4, which takes 90 in the turned case.
    EXPECT_TRUE(refused([](mediagen::ClipSpec& s) { s.container = "mp4", s.rotation_degrees = 45; }));
    EXPECT_TRUE(refused([](mediagen::ClipSpec& s) { s.interlaced = true; }));        // MPEG-4 part 2
    EXPECT_TRUE(refused([](mediagen::ClipSpec& s) { s.pixel_format = "yuv422p"; })); // mpeg4 takes 4:2:0
    // mjpeg video is refused in mp4, although avi takes it in mjpeg_full_range.
    EXPECT_TRUE(refused([](mediagen::ClipSpec& s) { s.container = "mp4", s.video_codec = "mjpeg"; }));
}

} // namespace
