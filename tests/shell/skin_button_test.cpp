// The picture button driven with real mouse and key events on a shown window: what counts as a click, where
// the hover look comes and goes, where the focus goes, and what it paints in each state.
#include "shell/skin_button.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

namespace {

const QColor hover_red(255, 0, 0);
const QColor normal_blue(0, 0, 255);
const QColor key_green(0, 255, 0); // the transparent colour of the window's bitmaps

// A picture of one colour, with a block of the transparent colour in its middle when asked.
QImage Solid(const QColor& colour, QSize size = {10, 10}, bool green_middle = false) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    if (green_middle)
        for (int y = 3; y < 7; ++y)
            for (int x = 3; x < 7; ++x)
                image.setPixelColor(x, y, key_green);
    return image;
}

// What the button itself paints, without the window background that rendering would otherwise put under it.
QImage Shot(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool IsGrey(QRgb pixel) {
    return qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel);
}

// The smallest rectangle holding every pixel of exactly `colour`; empty when there is none.
QRect Extent(const QImage& image, const QColor& colour) {
    QRect extent;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour.rgb()) extent |= QRect(x, y, 1, 1);
    return extent;
}

class SkinButtonTest : public testing::Test {
  protected:
    void SetUp() override { NewHost(); }

    // A fresh, not yet shown window (the one before is closed); cases of a table each start with one.
    void NewHost() {
        host = std::make_unique<QWidget>();
        host->resize(240, 140);
    }

    // A 30x30 button at (50, 40) showing a red hover and a blue normal bitmap on no background of its own.
    CSkinButton* AddButton(const QString& text = QString(), QRect geometry = {50, 40, 30, 30}) {
        auto* button = new CSkinButton(text, host.get());
        button->setGeometry(geometry);
        button->SetBitmaps(Solid(hover_red), key_green, Solid(normal_blue), key_green);
        button->DrawTransparent();
        button->DrawBorder(false);
        return button;
    }

    void ShowAndActivate() {
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
        // Qt drops a move to where the cursor already is; start every test from a corner of the new window.
        QTest::mouseMove(Window(), QPoint(1, 1));
        QTest::mouseMove(Window(), QPoint(2, 2));
    }

    QWindow* Window() const { return host->windowHandle(); }

    // The colour at the middle of a 30x30 button (its picture's centre when not pressed).
    static QColor Middle(CSkinButton* button) { return Shot(button).pixelColor(14, 14); }

    std::unique_ptr<QWidget> host;
};

TEST_F(SkinButtonTest, HoverLookFollowsTheMouse) {
    CSkinButton* button = AddButton();
    ShowAndActivate();
    EXPECT_EQ(Middle(button), normal_blue);

    QTest::mouseMove(Window(), QPoint(60, 50));
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(Middle(button), hover_red);

    QTest::mouseMove(Window(), QPoint(10, 10));
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(Middle(button), normal_blue);
}

TEST_F(SkinButtonTest, PressBegunElsewhereDoesNotLightTheButtonNorClickIt) {
    CSkinButton* button = AddButton();
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    ShowAndActivate();

    // Through the window, as Qt routes it: the press belongs to the page, and so does the drag.
    QTest::mousePress(Window(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(Window(), QPoint(60, 50));
    EXPECT_FALSE(button->IsHovered());
    EXPECT_EQ(Middle(button), normal_blue);
    // The cursor entering the button while that press is still held (as when a drag comes in from
    // elsewhere) does not light it either.
    QEnterEvent enter(QPointF(10, 10), QPointF(60, 50), button->mapToGlobal(QPointF(10, 10)));
    QApplication::sendEvent(button, &enter);
    EXPECT_FALSE(button->IsHovered());
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(60, 50));
    EXPECT_EQ(clicked.count(), 0);

    // A held button's move reaching the button itself does not light it either.
    QTest::mouseMove(Window(), QPoint(10, 10));
    ASSERT_FALSE(button->IsHovered());
    QTest::mousePress(host.get(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(button, QPoint(15, 15));
    EXPECT_FALSE(button->IsHovered());
    QTest::mouseRelease(host.get(), Qt::LeftButton, {}, QPoint(10, 10));

    // Once the button is up, the next move over it lights it.
    QTest::mouseMove(Window(), QPoint(61, 51));
    EXPECT_TRUE(button->IsHovered());
    EXPECT_EQ(clicked.count(), 0);
}

struct LookCase {
    const char* state;
    QColor picture;     // at the picture's centre
    QPoint picture_at;  // top-left of the 10x10 picture
    QRgb top_left_edge; // pixel (0, 0): the frame's light or dark side, or clear
    QRgb bottom_right_edge;
};

TEST_F(SkinButtonTest, EachStateHasItsPicturePlaceAndFrame) {
    CSkinButton* button = AddButton();
    button->DrawBorder(true);
    ShowAndActivate();
    const QRgb light = button->palette().color(QPalette::Light).rgb();
    const QRgb dark = button->palette().color(QPalette::Dark).rgb();
    const std::vector<LookCase> cases = {
        {"normal", normal_blue, {10, 10}, 0, 0},
        {"hovered", hover_red, {10, 10}, light, dark},
        {"pressed", hover_red, {11, 11}, dark, light},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string state = c.state;
        if (state == "hovered" || state == "pressed") QTest::mouseMove(Window(), QPoint(65, 55));
        if (state == "pressed") QTest::mousePress(Window(), Qt::LeftButton, {}, QPoint(65, 55));
        const QImage shot = Shot(button);
        EXPECT_EQ(Extent(shot, c.picture), QRect(c.picture_at, QSize(10, 10)));
        EXPECT_EQ(shot.pixel(0, 0), c.top_left_edge);
        EXPECT_EQ(shot.pixel(29, 29), c.bottom_right_edge);
        if (state == "pressed") QTest::mouseRelease(Window(), Qt::LeftButton, {}, QPoint(65, 55));
        QTest::mouseMove(Window(), QPoint(5, 5));
    }
}

TEST_F(SkinButtonTest, OnlyAHoverPictureShowsInEveryState) {
    CSkinButton* button = AddButton();
    button->SetBitmaps(Solid(hover_red), key_green);
    ShowAndActivate();
    EXPECT_EQ(Middle(button), hover_red);
    QTest::mouseMove(Window(), QPoint(60, 50));
    EXPECT_EQ(Middle(button), hover_red);
}

TEST_F(SkinButtonTest, DisabledButtonDrawsItsPictureGreyAndLosesTheHover) {
    CSkinButton* button = AddButton();
    ShowAndActivate();
    QTest::mouseMove(Window(), QPoint(60, 50));
    ASSERT_TRUE(button->IsHovered());

    button->setEnabled(false);
    EXPECT_FALSE(button->IsHovered());
    QRgb middle = Shot(button).pixel(14, 14);
    EXPECT_EQ(qAlpha(middle), 255);
    EXPECT_TRUE(IsGrey(middle)) << std::hex << middle;

    button->SetGreyWhenDisabled(false);
    EXPECT_EQ(Middle(button), normal_blue);

    // Icons are always greyed: every opaque pixel of the artwork turns a shade of grey.
    button->SetIcon(138, 137);
    const QImage shot = Shot(button);
    int opaque = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (qAlpha(shot.pixel(x, y)) == 255) {
                ++opaque;
                EXPECT_TRUE(IsGrey(shot.pixel(x, y))) << x << "," << y;
            }
    EXPECT_GT(opaque, 100);
}

TEST_F(SkinButtonTest, TransparentColourShowsWhatLiesBehind) {
    CSkinButton* button = AddButton();
    button->SetBitmaps(Solid(hover_red, {10, 10}, true), key_green, Solid(normal_blue, {10, 10}, true),
                       key_green);
    ShowAndActivate();
    QImage shot = Shot(button);
    EXPECT_EQ(shot.pixelColor(10, 10), normal_blue);
    EXPECT_EQ(qAlpha(shot.pixel(14, 14)), 0); // green in the bitmap: nothing drawn, the page shows

    // With a background of its own, that colour shows there instead.
    auto* opaque = new CSkinButton(host.get());
    opaque->setGeometry(100, 40, 30, 30);
    opaque->SetBitmaps(Solid(hover_red, {10, 10}, true), key_green);
    opaque->SetColor(CSkinButton::BackNormal, QColor(255, 255, 0));
    opaque->show();
    shot = Shot(opaque);
    EXPECT_EQ(shot.pixelColor(14, 14), QColor(255, 255, 0));
    EXPECT_EQ(shot.pixelColor(10, 10), hover_red);
}

struct ClickCase {
    const char* how;
    int clicks;
};

TEST_F(SkinButtonTest, ClicksByMouseDoubleClickSpaceAndMnemonic) {
    const std::vector<ClickCase> cases = {{"click", 1}, {"double click", 2}, {"space", 1}, {"mnemonic", 1}};
    CSkinButton* button = AddButton("&Help", {50, 40, 80, 30});
    ShowAndActivate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        const std::string how = c.how;
        if (how == "click") {
            QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(60, 50));
        } else if (how == "double click") {
            QTest::mouseDClick(Window(), Qt::LeftButton, {}, QPoint(60, 50));
        } else if (how == "space") {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            host->setFocus();
            QTest::keyClick(host.get(), Qt::Key_H, Qt::AltModifier);
            // A mnemonic presses the button briefly before it clicks.
            for (int i = 0; i < 100 && clicked.count() < c.clicks; ++i)
                QTest::qWait(20);
            EXPECT_TRUE(button->hasFocus());
        }
        EXPECT_EQ(clicked.count(), c.clicks);
        QTest::mouseMove(Window(), QPoint(5, 5));
    }
}

struct FocusCase {
    const char* layout;
    bool has_next;
};

TEST_F(SkinButtonTest, DisablingTheFocusedButtonHandsTheFocusOn) {
    for (const FocusCase c : {FocusCase{"with a next button", true}, FocusCase{"alone", false}}) {
        SCOPED_TRACE(c.layout);
        NewHost();
        auto* group = new QWidget(host.get());
        group->setGeometry(0, 0, 240, 140);
        auto* first = new CSkinButton("First", group);
        first->setGeometry(10, 10, 60, 30);
        CSkinButton* next = nullptr;
        if (c.has_next) {
            next = new CSkinButton("Next", group);
            next->setGeometry(80, 10, 60, 30);
        }
        ShowAndActivate();
        first->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(first->hasFocus());

        first->setEnabled(false);
        EXPECT_FALSE(first->hasFocus());
        EXPECT_EQ(QApplication::focusWidget(), c.has_next ? static_cast<QWidget*>(next) : group);
    }
}

TEST_F(SkinButtonTest, KeyboardFocusIsMarkedAndMouseFocusIsNot) {
    auto* first = AddButton(QString(), {10, 10, 30, 30});
    CSkinButton* button = AddButton();
    ShowAndActivate();
    const QRgb highlight = button->palette().color(QPalette::Highlight).rgb();
    const auto marked = [&] { return !Extent(Shot(button), QColor::fromRgb(highlight)).isEmpty(); };

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_TRUE(marked());

    first->setFocus();
    QTest::mouseClick(Window(), Qt::LeftButton, {}, QPoint(60, 50));
    ASSERT_TRUE(button->hasFocus());
    EXPECT_FALSE(marked());
}

struct AlignCase {
    int align;
    bool text;
    QPoint picture_at;
};

TEST_F(SkinButtonTest, AlignmentPlacesThePictureAndLeavesTheRestToTheText) {
    // An 80x30 button with a 10x10 picture; margins 3 pixels.
    const std::vector<AlignCase> cases = {
        {0, true, {3, 10}},  {0, false, {35, 10}}, {1, true, {35, 3}}, {1, false, {35, 10}},
        {2, true, {67, 10}}, {2, false, {35, 0}},  {3, true, {0, 0}},  {3, false, {0, 0}},
    };
    const QColor ink(0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "align " << c.align << (c.text ? " with text" : ""));
        NewHost();
        CSkinButton* button = AddButton(c.text ? "Hi" : "", {20, 20, 80, 30});
        QFont font = button->font();
        font.setPixelSize(10);
        button->setFont(font);
        button->SetColor(CSkinButton::TextNormal, ink);
        button->SetBitmaps(Solid(hover_red), key_green);
        EXPECT_EQ(button->SetAlign(c.align), CSkinButton::ok);
        ShowAndActivate();
        const QImage shot = Shot(button);
        const QRect picture(c.picture_at, QSize(10, 10));
        EXPECT_EQ(Extent(shot, hover_red), picture);
        if (!c.text) continue;
        // Text pixels, wherever the text went, never fall on the picture and stay in the text's part.
        QRect text;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qAlpha(shot.pixel(x, y)) > 0 && !picture.contains(x, y)) text |= QRect(x, y, 1, 1);
        ASSERT_FALSE(text.isEmpty());
        if (c.align == 0) {
            EXPECT_GE(text.left(), picture.right() + 1);
        } else if (c.align == 1) {
            EXPECT_GE(text.top(), picture.bottom() + 1);
        } else if (c.align == 2) {
            EXPECT_LE(text.right(), picture.left() - 1);
        }
    }
}

TEST_F(SkinButtonTest, HelpButtonShowsItsBitmapThreePixelsInAndTheTextInTheRest) {
    auto* help = new CSkinButton("Help", host.get());
    help->setGeometry(20, 20, 70, 30);
    EXPECT_EQ(help->SetBitmaps(199, key_green, 199, key_green), CSkinButton::ok);
    help->DrawTransparent();
    help->DrawBorder(true);
    ShowAndActivate();
    const QImage picture = ArtworkPicture::FromResource(199).Render({22, 22}, 1);
    const QImage shot = Shot(help);
    // The 22x22 picture three pixels in from the left, centred vertically.
    int opaque = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x)
            if (qAlpha(picture.pixel(x, y)) == 255) {
                ++opaque;
                ASSERT_EQ(shot.pixel(3 + x, 4 + y), picture.pixel(x, y)) << x << "," << y;
            }
    EXPECT_GT(opaque, 200);
    // The text fills the rest: it is drawn, and only right of the picture.
    QRect text;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 3 + 22; x < shot.width(); ++x)
            if (qAlpha(shot.pixel(x, y)) > 0) text |= QRect(x, y, 1, 1);
    EXPECT_FALSE(text.isEmpty());
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(qAlpha(shot.pixel(x, y)), 0) << x << "," << y;
}

struct SlotCase {
    const char* state;
    int back_slot;
    int text_slot;
};

TEST_F(SkinButtonTest, ColourSlotsFollowTheState) {
    const std::vector<QColor> slot_colours = {QColor(200, 0, 0),   QColor(0, 200, 0),   QColor(0, 0, 200),
                                              QColor(200, 200, 0), QColor(0, 200, 200), QColor(200, 0, 200)};
    const std::vector<SlotCase> cases = {
        {"normal", CSkinButton::BackNormal, CSkinButton::TextNormal},
        {"focused", CSkinButton::BackFocus, CSkinButton::TextFocus},
        {"hovered", CSkinButton::BackHover, CSkinButton::TextHover},
    };
    auto* button = new CSkinButton("MW", host.get());
    button->setGeometry(50, 40, 100, 60);
    QFont font = button->font();
    font.setPixelSize(40);
    font.setBold(true);
    button->setFont(font);
    button->DrawBorder(false);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(button->SetColor(slot, slot_colours[size_t(slot)]), CSkinButton::ok);
    auto* other = new CSkinButton("x", host.get());
    other->setGeometry(0, 0, 20, 20);
    ShowAndActivate();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        const std::string state = c.state;
        other->setFocus();
        QTest::mouseMove(Window(), QPoint(5, 130));
        if (state == "focused") button->setFocus();
        if (state == "hovered") QTest::mouseMove(Window(), QPoint(55, 45));
        const QImage shot = Shot(button);
        EXPECT_EQ(shot.pixelColor(2, 2), slot_colours[size_t(c.back_slot)]);
        EXPECT_FALSE(Extent(shot, slot_colours[size_t(c.text_slot)]).isEmpty());
    }
}

TEST_F(SkinButtonTest, SettingsRefuseValuesOutOfRange) {
    CSkinButton button;
    EXPECT_EQ(button.SetColor(6, Qt::red), CSkinButton::no_such_slot);
    EXPECT_EQ(button.SetColor(-1, Qt::red), CSkinButton::no_such_slot);
    EXPECT_EQ(button.SetAlign(4), CSkinButton::no_such_align);
    EXPECT_EQ(button.SetAlign(-1), CSkinButton::no_such_align);
    EXPECT_FALSE(button.GetColor(6).isValid());
}

TEST_F(SkinButtonTest, PaletteChangeReturnsEverySlotToThePalettesColours) {
    CSkinButton* button = AddButton();
    for (int slot = 0; slot < 6; ++slot)
        button->SetColor(slot, QColor(49, 66, 97));
    const QPalette saved = QApplication::palette();
    QPalette changed = saved;
    changed.setColor(QPalette::Button, QColor(1, 2, 3));
    changed.setColor(QPalette::ButtonText, QColor(4, 5, 6));
    QApplication::setPalette(changed);
    QApplication::processEvents();
    std::vector<QColor> after;
    for (int slot = 0; slot < 6; ++slot)
        after.push_back(button->GetColor(slot));
    QApplication::setPalette(saved);
    for (int slot = 0; slot < 6; ++slot)
        EXPECT_EQ(after[size_t(slot)], slot % 2 == 0 ? QColor(1, 2, 3) : QColor(4, 5, 6)) << "slot " << slot;
}

TEST_F(SkinButtonTest, IconsComeFromTheArtworkAtTheirOwnSize) {
    CSkinButton* button = AddButton(QString(), {50, 40, 40, 40});
    EXPECT_EQ(button->SetIcon(138, 137), CSkinButton::ok);
    ShowAndActivate();
    const QImage normal = ArtworkPicture::FromResource(137).Render({32, 32}, 1);
    const QImage hover = ArtworkPicture::FromResource(138).Render({32, 32}, 1);
    EXPECT_EQ(Shot(button).copy(4, 4, 32, 32), normal);
    QTest::mouseMove(Window(), QPoint(70, 60));
    EXPECT_EQ(Shot(button).copy(4, 4, 32, 32), hover);

    // An id without a picture fails and leaves no picture at all.
    EXPECT_EQ(button->SetIcon(138, 9999), CSkinButton::picture_unreadable);
    const QImage empty = Shot(button);
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0) << x << "," << y;
    EXPECT_EQ(button->SetBitmaps(9998, key_green), CSkinButton::picture_unreadable);
}

TEST_F(SkinButtonTest, TooltipIsSetActivatedOrDeactivated) {
    CSkinButton button;
    button.SetTooltipText("Remove all videos");
    EXPECT_EQ(button.toolTip(), "Remove all videos");
    button.SetTooltipText(QString());
    EXPECT_EQ(button.toolTip(), "Remove all videos");
    button.SetTooltipText("Start Converting", false);
    EXPECT_TRUE(button.toolTip().isEmpty());
}

} // namespace
