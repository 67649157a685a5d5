// The range slider driven as a user drives it: real mouse and key events on a shown slider, the notifications
// it sends (which part, finished, the values at that moment, their order) and the pictures it paints.
#include "shell/range_slider.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One notification as the window would see it: what it says and the selection at that moment.
struct Note {
    // left and right are read back through GetSelection inside the handler, so they show the
    // selection at the moment the signal fired, which may be halfway through a correction.
    RangePart part;
    bool finished;
    double left;
    double right;
};

// Exact double comparison is used on purpose: every expected value here is a whole number or a
// short binary fraction, such as 12.75.
bool operator==(const Note& a, const Note& b) {
    return a.part == b.part && a.finished == b.finished && a.left == b.left && a.right == b.right;
}

// Lets gtest print a mismatched Note readably in failure messages; it is found by
// argument-dependent lookup in the same namespace as Note.
void PrintTo(const Note& n, std::ostream* os) {
    *os << "{part " << int(n.part) << (n.finished ? ", finished" : "") << ", " << n.left << ".." << n.right
        << "}";
}

// 260 pixels wide as in the window, so the track is 244 pixels and [0, 244] maps one value per pixel.
constexpr int slider_width = 260;
constexpr int slider_height = 20;
// The 16 pixels off the track belong to the thumbs. The left picture spans lp..lp+6 and the right
// one rp+9..rp+15, so with both values at max the right thumb ends at 244 + 15 = 259, the slider's
// last column.
constexpr int track = slider_width - 16;

class RangeSliderTest : public testing::Test {
  protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(slider_width + 40, 60);
        slider = new CRangeSlider(host.get());
        slider->setGeometry(20, 20, slider_width, slider_height);
        // The slider is the context object, so the connection ends with the slider. The selection
        // is read inside the lambda, so each Note records the values as they stood when that
        // signal was emitted.
        QObject::connect(slider, &CRangeSlider::RangeChanged, slider, [this](RangePart part, bool finished) {
            double l = 0, r = 0;
            slider->GetSelection(l, r);
            notes.push_back({part, finished, l, r});
            // on_note runs after the note is stored, so any note made by a nested call from the
            // handler lands after the note that triggered it.
            if (on_note) on_note(part, finished);
        });
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    // Sets range and selection and forgets the notifications that setting them made.
    void Start(double min, double max, double left, double right) {
        slider->SetMinMax(min, max);
        // Both setters may correct values and notify, so the notes they make are cleared and a
        // test sees only the ones its own actions cause.
        slider->SetSelection(left, right);
        notes.clear();
    }

    std::pair<double, double> Selection() const {
        double l = 0, r = 0;
        slider->GetSelection(l, r);
        return {l, r};
    }

    // The parts of the notifications so far, each of which must be one that ends no drag.
    std::vector<RangePart> UnfinishedParts() const {
        std::vector<RangePart> parts;
        for (const Note& n : notes) {
            parts.push_back(n.part);
            // A finished note here fails the test but does not stop it, so every part is still
            // collected and compared.
            EXPECT_FALSE(n.finished);
        }
        return parts;
    }

    // y 10 is the middle of the 20-pixel slider, and x is in slider coordinates. Tests pass x
    // outside 0..259 on purpose, to drag past either end.
    void Press(int x) { QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(x, 10)); }
    void MoveTo(int x) { QTest::mouseMove(slider, QPoint(x, 10)); }
    void Release(int x) { QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(x, 10)); }

    std::unique_ptr<QWidget> host;
    CRangeSlider* slider = nullptr;
    std::vector<Note> notes;
    std::function<void(RangePart, bool)> on_note;
};

// Left edge of a thumb for a value, as the slider places it.
int PixelOf(double value, double min, double max) {
    // Rounds to the nearest pixel. For the range [0, 90.5], value 12.25 gives 244 * 12.25 / 90.5 =
    // 33.03, then int(33.53) = 33. An empty or reversed range puts everything at pixel 0.
    return max > min ? int(track * (value - min) / (max - min) + 0.5) : 0;
}

QImage Shot(QWidget* widget, qreal dpr = 1) {
    // The buffer is sized in device pixels and carries the ratio, so render() draws in logical
    // coordinates. A 260 by 20 slider at ratio 2 fills 520 by 40 pixels.
    QImage image((QSizeF(widget->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // Starts transparent, so pixels the slider leaves unpainted keep alpha 0 and are not taken for
    // painted ones.
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

QImage Picture(int id, QSize size, qreal dpr = 1) {
    return ArtworkPicture::FromResource(id).Render(size, dpr);
}

// Whether `picture` appears at `at` in `shot`: every opaque pixel of the picture is there unchanged.
bool DrawnAt(const QImage& shot, const QImage& picture, QPoint at) {
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb want = picture.pixel(x, y);
            // Partly transparent edge pixels are skipped because they blend with the track beneath
            // them. Only fully opaque pixels must match exactly.
            if (qAlpha(want) != 255) continue;
            const QPoint p = at + QPoint(x, y);
            if (!shot.rect().contains(p) || shot.pixel(p) != want) return false;
        }
    return true;
}

TEST_F(RangeSliderTest, SetMinMaxTakesTheEndsInEitherOrder) {
    slider->SetMinMax(10, 0);
    EXPECT_EQ(slider->GetMin(), 0);
    EXPECT_EQ(slider->GetMax(), 10);
    slider->SetMinMax(-2.5, -7.25);
    EXPECT_EQ(slider->GetMin(), -7.25);
    EXPECT_EQ(slider->GetMax(), -2.5);
}

struct NormaliseCase {
    double left, right;
    double want_left, want_right;
    std::vector<RangePart> parts; // each notified with finished = false
};

// Corrections come one at a time, each with its own note. For {12, 15}, the right value is first
// pulled to max 10, which leaves the left at 12, above it, so the left follows to 10: Right, then
// Left.
TEST_F(RangeSliderTest, SetSelectionPullsValuesIntoTheRangeAndReportsEachCorrection) {
    const std::vector<NormaliseCase> cases = {
        {3, 7, 3, 7, {}},
        {-5, 3, 0, 3, {RangePart::Left}},
        {-5, -1, 0, 0, {RangePart::Left, RangePart::Right}},
        {2, 15, 2, 10, {RangePart::Right}},
        {12, 15, 10, 10, {RangePart::Right, RangePart::Left}},
        {-5, 15, 0, 10, {RangePart::Left, RangePart::Right}},
        {0, 10, 0, 10, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "SetSelection(" << c.left << ", " << c.right << ")");
        // Every case starts from the full selection 0..10 with no notes, so the cases cannot
        // affect one another.
        Start(0, 10, 0, 10);
        slider->SetSelection(c.left, c.right);
        EXPECT_EQ(Selection(), std::make_pair(c.want_left, c.want_right));
        EXPECT_EQ(UnfinishedParts(), c.parts);
    }
}

TEST_F(RangeSliderTest, NarrowingTheRangePullsTheSelectionIn) {
    Start(0, 100, 20, 80);
    slider->SetMinMax(40, 50);
    EXPECT_EQ(Selection(), std::make_pair(40.0, 50.0));
    // The first note already shows the left value at 40 while the right one is still 80, outside
    // the new range 40..50.
    EXPECT_EQ(notes,
              (std::vector<Note>{{RangePart::Left, false, 40, 80}, {RangePart::Right, false, 40, 50}}));
}

TEST_F(RangeSliderTest, HandlerCallingSetSelectionReentersBeforeTheOuterChangeContinues) {
    Start(0, 10, 0, 10);
    bool corrected = false;
    on_note = [&](RangePart part, bool) {
        if (part == RangePart::Left && !corrected) {
            corrected = true;
            slider->SetSelection(1, 20); // right out of range: corrected and reported from in here
        }
    };
    // Trace: left -5 becomes 0 and is reported while right is still -1. The handler's
    // SetSelection(1, 20) then pulls right to 10 and reports that. Back in the outer call, the
    // right value is now 10, not -1, so nothing more is corrected.
    slider->SetSelection(-5, -1);
    // The outer left correction, the nested right correction; then the outer call finds nothing left to do.
    EXPECT_EQ(notes, (std::vector<Note>{{RangePart::Left, false, 0, -1}, {RangePart::Right, false, 1, 10}}));
    EXPECT_EQ(Selection(), std::make_pair(1.0, 10.0));
}

struct PaintCase {
    double min, max, left, right;
};

TEST_F(RangeSliderTest, ThumbsAndBarArePaintedWhereTheValuesSay) {
    const QImage left_thumb = Picture(213, {7, slider_height});
    const QImage right_thumb = Picture(214, {7, slider_height});
    // Both colours are sampled at the centre of their pictures: (4, 7) of the 8 by 14 track and
    // (1, 5) of the 3 by 10 bar.
    const QRgb track_colour = Picture(212, {8, 14}).pixel(4, 7);
    const QRgb bar_colour = Picture(215, {3, 10}).pixel(1, 5);
    ASSERT_NE(track_colour, bar_colour);

    const std::vector<PaintCase> cases = {
        {0, 244, 10, 20},   {0, 244, 0, 244},     {0, 244, 100, 100},  {0, 244, 0, 0},
        {0, 244, 244, 244}, {0, 90.5, 12.25, 60}, {-30, 30, -1, 29.9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "[" << c.min << ", " << c.max << "] selection " << c.left << ".." << c.right);
        Start(c.min, c.max, c.left, c.right);
        const QImage shot = Shot(slider);
        const int lp = PixelOf(c.left, c.min, c.max);
        const int rp = PixelOf(c.right, c.min, c.max);
        EXPECT_TRUE(DrawnAt(shot, left_thumb, {lp, 0}));
        EXPECT_TRUE(DrawnAt(shot, right_thumb, {rp + 9, 0}));
        // Along the middle row (y 9): track, left thumb, bar between the pictures, right thumb, track.
        for (int x = 0; x < slider_width; ++x) {
            const QRgb pixel = shot.pixel(x, 9);
            // Columns inside the thumb pictures are not checked on this row, since DrawnAt already
            // covers them. When left equals right, the bar still fills the two columns lp+7 and
            // lp+8.
            if (x < lp || x >= rp + 16) {
                EXPECT_EQ(pixel, track_colour) << "x " << x;
            } else if (x >= lp + 7 && x < rp + 9) {
                EXPECT_EQ(pixel, bar_colour) << "x " << x;
            }
        }
    }
}

TEST_F(RangeSliderTest, PaintsAtTheDevicePixelRatioOfItsTarget) {
    Start(0, 244, 50, 150);
    const QImage shot = Shot(slider, 2);
    ASSERT_EQ(shot.width(), 2 * slider_width);
    // Left thumb at logical x 50 is device x 100. The right thumb sits at logical 150 + 9 = 159,
    // which is device 318.
    EXPECT_TRUE(DrawnAt(shot, Picture(213, {7, slider_height}, 2), {100, 0}));
    EXPECT_TRUE(DrawnAt(shot, Picture(214, {7, slider_height}, 2), {2 * (150 + 9), 0}));
    // The bar starts exactly at the device pixel after the left thumb's picture.
    const QRgb bar_colour = Picture(215, {3, 10}, 2).pixel(3, 10);
    // Device row 18 is logical row 9. The bar spans device x 114 (2 * 57) to 317, the pixel just
    // before the right thumb at 318.
    EXPECT_EQ(shot.pixel(2 * (50 + 7), 18), bar_colour);
    EXPECT_EQ(shot.pixel(2 * (150 + 9) - 1, 18), bar_colour);
}

TEST_F(RangeSliderTest, DraggingTheLeftThumbReportsEveryMoveAndStopsAtTheRightThumbAndAtMin) {
    Start(0, 244, 10, 20);
    // The cursor moves by -5, so the left value becomes 5. The move to 200 would mean 196 but
    // stops at the right value 20. The release adds a finished note with the last values.
    Press(14); // the left thumb's centre: its value follows the cursor one to one
    MoveTo(9);
    MoveTo(200); // past the right thumb
    MoveTo(-50); // past min
    Release(-50);
    EXPECT_EQ(notes, (std::vector<Note>{{RangePart::Left, false, 5, 20},
                                        {RangePart::Left, false, 20, 20},
                                        {RangePart::Left, false, 0, 20},
                                        {RangePart::Left, true, 0, 20}}));
}

TEST_F(RangeSliderTest, DraggingTheRightThumbStopsAtMaxAndAtTheLeftThumb) {
    Start(0, 244, 10, 20);
    // The right thumb spans 29..35. Moving to 40 shifts it by 8, to 28. Moving to 400 would mean
    // 388, which is held at max 244. Moving to -100 stops at the left value 10.
    Press(20 + 12); // the right thumb's centre
    MoveTo(40);
    MoveTo(400);
    MoveTo(500); // already at max: the move changes nothing and says so by naming the left part
    MoveTo(-100);
    Release(-100);
    EXPECT_EQ(notes, (std::vector<Note>{{RangePart::Right, false, 10, 28},
                                        {RangePart::Right, false, 10, 244},
                                        {RangePart::Left, false, 10, 244},
                                        {RangePart::Right, false, 10, 10},
                                        {RangePart::Right, true, 10, 10}}));
}

TEST_F(RangeSliderTest, FinishedNotificationNamesTheRightThumbEvenWhenItsLastMoveChangedNothing) {
    Start(0, 244, 10, 244);
    // The thumb is already at max, so the move to 300 changes nothing. Even so, the finished note
    // still names the right part.
    Press(244 + 12);
    MoveTo(300);
    Release(300);
    EXPECT_EQ(notes,
              (std::vector<Note>{{RangePart::Left, false, 10, 244}, {RangePart::Right, true, 10, 244}}));
}

TEST_F(RangeSliderTest, DraggingTheBarKeepsTheWidthAndStopsAtEitherEnd) {
    Start(0, 244, 100, 140);
    // The bar is hit from x 109 up to 147 (exclusive); its centre, 128, stands for the middle of the
    // selection.
    Press(128);
    MoveTo(138);
    MoveTo(-200);
    MoveTo(1000);
    Release(1000);
    // Moving +10 shifts both values to 110..150. Past either end, the 40-wide selection is stopped
    // whole: 0..40, then 204..244.
    EXPECT_EQ(notes, (std::vector<Note>{{RangePart::Both, false, 110, 150},
                                        {RangePart::Both, false, 0, 40},
                                        {RangePart::Both, false, 204, 244},
                                        {RangePart::Both, true, 204, 244}}));
}

TEST_F(RangeSliderTest, PressOnTheTrackOutsideTheSelectionStartsNothingButTakesTheFocus) {
    // hasFocus only reports true in the active window, so the window is activated before the focus
    // check at the end.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    Start(0, 244, 100, 140);
    // 108 is the pixel after the left thumb's 100..106 and before the bar. 200 and 259 are on the
    // track after the right thumb's 149..155.
    for (int x : {3, 108, 200, 259}) { // before it, the pixel between thumb and bar, after it
        Press(x);
        MoveTo(x + 30);
        Release(x + 30);
    }
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(Selection(), std::make_pair(100.0, 140.0));
    EXPECT_TRUE(slider->hasFocus());
}

TEST_F(RangeSliderTest, HandlerChangingTheSelectionDuringADragIsReportedInsideTheMove) {
    Start(0, 244, 10, 20);
    bool corrected = false;
    on_note = [&](RangePart, bool finished) {
        if (!finished && !corrected) {
            corrected = true;
            slider->SetSelection(-3, 20);
        }
    };
    Press(14);
    MoveTo(9);
    Release(9);
    // The handler's SetSelection(-3, 20) is reported inside the move as a left correction to 0.
    // The release then keeps 0 instead of returning to the dragged 5.
    EXPECT_EQ(notes, (std::vector<Note>{{RangePart::Left, false, 5, 20},
                                        {RangePart::Left, false, 0, 20},
                                        {RangePart::Left, true, 0, 20}}));
}

struct KeyCase {
    // Pressing and releasing on a part makes it the one the keys move, which KeyPart reports.
    RangePart grabbed; // the part pressed (and released in place) before the key
    double left, right;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double want_left, want_right;
    std::vector<RangePart> parts;
};

TEST_F(RangeSliderTest, KeysMoveThePartLastPressedByItsStepsAndTheBeginNeverPassesTheEnd) {
    using P = RangePart;
    const std::vector<KeyCase> cases = {
        {P::Left, 10, 20, Qt::Key_Right, {}, 11, 20, {P::Left}},
        {P::Left, 10, 20, Qt::Key_Left, {}, 9, 20, {P::Left}},
        {P::Left, 10, 20, Qt::Key_Right, Qt::ShiftModifier, 20, 20, {P::Left}}, // held at the end thumb
        {P::Left, 15, 40, Qt::Key_Left, Qt::ShiftModifier, 5, 40, {P::Left}},
        {P::Left, 5, 40, Qt::Key_Left, Qt::ShiftModifier, 0, 40, {P::Left}},
        {P::Left, 10, 20, Qt::Key_Home, {}, 0, 20, {P::Left}},
        {P::Left, 10, 20, Qt::Key_End, {}, 20, 20, {P::Left}},
        {P::Right, 10, 20, Qt::Key_Left, {}, 10, 19, {P::Right}},
        {P::Right, 15, 20, Qt::Key_Left, Qt::ShiftModifier, 15, 15, {P::Right}}, // never before the begin
        {P::Right, 10, 20, Qt::Key_Right, Qt::ShiftModifier, 10, 30, {P::Right}},
        {P::Right, 10, 240, Qt::Key_Right, Qt::ShiftModifier, 10, 244, {P::Right}},
        {P::Right, 10, 20, Qt::Key_Home, {}, 10, 10, {P::Right}},
        {P::Right, 10, 20, Qt::Key_End, {}, 10, 244, {P::Right}},
        {P::Both, 10, 30, Qt::Key_Right, {}, 11, 31, {P::Both}},
        {P::Both, 10, 30, Qt::Key_Left, Qt::ShiftModifier, 0, 20, {P::Both}},
        {P::Both, 10, 30, Qt::Key_End, {}, 224, 244, {P::Both}},
        {P::Both, 10, 30, Qt::Key_Home, {}, 0, 20, {P::Both}},
        // At an end nothing moves, and the notification still comes.
        {P::Left, 0, 10, Qt::Key_Left, {}, 0, 10, {P::Left}},
        {P::Right, 10, 244, Qt::Key_Right, {}, 10, 244, {P::Right}},
        // Ctrl, and the other keys, leave the slider alone.
        {P::Left, 10, 20, Qt::Key_Right, Qt::ControlModifier, 10, 20, {}},
        {P::Left, 10, 20, Qt::Key_Up, {}, 10, 20, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "part " << int(c.grabbed) << " " << c.left << ".." << c.right
                                        << " key " << c.key << " modifiers " << c.modifiers.toInt());
        Start(0, 244, c.left, c.right);
        // Pixel x of a value is the value itself here (track 244 pixels for 0..244).
        const int grab = c.grabbed == P::Left    ? int(c.left) + 4
                         : c.grabbed == P::Right ? int(c.right) + 12
                                                 : int(c.left + c.right) / 2 + 8;
        Press(grab);
        Release(grab);
        ASSERT_EQ(slider->KeyPart(), c.grabbed);
        notes.clear();
        QTest::keyClick(slider, c.key, c.modifiers);
        EXPECT_EQ(Selection(), std::make_pair(c.want_left, c.want_right));
        EXPECT_EQ(UnfinishedParts(), c.parts);
        const auto [left, right] = Selection();
        // Whatever the key, the begin never ends up after the end.
        EXPECT_LE(left, right);
    }
}

// The window keeps one frame between Begin and End; here the gap is 3 values (3 pixels).
TEST_F(RangeSliderTest, ThumbsKeepTheOwnersGapByEveryKeyAndSayWhyAKeyStoppedShort) {
    using P = RangePart;
    const QString hint = "keep apart";
    // With a gap of 3, the left value can reach at most right - 3, which is 17 for right 20, and
    // the right value at least left + 3, which is 13 for left 10.
    slider->SetMinGap(3, hint);
    struct GapCase {
        KeyCase key;
        bool hinted; // the key asked for less than the gap
    };
    const std::vector<GapCase> cases = {
        {{P::Left, 10, 20, Qt::Key_End, {}, 17, 20, {P::Left}}, true},
        {{P::Left, 10, 20, Qt::Key_Right, Qt::ShiftModifier, 17, 20, {P::Left}}, true},
        {{P::Left, 10, 20, Qt::Key_PageUp, {}, 17, 20, {P::Left}}, true},
        {{P::Left, 17, 20, Qt::Key_Right, {}, 17, 20, {P::Left}}, true},
        {{P::Left, 10, 20, Qt::Key_Right, {}, 11, 20, {P::Left}}, false},
        {{P::Left, 15, 40, Qt::Key_PageDown, {}, 5, 40, {P::Left}}, false},
        {{P::Right, 10, 20, Qt::Key_Home, {}, 10, 13, {P::Right}}, true},
        {{P::Right, 10, 20, Qt::Key_PageDown, {}, 10, 13, {P::Right}}, true},
        {{P::Right, 10, 20, Qt::Key_Left, Qt::ShiftModifier, 10, 13, {P::Right}}, true},
        {{P::Right, 10, 20, Qt::Key_Left, {}, 10, 19, {P::Right}}, false},
        {{P::Right, 10, 20, Qt::Key_PageUp, {}, 10, 30, {P::Right}}, false},
        {{P::Both, 10, 30, Qt::Key_End, {}, 224, 244, {P::Both}}, false},
    };
    for (const GapCase& gap_case : cases) {
        const KeyCase& c = gap_case.key;
        SCOPED_TRACE(testing::Message() << "part " << int(c.grabbed) << " " << c.left << ".." << c.right
                                        << " key " << c.key << " modifiers " << c.modifiers.toInt());
        QToolTip::hideText();
        // A tooltip left from the previous case could still be showing, so it is hidden first and
        // the check polls until it is gone.
        QTRY_VERIFY(!QToolTip::isVisible());
        Start(0, 244, c.left, c.right);
        const int grab = c.grabbed == P::Left    ? int(c.left) + 4
                         : c.grabbed == P::Right ? int(c.right) + 12
                                                 : int(c.left + c.right) / 2 + 8;
        Press(grab);
        Release(grab);
        ASSERT_EQ(slider->KeyPart(), c.grabbed);
        notes.clear();
        QTest::keyClick(slider, c.key, c.modifiers);
        EXPECT_EQ(Selection(), std::make_pair(c.want_left, c.want_right));
        EXPECT_EQ(UnfinishedParts(), c.parts);
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == hint, gap_case.hinted);
    }
    QToolTip::hideText();
}

TEST_F(RangeSliderTest, ThumbsKeepTheOwnersGapByDragAndByAGivenSelection) {
    slider->SetMinGap(3, "keep apart");
    Start(0, 244, 10, 20);
    Press(14);
    MoveTo(200); // past the right thumb
    Release(200);
    EXPECT_EQ(Selection(), std::make_pair(17.0, 20.0));
    Press(20 + 12);
    MoveTo(-100); // past the left thumb
    Release(-100);
    // Right is at 20 and left at 17, so the gap leaves the right thumb no room to move down at
    // all.
    EXPECT_EQ(Selection(), std::make_pair(17.0, 20.0));
    Start(0, 244, 10, 40);
    Press(40 + 12);
    MoveTo(-100);
    Release(-100);
    EXPECT_EQ(Selection(), std::make_pair(10.0, 13.0));

    struct SetCase {
        double left, right, want_left, want_right;
    };
    for (const SetCase& c : std::vector<SetCase>{
             {30, 30, 30, 33}, {30, 20, 30, 33}, {244, 244, 241, 244}, {243, 300, 241, 244}, {-5, 1, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.left << ".." << c.right);
        slider->SetSelection(c.left, c.right);
        EXPECT_EQ(Selection(), std::make_pair(c.want_left, c.want_right));
    }
    // A range shorter than the gap stays wholly selected.
    Start(0, 2, 1, 1);
    // Range 0..2 is shorter than the gap of 3, so the whole range stays selected instead.
    EXPECT_EQ(Selection(), std::make_pair(0.0, 2.0));
}

TEST_F(RangeSliderTest, KeysStepByTheOwnersStepsOnAnyScaleAndAGivenSelectionNeverEndsBeforeItBegins) {
    Start(0, 90.5, 12.25, 60);
    // Steps are in values, not pixels: 0.5 per arrow and 5 with Shift. No part was pressed in this
    // fresh slider, and the keys move the begin.
    slider->SetKeySteps(0.5, 5);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(Selection(), std::make_pair(12.75, 60.0));
    QTest::keyClick(slider, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(Selection(), std::make_pair(7.75, 60.0));

    notes.clear();
    slider->SetSelection(30, 20);
    EXPECT_EQ(Selection(), std::make_pair(30.0, 30.0));
    // A reversed selection keeps the begin and pulls the end up to it, reporting only the right
    // part.
    EXPECT_EQ(UnfinishedParts(), std::vector<RangePart>{RangePart::Right});
}

TEST_F(RangeSliderTest, KeyboardAloneReachesAndMovesTheSliderAndSeesWhereTheFocusIs) {
    auto* before = new QLineEdit(host.get());
    before->setGeometry(0, 0, 40, 18);
    QWidget::setTabOrder(before, slider);
    before->show();
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    Start(0, 244, 10, 20);
    const auto highlighted_in_bottom_row = [&] {
        const QImage shot = Shot(slider);
        const QRgb highlight = slider->palette().color(QPalette::Highlight).rgb();
        int count = 0;
        for (int x = 0; x < shot.width(); ++x)
            count += shot.pixel(x, slider_height - 1) == highlight;
        return count;
    };

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_GT(highlighted_in_bottom_row(), 50);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(Selection(), std::make_pair(11.0, 20.0));

    // Focus taken by a click is not marked: the thumb being dragged shows it.
    before->setFocus();
    // This press is on the track after the right thumb, which takes focus without moving anything
    // (see the track-press test).
    Press(200);
    Release(200);
    ASSERT_TRUE(slider->hasFocus());
    EXPECT_EQ(highlighted_in_bottom_row(), 0);
}

TEST_F(RangeSliderTest, EmptyRangeDrawsThumbsAtTheLeftEndAndNothingMoves) {
    Start(5, 5, 5, 5);
    const QImage shot = Shot(slider);
    EXPECT_TRUE(DrawnAt(shot, Picture(213, {7, slider_height}), {0, 0}));
    EXPECT_TRUE(DrawnAt(shot, Picture(214, {7, slider_height}), {9, 0}));

    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right}) {
        // With min equal to max, keys change nothing and make no note at all.
        QTest::keyClick(slider, key);
        QTest::keyClick(slider, key, Qt::ShiftModifier);
    }
    EXPECT_TRUE(notes.empty());

    for (int grab : {4, 12}) { // left thumb, right thumb
        Press(grab);
        MoveTo(grab + 100);
        MoveTo(grab - 100);
        Release(grab - 100);
    }
    EXPECT_EQ(Selection(), std::make_pair(5.0, 5.0));
    // Drags, unlike keys, still report. Each thumb gives two moves and a release, so 2 * 3 = 6
    // notes, all at 5..5.
    ASSERT_EQ(notes.size(), 6u);
    for (const Note& n : notes)
        EXPECT_EQ(std::make_pair(n.left, n.right), std::make_pair(5.0, 5.0));
    EXPECT_EQ(notes[2], (Note{RangePart::Left, true, 5, 5}));
    EXPECT_EQ(notes[5], (Note{RangePart::Right, true, 5, 5}));
}

TEST_F(RangeSliderTest, SliderNarrowerThanItsThumbsHasNoTrackAndStaysPut) {
    // At 12 pixels, the slider is narrower than the 16 the thumbs need, so the track width would
    // come out negative.
    slider->resize(12, slider_height);
    Start(0, 10, 2, 8);
    QTest::keyClick(slider, Qt::Key_Right);
    Press(4);
    MoveTo(10);
    Release(10);
    // Neither the key nor the drag moves anything, yet the left thumb is still drawn at x 0.
    EXPECT_EQ(Selection(), std::make_pair(2.0, 8.0));
    const QImage shot = Shot(slider);
    EXPECT_TRUE(DrawnAt(shot, Picture(213, {7, slider_height}), {0, 0}));
}

} // namespace
