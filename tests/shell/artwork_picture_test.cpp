// The artwork by resource number: every picture the window's buttons and range slider name is there at its
// size, stays crisp at twice the scale, and the transparent colour and the disabled look work on it.
#include "shell/artwork_picture.h"

#include <gtest/gtest.h>

namespace {

struct PictureCase {
    int id;
    QSize size;
};

TEST(ArtworkPicture, EveryPictureOfTheButtonsAndTheSliderIsThereAtItsSize) {
    const std::vector<PictureCase> cases = {
        // Add, Remove selected, Remove all: hover and normal icons.
        {138, {32, 32}},
        {137, {32, 32}},
        {136, {32, 32}},
        {135, {32, 32}},
        {140, {32, 32}},
        {139, {32, 32}},
        // Start and Stop.
        {148, {64, 64}},
        {147, {64, 64}},
        {145, {64, 64}},
        {146, {64, 64}},
        // Preview play and pause, Help.
        {203, {20, 20}},
        {202, {20, 20}},
        {192, {20, 20}},
        {210, {20, 20}},
        {199, {22, 22}},
        // Range slider: track, left and right thumb, bar.
        {212, {8, 14}},
        {213, {7, 20}},
        {214, {7, 20}},
        {215, {3, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const ArtworkPicture picture = ArtworkPicture::FromResource(c.id);
        ASSERT_FALSE(picture.IsNull());
        EXPECT_EQ(picture.Size(), c.size);
        const QImage image = picture.Render(c.size, 1);
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(picture.Render(c.size, 2).size(), c.size * 2);
    }
    EXPECT_TRUE(ArtworkPicture::FromResource(0).IsNull());
    EXPECT_TRUE(ArtworkPicture::FromResource(9999).IsNull());
    EXPECT_TRUE(ArtworkPicture().Render({4, 4}, 1).isNull());
}

TEST(ArtworkPicture, SliderPartsHaveSharpEdgesAtOneAndTwiceTheScale) {
    // Track and bar fill their whole picture, edges on whole pixels: no half-covered row at either scale.
    for (int id : {212, 215}) {
        const ArtworkPicture picture = ArtworkPicture::FromResource(id);
        for (qreal dpr : {1.0, 2.0}) {
            const QImage image = picture.Render(picture.Size(), dpr);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    ASSERT_EQ(qAlpha(image.pixel(x, y)), 255)
                        << id << " at " << dpr << "x: " << x << "," << y;
        }
    }
    // A thumb's straight inner side is a clean column at both scales.
    const ArtworkPicture thumb = ArtworkPicture::FromResource(213);
    const QImage one = thumb.Render(thumb.Size(), 1);
    const QImage two = thumb.Render(thumb.Size(), 2);
    for (int y = 3; y < 17; ++y) {
        EXPECT_EQ(qAlpha(one.pixel(6, y)), 255);
        EXPECT_EQ(two.pixel(12, 2 * y), one.pixel(6, y));
        EXPECT_EQ(two.pixel(13, 2 * y + 1), one.pixel(6, y));
    }
}

TEST(ArtworkPicture, TransparentColourClearsExactlyItsPixelsBeforeScaling) {
    QImage bitmap(4, 4, QImage::Format_RGB32);
    bitmap.fill(QColor(0, 0, 255));
    bitmap.setPixelColor(0, 0, QColor(0, 255, 0));
    bitmap.setPixelColor(1, 0, QColor(0, 254, 0)); // near the key, but not it
    const ArtworkPicture picture = ArtworkPicture::FromImage(bitmap);
    ASSERT_EQ(picture.Size(), QSize(4, 4));

    const QImage one = picture.Render({4, 4}, 1, QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(one.pixel(0, 0)), 0);
    EXPECT_EQ(one.pixelColor(1, 0), QColor(0, 254, 0));
    EXPECT_EQ(one.pixelColor(2, 2), QColor(0, 0, 255));

    // Scaled up, the key colour does not bleed into its neighbours.
    bitmap.setPixelColor(1, 0, QColor(0, 0, 255));
    const QImage big = ArtworkPicture::FromImage(bitmap).Render({16, 16}, 1, QColor(0, 255, 0));
    for (int y = 0; y < big.height(); ++y)
        for (int x = 0; x < big.width(); ++x)
            EXPECT_EQ(big.pixelColor(x, y).green(), 0) << x << "," << y;
}

TEST(ArtworkPicture, GreyLookKeepsShapeAndMakesEveryColourAGrey) {
    const ArtworkPicture picture = ArtworkPicture::FromResource(147);
    const QImage plain = picture.Render(picture.Size(), 1);
    const QImage grey = picture.Render(picture.Size(), 1, QColor(), true);
    ASSERT_EQ(plain.size(), grey.size());
    bool lighter_somewhere = false;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb p = plain.pixel(x, y);
            const QRgb g = grey.pixel(x, y);
            ASSERT_EQ(qAlpha(g), qAlpha(p)) << x << "," << y;
            if (qAlpha(g) == 255) {
                ASSERT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g)) << x << "," << y;
                lighter_somewhere |= qGray(g) > qGray(p);
            }
        }
    EXPECT_TRUE(lighter_somewhere);
}

} // namespace
