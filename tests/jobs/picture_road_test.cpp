// The picture through the product's own road: quillon-batch with a shipped device profile on sources as
// phones and cameras write them, read back with the tests' own decoder and with an independent reader.
#include "independent_reading.h"
#include "temp_folder.h"
#include "tests/tools/decoded_clip.h"
#include "tools/mediagen/mediagen.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>

namespace {

std::string BatchProgram() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "quillon-batch").string();
}

// The pixel format and profile of the file's first video stream, as the container states them.
std::pair<std::string, int> StoredFormat(const std::string& path) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return {"", -1};
    std::pair<std::string, int> result{"", -1};
    if (avformat_find_stream_info(raw, nullptr) >= 0)
        for (unsigned i = 0; i < raw->nb_streams; ++i)
            if (raw->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
                const AVCodecParameters* par = raw->streams[i]->codecpar;
                const char* name = av_get_pix_fmt_name(AVPixelFormat(par->format));
                result = {name ? name : "", par->profile};
                break;
            }
    avformat_close_input(&raw);
    return result;
}

// A portrait phone clip (shown 240x320, stored sideways with a display matrix) in 10-bit H.264, through
// profile 1 ("Zune HD - H.264 480x272", "Keep shape"): 8-bit 4:2:0 Constrained Baseline, upright, the
// picture's own shape in the middle of the 480x272 frame.
TEST(PictureRoad, PhoneClipThroughTheBatchCommandPlaysUprightInItsShape) {
    TempFolder home, sources, out;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.width = 240;
    spec.height = 320;
    spec.rotation_degrees = 90;
    spec.pixel_format = "yuv420p10le";
    spec.duration_seconds = 1.0;
    const std::string source = sources / "phone.mp4";
    std::string error;
    ASSERT_TRUE(mediagen::make_clip(source, spec, &error)) << error;

    QProcess batch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.Path()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / ".config"));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home / ".cache"));
    batch.setProcessEnvironment(environment);
    batch.start(
        QString::fromStdString(BatchProgram()),
        {"--profile", "1", "--output", QString::fromStdString(out.Path()), QString::fromStdString(source)});
    ASSERT_TRUE(batch.waitForFinished(300000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

    std::string output;
    for (const auto& entry : std::filesystem::directory_iterator(out.Path()))
        output = entry.path().string();
    ASSERT_FALSE(output.empty());
    const auto [pixel_format, profile] = StoredFormat(output);
    EXPECT_EQ(pixel_format, "yuv420p");
    EXPECT_EQ(profile, 578); // Constrained Baseline

    const std::optional<DecodedClip> clip = decode_clip(output, &error);
    ASSERT_TRUE(clip && clip->video) << error;
    EXPECT_EQ(clip->video->width, 480);
    EXPECT_EQ(clip->video->height, 272);
    // The code strip reads back only from an upright, unmirrored picture.
    ASSERT_FALSE(clip->video->indexes.empty());
    EXPECT_EQ(clip->video->indexes.front(), 0);
    EXPECT_EQ(clip->video->indexes.back(), 24); // 25 source pictures, some repeated for 29.97 fps

    // No turn is left for the player to apply a second time, and the pixels are square.
    const std::optional<IndependentReading> other = ReadIndependently(output, &error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->width, 480);
    EXPECT_EQ(other->height, 272);
    EXPECT_EQ(other->rotation_degrees, 0);
    EXPECT_NEAR(other->pixel_aspect, 1.0, 1e-3);
    EXPECT_EQ(other->chroma_subsampling, "4:2:0");
    EXPECT_EQ(other->bit_depth, 8);
}

// A phone's HDR clip (10-bit, BT.2020, PQ, with its mastering display) through "Phone - H.264 480p": a
// standard 8-bit picture, and another reader finds it described so in the MP4 box and in the stream alike,
// in BT.601 for its 480 lines, with no HDR left to announce.
TEST(PictureRoad, HdrPhoneClipThroughTheBatchCommandComesOutInStandardLight) {
    TempFolder home, sources, out;
    mediagen::ClipSpec spec;
    spec.container = "mkv";
    spec.width = 1280;
    spec.height = 720;
    spec.duration_seconds = 0.4;
    spec.audio = false;
    spec.colour_chart = "pq";
    const std::string source = sources / "phone.mkv";
    std::string error;
    ASSERT_TRUE(mediagen::make_clip(source, spec, &error)) << error;

    QProcess batch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.Path()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(home / ".config"));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(home / ".cache"));
    batch.setProcessEnvironment(environment);
    batch.start(QString::fromStdString(BatchProgram()),
                {"--profile", "Phone - H.264 480p", "--output", QString::fromStdString(out.Path()),
                 QString::fromStdString(source)});
    ASSERT_TRUE(batch.waitForFinished(300000));
    ASSERT_EQ(batch.exitCode(), 0) << batch.readAllStandardError().toStdString();

    const std::optional<IndependentReading> other = ReadIndependently(out / "phone.mp4", &error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->height, 480);
    EXPECT_EQ(other->bit_depth, 8);
    EXPECT_EQ(other->colour_primaries, "BT.709");
    EXPECT_EQ(other->transfer_characteristics, "BT.709");
    EXPECT_EQ(other->matrix_coefficients, "BT.601");
    EXPECT_EQ(other->colour_range, "Limited");
    EXPECT_EQ(other->colour_source, "Container / Stream");
    EXPECT_EQ(other->hdr_format, "");
}

} // namespace
