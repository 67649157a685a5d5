// Subtitles: a text subtitle input re-encoded into an MP4 text track keeps its times and durations.
#include "tests/engine/transcode_support.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <fstream>

namespace {

using namespace transcode_test;

struct Sample {
    double start, duration;
};

// The non-empty samples of the first subtitle stream of `path` (MP4 fills gaps with empty samples).
std::vector<Sample> subtitle_samples(const std::string& path, std::string& codec) {
    std::vector<Sample> samples;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return samples;
    avformat_find_stream_info(context, nullptr);
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = context->streams[index];
        codec = avcodec_get_name(stream->codecpar->codec_id);
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == index && packet->size > 2)
                samples.push_back(
                    {packet->pts * av_q2d(stream->time_base), packet->duration * av_q2d(stream->time_base)});
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&context);
    return samples;
}

TEST(Subtitles, TextSubtitlesBecomeAnMp4TextTrackWithTheirTimes) {
    TempFolder folder;
    const std::string video = folder.source(small_clip(3.0));
    const std::string subtitles = folder.path("source.srt");
    std::ofstream(subtitles)
        << "1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:02,800\nWorld\n";
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine({"-y", "-i", video, "-i", subtitles, "-vcodec", "libx264", "-acodec", "libfaac",
                          "-scodec", "mov_text", "-f", "mp4", output}),
              0);

    std::string codec;
    const std::vector<Sample> samples = subtitle_samples(output, codec);
    EXPECT_EQ(codec, "mov_text");
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].start, 0.5, 0.001);
    EXPECT_NEAR(samples[0].duration, 1.0, 0.001);
    EXPECT_NEAR(samples[1].start, 2.0, 0.001);
    EXPECT_NEAR(samples[1].duration, 0.8, 0.001);
    const FileReport out = inspect(output);
    ASSERT_TRUE(out.video() && out.audio());
    EXPECT_NEAR(out.video()->end, 3.0, 0.041);
}

} // namespace
