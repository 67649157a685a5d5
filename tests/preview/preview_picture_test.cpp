// The preview shows the picture the file will have: turned upright by the display matrix, deinterlaced, and
// scaled for the screen in its own shape.
#include "preview/picture_scaler.h"
#include "preview/preview_source.h"

#include "preview_clips.h"

#include <gtest/gtest.h>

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
