// The fading picture: refuses unknown pictures, fades in 52 steps each drawn over the last, ends on the plain
// picture, sizes itself to it, and may be destroyed in the middle of a fade.
#include "shell/artwork_picture.h"
#include "shell/fading_bitmap.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int idle_picture = 191;

// The control as it shows over a black parent.
QImage RenderOverBlack(CFadingBitmap& bitmap) {
    QImage image(bitmap.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    bitmap.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

std::vector<int> AlphasOfAFade() {
    std::vector<int> alphas;
    for (int alpha = 0; alpha <= 255; alpha += 5)
        alphas.push_back(alpha);
    return alphas;
}

struct Shown {
    Shown() : parent(std::make_unique<QWidget>()) {
        parent->resize(400, 300);
        bitmap = new CFadingBitmap(parent.get());
        bitmap->move(7, 9);
        bitmap->resize(20, 20);
        parent->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(parent.get()));
    }
    std::unique_ptr<QWidget> parent;
    CFadingBitmap* bitmap;
};

} // namespace

TEST(FadingBitmap, UnknownPictureStartsNothingAndPaintsNothing) {
    Shown shown;
    for (int id : {0, 9999, 186}) {
        SCOPED_TRACE(id);
        QSignalSpy steps(shown.bitmap, &CFadingBitmap::FadeStepDrawn);
        EXPECT_FALSE(shown.bitmap->FadeIn(id, 1));
        QTest::qWait(30);
        EXPECT_EQ(steps.count(), 0);
        EXPECT_EQ(shown.bitmap->size(), QSize(20, 20));
        EXPECT_FALSE(shown.bitmap->IsFadedIn());
        const QImage image = RenderOverBlack(*shown.bitmap);
        QImage black(image.size(), image.format());
        black.fill(Qt::black);
        EXPECT_EQ(image, black);
    }
}

TEST(FadingBitmap, FadesInFiftyTwoStepsEachDrawnOverTheLastThenShowsThePlainPicture) {
    Shown shown;
    CFadingBitmap& bitmap = *shown.bitmap;
    const ArtworkPicture artwork = ArtworkPicture::FromResource(idle_picture);
    const QSize size = artwork.Size();
    ASSERT_EQ(size, QSize(300, 208));
    const QImage picture = artwork.Render(size, 1.0);
    // A point inside the picture's opaque panel.
    const QPoint probe(150, 150);
    const QColor target = picture.pixelColor(probe);
    ASSERT_EQ(target.alpha(), 255);

    std::vector<int> alphas;
    std::vector<QColor> shown_at_step;
    QObject::connect(&bitmap, &CFadingBitmap::FadeStepDrawn, [&](int alpha) {
        alphas.push_back(alpha);
        shown_at_step.push_back(RenderOverBlack(bitmap).pixelColor(probe));
    });
    QSignalSpy done(&bitmap, &CFadingBitmap::FadedIn);
    // The high bits of the number are not part of it.
    ASSERT_TRUE(bitmap.FadeIn(idle_picture + 0x30000, 2));
    EXPECT_EQ(bitmap.size(), size);
    EXPECT_EQ(bitmap.pos(), QPoint(7, 9));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 10000));

    EXPECT_EQ(alphas, AlphasOfAFade());
    ASSERT_EQ(shown_at_step.size(), 52u);
    // Over black, the shown colour after each step is the picture's times 1 - product(1 - alpha / 255), give
    // or take the 8-bit rounding of 52 compositions. Drawing each step alone would show only alpha / 255 of
    // it.
    double uncovered = 1.0;
    for (size_t step = 0; step < alphas.size(); ++step) {
        SCOPED_TRACE(step);
        uncovered *= 1.0 - alphas[step] / 255.0;
        const double share = 1.0 - uncovered;
        EXPECT_NEAR(shown_at_step[step].red(), target.red() * share, 6.0);
        EXPECT_NEAR(shown_at_step[step].green(), target.green() * share, 6.0);
        EXPECT_NEAR(shown_at_step[step].blue(), target.blue() * share, 6.0);
    }
    // Faster than linear: at alpha 25 (a tenth) already a quarter of the picture shows.
    EXPECT_GT(shown_at_step[5].blue(), target.blue() / 5);

    EXPECT_TRUE(bitmap.IsFadedIn());
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::black);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, picture);
    }
    EXPECT_EQ(RenderOverBlack(bitmap), expected);

    // A later unknown picture changes nothing.
    EXPECT_FALSE(bitmap.FadeIn(4242, 1));
    EXPECT_TRUE(bitmap.IsFadedIn());
    EXPECT_EQ(RenderOverBlack(bitmap), expected);
}

TEST(FadingBitmap, DestroyedInTheMiddleOfAFade) {
    Shown shown;
    QSignalSpy steps(shown.bitmap, &CFadingBitmap::FadeStepDrawn);
    ASSERT_TRUE(shown.bitmap->FadeIn(idle_picture, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.count() >= 5; }, 5000));
    delete shown.bitmap;
    // The timer went with the control: nothing runs on afterwards.
    QTest::qWait(50);
    EXPECT_LT(steps.count(), 52);
}

TEST(FadingBitmap, FadingAgainStartsOver) {
    Shown shown;
    QSignalSpy steps(shown.bitmap, &CFadingBitmap::FadeStepDrawn);
    QSignalSpy done(shown.bitmap, &CFadingBitmap::FadedIn);
    ASSERT_TRUE(shown.bitmap->FadeIn(idle_picture, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return steps.count() >= 10; }, 5000));
    ASSERT_TRUE(shown.bitmap->FadeIn(idle_picture, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.count() == 1; }, 10000));
    QTest::qWait(20);
    EXPECT_EQ(done.count(), 1);
    ASSERT_GE(steps.count(), 52 + 10);
    // The second fade ran all its steps from the start.
    std::vector<int> last;
    for (int i = steps.count() - 52; i < steps.count(); ++i)
        last.push_back(steps[i][0].toInt());
    EXPECT_EQ(last, AlphasOfAFade());
}

TEST(Artwork, PicturesByNumberRenderAtTheirSizeAndDensity) {
    struct Case {
        int number;
        QSize size;
    };
    for (const Case& c : {Case{128, {48, 48}}, Case{185, {778, 598}}, Case{191, {300, 208}}}) {
        SCOPED_TRACE(c.number);
        const ArtworkPicture artwork = ArtworkPicture::FromResource(c.number);
        ASSERT_FALSE(artwork.IsNull());
        EXPECT_EQ(artwork.Size(), c.size);
        for (qreal ratio : {1.0, 2.0}) {
            const QImage image = artwork.Render(c.size, ratio);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), c.size * ratio);
            EXPECT_EQ(image.devicePixelRatio(), ratio);
            // Drawn, not left empty: the centre is opaque.
            EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2).alpha(), 255);
        }
    }
    EXPECT_TRUE(ArtworkPicture::FromResource(191).Render({}, 1.0).isNull());
    EXPECT_FALSE(ProgramIcon().isNull());
}
