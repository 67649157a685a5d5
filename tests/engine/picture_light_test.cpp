// HDR phone video through the engine: the probe tells what light a source is coded for, and every output
// comes out in standard light with its colours described, judged by decoding the output and reading its
// colours back against the same chart made in standard light.
#include "engine/engine.h"
#include "engine/ffmpeg_ptr.h"
#include "engine/picture/picture_light.h"
#include "tools/mediagen/colour_chart.h"
#include "transcode_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using transcode_test::TempFolder;

namespace {

mediagen::ClipSpec chart_spec(const char* light) {
    mediagen::ClipSpec spec;
    spec.container = "mkv";
    spec.width = 1280;
    spec.height = 720;
    spec.duration_seconds = 0.4;
    spec.audio = false;
    spec.colour_chart = light;
    return spec;
}

// The vector the host builds for a shipped phone profile ("Phone - H.264 480p"), with its box.
std::vector<std::string> phone_vector(const std::string& source, const std::string& output,
                                      const char* box = "854x480") {
    return {"-y",          "-i",    source,     "-level",   "31",      "-coder",  "1",
            "-bufsize",    "8000k", "-maxrate", "4000k",    "-vcodec", "libx264", "-profile",
            "main",        "-bf",   "3",        "-maxsize", box,       "-rmax",   "30.000000",
            "-crf",        "23",    "-acodec",  "libfaac",  "-ac",     "2",       "-ab",
            "160.000000k", "-ar",   "48000",    "-f",       "mp4",     output};
}

// What a decoded output picture shows, in R'G'B' read with the matrix and range its stream states.
struct ReadPicture {
    int height = 0;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
    std::array<std::array<double, 3>, mediagen::chart_bars.size()>
        bars{};            // mean R', G', B' of each bar's middle
    double saturation = 0; // mean HSV saturation over the pixels that are not black
    double brightness = 0; // mean of (R' + G' + B') / 3 over every pixel
};

// Decodes the middle picture of `path`'s video and reads it independently of the engine.
std::optional<ReadPicture> read_output(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return {};
    InputContextPtr input(raw);
    if (avformat_find_stream_info(input.get(), nullptr) < 0) return {};
    const int video = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) return {};
    const AVCodecParameters* par = input->streams[video]->codecpar;
    ReadPicture read;
    read.primaries = par->color_primaries;
    read.transfer = par->color_trc;
    read.matrix = par->color_space;
    read.range = par->color_range;
    const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
    CodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context || avcodec_parameters_to_context(context.get(), par) < 0 ||
        avcodec_open2(context.get(), decoder, nullptr) < 0)
        return {};
    PacketPtr packet(av_packet_alloc());
    FramePtr picture(av_frame_alloc()), kept(av_frame_alloc());
    int decoded = 0;
    const auto take = [&] {
        while (avcodec_receive_frame(context.get(), picture.get()) >= 0)
            if (++decoded == 5) av_frame_move_ref(kept.get(), picture.get());
    };
    while (av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == video && avcodec_send_packet(context.get(), packet.get()) >= 0) take();
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(context.get(), nullptr);
    take();
    if (!kept->data[0]) return {};

    const int width = kept->width, height = kept->height;
    read.height = height;
    SwsContext* sws = sws_getContext(width, height, AVPixelFormat(kept->format), width, height,
                                     AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!sws) return {};
    const int stated = read.matrix == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_ITU601;
    sws_setColorspaceDetails(sws, sws_getCoefficients(stated), read.range == AVCOL_RANGE_JPEG,
                             sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16, 1 << 16);
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    uint8_t* planes[1] = {rgb.data()};
    const int linesizes[1] = {width * 3};
    sws_scale(sws, kept->data, kept->linesize, 0, height, planes, linesizes);
    sws_freeContext(sws);

    const size_t bar_count = mediagen::chart_bars.size();
    double saturation = 0, brightness = 0;
    int coloured = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            const int high = std::max({p[0], p[1], p[2]}), low = std::min({p[0], p[1], p[2]});
            brightness += (p[0] + p[1] + p[2]) / 3.0;
            if (high >= 24) {
                saturation += double(high - low) / high;
                ++coloured;
            }
        }
    read.brightness = brightness / (double(width) * height);
    read.saturation = coloured ? saturation / coloured : 0;
    for (size_t bar = 0; bar < bar_count; ++bar) {
        // The middle half of the bar, away from the edges the scaler and the chroma blur.
        const int from = int((bar + 0.25) * width / bar_count), to = int((bar + 0.75) * width / bar_count);
        std::array<double, 3> sum{};
        int count = 0;
        for (int y = height / 4; y < height * 3 / 4; ++y)
            for (int x = from; x < to; ++x, ++count)
                for (int c = 0; c < 3; ++c)
                    sum[c] += rgb[(size_t(y) * width + x) * 3 + c];
        for (int c = 0; c < 3; ++c)
            read.bars[bar][c] = sum[c] / std::max(count, 1);
    }
    return read;
}

// Every output says how its colours are meant: BT.709 light, the matrix for its size, the video range.
void expect_described(const ReadPicture& read) {
    EXPECT_EQ(read.primaries, AVCOL_PRI_BT709);
    EXPECT_EQ(read.transfer, AVCOL_TRC_BT709);
    EXPECT_EQ(read.matrix, read.height < 720 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709);
    EXPECT_EQ(read.range, AVCOL_RANGE_MPEG);
}

TEST(PictureLight, ProbeTellsTheLightOfPhoneVideo) {
    struct Case {
        const char* chart;
        bool brightness_in_pictures;
        int dolby_vision_profile, dolby_vision_base;
        int transfer, primaries, bit_depth, content_peak_nits;
        const char* text;
    };
    const Case cases[] = {
        {"sdr", false, -1, 0, AVCOL_TRC_BT709, AVCOL_PRI_BT709, 8, 0, ""},
        {"pq", false, -1, 0, AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, 10, 1000, "HDR (PQ, 1000 nits)"},
        // As phones write it: the brightness only in the pictures, found in the first one.
        {"pq", true, -1, 0, AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, 10, 1000, "HDR (PQ, 1000 nits)"},
        {"hlg", false, -1, 0, AVCOL_TRC_ARIB_STD_B67, AVCOL_PRI_BT2020, 10, 0, "HDR (HLG)"},
        {"hlg", false, 8, 4, AVCOL_TRC_ARIB_STD_B67, AVCOL_PRI_BT2020, 10, 0, "Dolby Vision 8.4 (HLG base)"},
        {"pq", false, 8, 1, AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, 10, 1000, "Dolby Vision 8.1 (HDR10 base)"},
        {"pq", false, 5, 0, AVCOL_TRC_SMPTE2084, AVCOL_PRI_BT2020, 10, 1000, "Dolby Vision 5 (no standard base)"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        const std::string name = std::string(c.chart) + "-" + std::to_string(c.dolby_vision_profile) +
                                 (c.brightness_in_pictures ? "-sei" : "") + ".mkv";
        SCOPED_TRACE(name);
        mediagen::ClipSpec spec = chart_spec(c.chart);
        spec.width = 320;
        spec.height = 240;
        spec.brightness_in_pictures = c.brightness_in_pictures;
        spec.dolby_vision_profile = c.dolby_vision_profile;
        spec.dolby_vision_base = c.dolby_vision_base;
        const std::string source = folder.clip(name, spec);
        MediaInfo info;
        ASSERT_EQ(probe_media_file(source, info), 1);
        EXPECT_EQ(info.color_transfer, c.transfer);
        EXPECT_EQ(info.color_primaries, c.primaries);
        EXPECT_EQ(info.bit_depth, c.bit_depth);
        EXPECT_EQ(info.color_range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(info.content_peak_nits, c.content_peak_nits);
        EXPECT_EQ(info.mastering_peak_nits, c.content_peak_nits);
        EXPECT_EQ(info.dolby_vision_profile, c.dolby_vision_profile);
        EXPECT_EQ(info.dolby_vision_base, c.dolby_vision_base);
        EXPECT_EQ(info.light_text, c.text);
    }
}

// Dolby Vision whose base layer no standard decoder reads right is converted as the PQ picture it comes
// closest to, and the run says so.
TEST(PictureLight, DolbyVisionWithoutStandardBaseFinishesWithAWarning) {
    TempFolder folder;
    mediagen::ClipSpec spec = chart_spec("pq");
    spec.width = 320;
    spec.height = 240;
    spec.dolby_vision_profile = 5;
    const std::string source = folder.clip("profile5.mkv", spec);
    const std::string output = folder.path("profile5.mp4");
    std::string printed;
    ASSERT_EQ(transcode_test::run_engine(phone_vector(source, output), &printed), 0) << printed;
    EXPECT_NE(last_run_warning().find("Dolby Vision"), std::string::npos) << last_run_warning();
    const std::optional<ReadPicture> read = read_output(output);
    ASSERT_TRUE(read);
    expect_described(*read);
}

// The chart made in HDR by a phone comes out of the phone profile as the same chart made in standard light
// does: as colourful and as bright, and described as BT.709 standard light.
TEST(PictureLight, HdrPhoneVideoIsToneMappedForThePhoneProfile) {
    TempFolder folder;
    const auto convert = [&folder](const char* chart) -> std::optional<ReadPicture> {
        const std::string source = folder.clip(std::string(chart) + ".mkv", chart_spec(chart));
        const std::string output = folder.path(std::string(chart) + ".mp4");
        std::string printed;
        EXPECT_EQ(transcode_test::run_engine(phone_vector(source, output), &printed), 0) << printed;
        return read_output(output);
    };
    const std::optional<ReadPicture> standard = convert("sdr");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->height, 480);
    expect_described(*standard);
    for (const char* chart : {"pq", "hlg"}) {
        SCOPED_TRACE(chart);
        const std::optional<ReadPicture> tone_mapped = convert(chart);
        ASSERT_TRUE(tone_mapped);
        expect_described(*tone_mapped);
        std::printf("%s: saturation %.3f (standard %.3f), brightness %.1f (standard %.1f)\n", chart,
                    tone_mapped->saturation, standard->saturation, tone_mapped->brightness,
                    standard->brightness);
        EXPECT_NEAR(tone_mapped->saturation, standard->saturation, 0.15 * standard->saturation);
        EXPECT_NEAR(tone_mapped->brightness, standard->brightness, 0.25 * standard->brightness);
    }
}

// A standard source keeps its colours at every output size, the matrix changed where the size asks for
// another: each bar reads back as the chart drew it.
TEST(PictureLight, StandardVideoKeepsItsColoursInEitherMatrix) {
    TempFolder folder;
    const std::string source = folder.clip("sdr.mkv", chart_spec("sdr"));
    for (const char* box : {"854x480", "1280x720"}) {
        SCOPED_TRACE(box);
        const std::string output = folder.path(std::string("out-") + box + ".mp4");
        std::string printed;
        ASSERT_EQ(transcode_test::run_engine(phone_vector(source, output, box), &printed), 0) << printed;
        const std::optional<ReadPicture> read = read_output(output);
        ASSERT_TRUE(read);
        expect_described(*read);
        for (size_t bar = 0; bar < mediagen::chart_bars.size(); ++bar)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(read->bars[bar][c], mediagen::chart_bars[bar][c], 8.0)
                    << "bar " << bar << " component " << c;
    }
}

} // namespace
