// The preview shows the picture the file will have: turned upright by the display matrix, deinterlaced, tone
// mapped from HDR, and scaled for the screen in its own shape.
#include "preview/picture_scaler.h"
#include "preview/preview_source.h"

#include "preview_clips.h"
#include "tools/mediagen/colour_chart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Luma of a picture's rows, averaged: how much each row differs from the mean of its neighbours.
double CombOf(const QImage& picture) {
    const QImage luma = picture.convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 1; y + 1 < luma.height(); ++y)
        for (int x = 0; x < luma.width(); ++x)
            sum += std::abs(2 * luma.constScanLine(y)[x] - luma.constScanLine(y - 1)[x] -
                            luma.constScanLine(y + 1)[x]) /
                   2.0;
    return sum / (double(luma.width()) * (luma.height() - 2));
}

// How far the bars of the colour chart shown in `picture` are from the chart's own colours: the largest
// difference of a component over the middles of the bars.
int ChartErrorOf(const QImage& picture) {
    const int bars = int(mediagen::chart_bars.size());
    int error = 0;
    for (int bar = 0; bar < bars; ++bar) {
        const QRgb shown = picture.pixel(int((bar + 0.5) * picture.width() / bars), picture.height() / 2);
        const auto& drawn = mediagen::chart_bars[size_t(bar)];
        error = std::max({error, std::abs(qRed(shown) - drawn[0]), std::abs(qGreen(shown) - drawn[1]),
                          std::abs(qBlue(shown) - drawn[2])});
    }
    return error;
}

// A phone's HDR clip shows the colours the converted file will have, not the washed-out picture its PQ or
// HLG signal gives when read as standard light.
TEST(PreviewPicture, HdrClipIsShownToneMapped) {
    PreviewClips clips;
    for (const char* chart : {"sdr", "pq", "hlg"}) {
        SCOPED_TRACE(chart);
        mediagen::ClipSpec spec;
        spec.container = "mkv";
        spec.width = 640;
        spec.height = 360;
        spec.duration_seconds = 0.4;
        spec.audio = false;
        spec.colour_chart = chart;
        const QString path = clips.Make(std::string(chart) + ".mkv", spec);
        PreviewSource source;
        std::string error;
        ASSERT_TRUE(source.Open(path.toStdString(), &error)) << error;
        const AVFrame* picture = source.PictureAt(0.2);
        ASSERT_NE(picture, nullptr);
        PictureScaler scaler;
        const QImage shown = scaler.Scale(picture, QSize(640, 360));
        ASSERT_EQ(shown.size(), QSize(640, 360));
        EXPECT_LE(ChartErrorOf(shown), 25);
    }
}

TEST(PreviewPicture, PhoneClipIsShownUprightInItsShape) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.container = "mp4";
    spec.width = 240; // as shown: portrait
    spec.height = 320;
    spec.rotation_degrees = 270;
    spec.duration_seconds = 1.0;
    spec.audio = false;
    const QString path = clips.Make("phone.mp4", spec);

    PreviewSource source;
    std::string error;
    ASSERT_TRUE(source.Open(path.toStdString(), &error)) << error;
    const AVFrame* picture = source.PictureAt(0.4);
    ASSERT_NE(picture, nullptr);
    PictureScaler scaler;
    const QImage shown = scaler.Scale(picture, QSize(400, 400));
    EXPECT_EQ(shown.size(), QSize(300, 400));
    EXPECT_EQ(FrameIndexOf(shown), 10);
}

TEST(PreviewPicture, InterlacedClipIsShownDeinterlaced) {
    PreviewClips clips;
    mediagen::ClipSpec spec;
    spec.container = "ts";
    spec.duration_seconds = 1.0;
    spec.audio = false;
    spec.video_bitrate_kbps = 4000;
    spec.interlaced = true;
    const QString interlaced = clips.Make("interlaced.ts", spec);
    spec.interlaced = false;
    const QString progressive = clips.Make("progressive.ts", spec);

    const auto shown_at = [](const QString& path, double seconds) {
        PreviewSource source;
        std::string error;
        EXPECT_TRUE(source.Open(path.toStdString(), &error)) << error;
        const AVFrame* picture = source.PictureAt(seconds);
        PictureScaler scaler;
        return picture ? scaler.Scale(picture, QSize(320, 240)) : QImage();
    };
    const QImage from_interlaced = shown_at(interlaced, 0.4);
    const QImage from_progressive = shown_at(progressive, 0.4);
    ASSERT_FALSE(from_interlaced.isNull());
    ASSERT_FALSE(from_progressive.isNull());
    EXPECT_EQ(FrameIndexOf(from_interlaced), 10);
    EXPECT_LT(CombOf(from_interlaced), CombOf(from_progressive) * 1.3 + 0.5);
}

} // namespace
