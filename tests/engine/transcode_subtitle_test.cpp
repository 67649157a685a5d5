// Subtitles: a text subtitle input re-encoded into an MP4 text track keeps its times and durations, and a cue
// shown past the picture ends with it.
#include "tests/engine/transcode_support.h"
#include "tools/mediagen/track_clip.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

using namespace transcode_test;

struct Sample {
    double start, duration;
};

// The non-empty samples of the first subtitle stream of `path` (MP4 fills gaps with empty samples); their
// bytes go to `texts` when given.
std::vector<Sample> subtitle_samples(const std::string& path, std::string& codec,
                                     std::vector<std::string>* texts = nullptr) {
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
            if (packet->stream_index == index && packet->size > 2) {
                samples.push_back(
                    {packet->pts * av_q2d(stream->time_base), packet->duration * av_q2d(stream->time_base)});
                if (texts)
                    texts->emplace_back(reinterpret_cast<const char*>(packet->data), size_t(packet->size));
            }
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

// A side-car file is kept whatever it holds: text in an old Windows code page is read in it (and the log
// says which), and a cue longer than a text sample holds is cut to fit (and the log says so), never lost.
TEST(Subtitles, ALegacyCodePageAndAnOverlongCueAreKeptAndSaid) {
    TempFolder folder;
    const std::string video = folder.source(small_clip(3.0));
    struct Case {
        const char* name;
        std::string text;
        const char* kept; // in the sample, as UTF-8
        const char* said;
    } cases[] = {
        {"Western", "Caf\xe9 d\xe9j\xe0 vu", "Caf\xc3\xa9 d\xc3\xa9j\xc3\xa0 vu", "read as Windows-1252"},
        {"Cyrillic", "\xcf\xf0\xe8\xe2\xe5\xf2 \xec\xe8\xf0",
         "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "read as Windows-1251"},
        {"UTF-8", "Caf\xc3\xa9", "Caf\xc3\xa9", nullptr},
        {"overlong", std::string(70000, 'w'), "wwwwwwww", "longer than a subtitle track holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string subtitles = folder.path("side.srt");
        std::ofstream(subtitles, std::ios::binary | std::ios::trunc) << "1\n00:00:00,500 --> 00:00:01,500\n"
                                                                     << c.text << "\n\n";
        const std::string output = folder.path("out.mp4");
        std::string printed;
        ASSERT_EQ(run_engine({"-y", "-i", video, "-subtitle_input", subtitles, "-vcodec", "libx264",
                              "-acodec", "libfaac", "-scodec", "mov_text", "-f", "mp4", output},
                             &printed),
                  0)
            << printed;
        std::string codec;
        std::vector<std::string> texts;
        ASSERT_EQ(subtitle_samples(output, codec, &texts).size(), 1u) << printed;
        EXPECT_NE(texts[0].find(c.kept), std::string::npos) << texts[0].substr(0, 80);
        if (c.said)
            EXPECT_NE(printed.find(c.said), std::string::npos) << printed;
        else
            EXPECT_EQ(printed.find("is not UTF-8"), std::string::npos) << printed;
    }
}

// The length the file states, seconds.
double stated_seconds(const std::string& path) {
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(context, nullptr);
    const double seconds = context->duration > 0 ? double(context->duration) / AV_TIME_BASE : -1;
    avformat_close_input(&context);
    return seconds;
}

struct LateCueCase {
    const char* name;
    // Writes a 4 s film whose subtitles (in it or beside it) show `cues`; gives the engine's input options.
    std::function<std::vector<std::string>(const TempFolder&, const std::vector<mediagen::SubtitleCue>&)>
        make;
};

void PrintTo(const LateCueCase& c, std::ostream* out) {
    *out << c.name;
}

class LateCue : public ::testing::TestWithParam<LateCueCase> {};

// A cue that runs to 6.58 s in a 4 s film would make the kept track, and so the file, last 6.58 s.
TEST_P(LateCue, EndsWithThePicture) {
    TempFolder folder;
    const std::vector<std::string> inputs = GetParam().make(folder, {{1.0, 2.0, "One"}, {3.0, 6.58, "Two"}});
    ASSERT_FALSE(inputs.empty());
    const std::string output = folder.path("out.mp4");
    ASSERT_EQ(run_engine(joined({{"-y"},
                                 inputs,
                                 {"-vcodec", "libx264", "-acodec", "libfaac", "-scodec", "mov_text", "-f",
                                  "mp4", output}})),
              0);

    std::string codec;
    const std::vector<Sample> samples = subtitle_samples(output, codec);
    EXPECT_EQ(codec, "mov_text");
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[1].start, 3.0, 0.02);
    const FileReport out = inspect(output);
    ASSERT_NO_FATAL_FAILURE(expect_clean_with_video_and_audio(out));
    // The picture and sound end where the film's do (the sound's last frame may pad it a little).
    const double content_end = std::max(out.video()->end, out.audio()->end);
    EXPECT_NEAR(out.video()->end, 4.0, 0.041);
    EXPECT_NEAR(content_end, 4.0, 0.06);
    EXPECT_NEAR(samples[1].start + samples[1].duration, content_end, 0.002);
    EXPECT_NEAR(stated_seconds(output), content_end, 0.002);
}

INSTANTIATE_TEST_SUITE_P(
    Tracks, LateCue,
    ::testing::Values(
        LateCueCase{"in_the_film",
                    [](const TempFolder& folder, const std::vector<mediagen::SubtitleCue>& cues) {
                        mediagen::TrackClipSpec spec;
                        spec.width = 160;
                        spec.height = 120;
                        spec.sounds = {{"eng", 440, true}};
                        spec.subtitles = {{"eng", "subrip", false, false, cues}};
                        const std::string film = folder.path("film.mkv");
                        std::string error;
                        EXPECT_TRUE(mediagen::make_track_clip(film, spec, &error)) << error;
                        return std::vector<std::string>{"-i",   film,  "-map", "0:0",
                                                        "-map", "0:1", "-map", "0:2"};
                    }},
        LateCueCase{"beside_the_film",
                    [](const TempFolder& folder, const std::vector<mediagen::SubtitleCue>& cues) {
                        const std::string video = folder.source(small_clip(4.0));
                        const std::string subtitles = folder.path("source.srt");
                        std::ofstream(subtitles) << mediagen::srt_text(cues);
                        return std::vector<std::string>{"-i", video, "-i", subtitles};
                    }}),
    [](const ::testing::TestParamInfo<LateCueCase>& info) { return info.param.name; });

} // namespace
