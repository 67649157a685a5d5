// The preview area of the main window page, driven as a user does: adding files, clicking rows, dragging
// the range slider's thumbs and the play and pause buttons; the picture is read back from the preview.
#include "page_test_support.h"
#include "jobs/task/task_list.h"
#include "preview/picture_view.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "tools/mediagen/mediagen.h"
#include "ui/page/quillon_dlg.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

int FrameIndexOf(const QImage& picture) {
    const QImage luma = picture.convertToFormat(QImage::Format_Grayscale8);
    return mediagen::read_frame_index(luma.constBits(), int(luma.bytesPerLine()), luma.width(),
                                      luma.height());
}

class PreviewPage : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.isValid());
        m_view = m_page->Controls().preview_frame->findChild<PreviewPictureView*>();
        ASSERT_NE(m_view, nullptr);
    }

    QString MakeClip(const QString& name, mediagen::ClipSpec spec) {
        const std::string path = m_folder.filePath(name).toStdString();
        std::string error;
        EXPECT_TRUE(mediagen::make_clip(path, spec, &error)) << error;
        return QString::fromStdString(path);
    }

    // Waits until the preview frame shows a picture of `size` whose index is `index`, painted on screen.
    void ExpectPicture(QSize size, int index) {
        const auto shown = [&] {
            return m_page->Controls().preview_frame->isVisible() && m_view->Picture().size() == size &&
                   FrameIndexOf(m_view->Picture()) == index;
        };
        ASSERT_TRUE(QTest::qWaitFor([&] { return shown(); }, 15000));
        EXPECT_FALSE(m_page->Controls().fading_picture->isVisible());
        // What is painted is that picture.
        EXPECT_EQ(FrameIndexOf(m_view->grab().toImage()), index);
    }

    void ClickRow(int row) {
        EXPECT_EQ(ClickAt(m_page, RowPlace(*m_page, row)), m_page->Controls().task_list->viewport());
    }

    // Drags the part of the slider that lies at `from_x` (in the slider's pixels) to `to_x`.
    void DragSlider(int from_x, int to_x) {
        CRangeSlider* slider = m_page->Controls().slider;
        const int y = slider->height() / 2;
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(from_x, y));
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(slider, QPoint(from_x + (to_x - from_x) * step / 4, y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(to_x, y));
    }

    // The slider's thumbs as it lays them out now.
    RangeSliderModel SliderLayout() {
        CRangeSlider* slider = m_page->Controls().slider;
        RangeSliderModel model([](RangePart, bool) {});
        model.SetClientSize(slider->width(), slider->height());
        double left = 0, right = 0;
        slider->GetSelection(left, right);
        model.SetMinMax(slider->GetMin(), slider->GetMax());
        model.SetSelection(left, right);
        return model;
    }

    TestHome m_home;
    QTemporaryDir m_folder;
    std::unique_ptr<PageWindow> m_window = std::make_unique<PageWindow>();
    CQuillonDlg* m_page = m_window->page;
    PreviewPictureView* m_view = nullptr;
};

TEST_F(PreviewPage, ShowsTheFrameAtTheSelectedTasksBeginAndAtAMovedThumb) {
    mediagen::ClipSpec movie;
    movie.duration_seconds = 4.0;
    mediagen::ClipSpec quicktime;
    quicktime.container = "mov";
    quicktime.width = 400;
    quicktime.height = 200;
    const QString avi = MakeClip("movie.avi", movie);
    const QString mov = MakeClip("phone.MOV", quicktime);
    m_page->AddVideoFiles({avi, mov});

    // The task added last is shown, QuickTime or not.
    ExpectPicture(QSize(300, 150), 0);

    ClickRow(0);
    ExpectPicture(QSize(280, 210), 0);

    // The right thumb dragged to about two thirds: the picture at the new end.
    const RangeSliderModel before = SliderLayout();
    const PixelRect right_thumb = before.RightThumbRect();
    DragSlider((right_thumb.left + right_thumb.right) / 2, before.TrackWidth() * 2 / 3);
    double left = 0, right = 0;
    m_page->Controls().slider->GetSelection(left, right);
    ASSERT_LT(right, 3.5);
    EXPECT_DOUBLE_EQ(m_page->Tasks()[0].end_seconds, right);
    ExpectPicture(QSize(280, 210), int(std::floor(right * 25 + 1e-9)));

    // The whole range dragged: the picture at its new begin.
    const RangeSliderModel range = SliderLayout();
    const PixelRect bar = range.BarRect();
    const int bar_x = (bar.left + bar.right) / 2;
    DragSlider(bar_x, bar_x + range.TrackWidth() / 5);
    m_page->Controls().slider->GetSelection(left, right);
    ASSERT_GT(left, 0.3);
    EXPECT_DOUBLE_EQ(m_page->Tasks()[0].begin_seconds, left);
    ExpectPicture(QSize(280, 210), int(std::floor(left * 25 + 1e-9)));

    // A key moves the selection to the QuickTime task: its own picture at its begin.
    QTest::keyClick(m_page->Controls().task_list, Qt::Key_Down);
    ExpectPicture(QSize(300, 150), 0);
    // And back: the first task at its trimmed begin.
    QTest::keyClick(m_page->Controls().task_list, Qt::Key_Up);
    ExpectPicture(QSize(280, 210), int(std::floor(left * 25 + 1e-9)));

    // Removing the shown task shows the one that takes its row.
    QTest::mouseClick(m_page->Controls().remove, Qt::LeftButton);
    ASSERT_EQ(m_page->Tasks().size(), 1u);
    ExpectPicture(QSize(300, 150), 0);
}

// Moving the window shows the picture at the task's begin again, unless a play is on.
TEST_F(PreviewPage, MovingTheWindowShowsTheBeginAgainWhenNothingPlays) {
    mediagen::ClipSpec spec;
    spec.duration_seconds = 4.0;
    m_page->AddVideoFiles({MakeClip("movie.avi", spec)});
    ExpectPicture(QSize(280, 210), 0);
    const RangeSliderModel layout = SliderLayout();
    const PixelRect right_thumb = layout.RightThumbRect();
    DragSlider((right_thumb.left + right_thumb.right) / 2, layout.TrackWidth() / 2);
    double left = 0, right = 0;
    m_page->Controls().slider->GetSelection(left, right);
    ExpectPicture(QSize(280, 210), int(std::floor(right * 25 + 1e-9)));

    m_window->frame.move(m_window->frame.pos() + QPoint(40, 30));
    ExpectPicture(QSize(280, 210), 0);

    QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) >= 5; }, 10000));
    m_window->frame.move(m_window->frame.pos() + QPoint(-40, -30));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) >= 15; }, 10000)); // the play went on
}

TEST_F(PreviewPage, PlayAndPauseButtonsRunTheTrimRangeAndPlayRunsAgainAfterTheEnd) {
    mediagen::ClipSpec spec;
    spec.duration_seconds = 1.6;
    m_page->AddVideoFiles({MakeClip("short.avi", spec)});
    ExpectPicture(QSize(280, 210), 0);
    const int last = 39; // the picture at the task's end, 1.56 s

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) > 0; }, 10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) == last; }, 10000))
            << "still " << FrameIndexOf(m_view->Picture()) << ", not " << last;
        // Back to the begin to show that the next click plays the range again.
        if (run == 0) {
            QTest::qWait(100);
            QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) < last; }, 10000));
            ASSERT_TRUE(QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) == last; }, 10000))
                << "still " << FrameIndexOf(m_view->Picture()) << ", not " << last;
        }
    }

    // Pause holds the picture; play goes on from it.
    QTest::qWait(100);
    QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return FrameIndexOf(m_view->Picture()) >= 3 && FrameIndexOf(m_view->Picture()) < 20; }, 10000));
    QTest::mouseClick(m_page->Controls().pause, Qt::LeftButton);
    QTest::qWait(50); // a picture already on its way may still land
    const int held = FrameIndexOf(m_view->Picture());
    QTest::qWait(400);
    EXPECT_EQ(FrameIndexOf(m_view->Picture()), held);
    QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return FrameIndexOf(m_view->Picture()) == last; }, 10000))
        << "still " << FrameIndexOf(m_view->Picture()) << ", not " << last;
}

// The trim range by keys: a second a step (Shift: ten), Home and End, the begin a frame before the end at
// the nearest, and the picture follows every move; while a thumb is dragged the picture follows it before
// the release.
TEST_F(PreviewPage, KeysAndDragsMoveTheTrimRangeAndThePictureFollowsThem) {
    mediagen::ClipSpec spec;
    spec.duration_seconds = 24.0;
    spec.width = 160;
    spec.height = 120;
    m_page->AddVideoFiles({MakeClip("long.avi", spec)});
    ExpectPicture(QSize(280, 210), 0);
    CRangeSlider* slider = m_page->Controls().slider;
    const TaskRecord& task = m_page->Tasks()[0];
    const double end = task.end_seconds;
    const double frame = 1.0 / 25; // the clip's
    ASSERT_DOUBLE_EQ(OneFrameSeconds(task), frame);
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double begin;
    };
    // The left thumb takes the keys until another part is pressed.
    slider->setFocus();
    for (const KeyCase& key : {KeyCase{Qt::Key_Right, {}, 1}, KeyCase{Qt::Key_Right, Qt::ShiftModifier, 11},
                               KeyCase{Qt::Key_Left, {}, 10}, KeyCase{Qt::Key_End, {}, end - frame},
                               KeyCase{Qt::Key_Right, Qt::ShiftModifier, end - frame},
                               KeyCase{Qt::Key_Home, {}, 0}, KeyCase{Qt::Key_Right, Qt::ShiftModifier, 10}}) {
        SCOPED_TRACE(::testing::Message() << "key " << key.key << " to " << key.begin);
        QTest::keyClick(slider, key.key, key.modifiers);
        EXPECT_DOUBLE_EQ(task.begin_seconds, key.begin);
        EXPECT_DOUBLE_EQ(task.end_seconds, end);
        ExpectPicture(QSize(280, 210), int(std::floor(std::min(key.begin, end - 0.04) * 25 + 1e-9)));
    }
    // The right thumb, pressed, takes the keys: Shift+Left three times stops a frame after the begin.
    const RangeSliderModel layout = SliderLayout();
    const PixelRect right_thumb = layout.RightThumbRect();
    const QPoint on_right((right_thumb.left + right_thumb.right) / 2, slider->height() / 2);
    QTest::mouseClick(slider, Qt::LeftButton, {}, on_right);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(slider, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(task.begin_seconds, 10);
    EXPECT_DOUBLE_EQ(task.end_seconds, 10 + frame);
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(task.end_seconds, 11 + frame);
    ExpectPicture(QSize(280, 210), 276);

    // A drag of the right thumb: the picture follows before the button is released.
    const RangeSliderModel now = SliderLayout();
    const PixelRect thumb = now.RightThumbRect();
    const int y = slider->height() / 2;
    QTest::mousePress(slider, Qt::LeftButton, {}, QPoint((thumb.left + thumb.right) / 2, y));
    QTest::mouseMove(slider, QPoint(now.TrackWidth() - 10, y));
    double left = 0, right = 0;
    slider->GetSelection(left, right);
    ASSERT_GT(right, 15);
    ExpectPicture(QSize(280, 210), int(std::floor(right * 25 + 1e-9)));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(now.TrackWidth() - 10, y));
}

TEST_F(PreviewPage, APlayShowsItsPositionOnTheSliderAndOverThePicture) {
    mediagen::ClipSpec spec;
    spec.duration_seconds = 3.0;
    m_page->AddVideoFiles({MakeClip("clip.avi", spec)});
    ExpectPicture(QSize(280, 210), 0);
    CRangeSlider* slider = m_page->Controls().slider;
    auto* position = m_page->Controls().preview_frame->findChild<QLabel*>("play position");
    ASSERT_NE(position, nullptr);
    EXPECT_TRUE(std::isnan(slider->PlayPosition()));
    EXPECT_FALSE(position->isVisible());

    QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slider->PlayPosition() >= 1.0; }, 10000));
    EXPECT_TRUE(position->isVisible());
    EXPECT_EQ(position->text(), "00:00:01");
    QTest::mouseClick(m_page->Controls().pause, Qt::LeftButton);
    EXPECT_FALSE(std::isnan(slider->PlayPosition()));
    // A picture asked for (a thumb moved) ends the play and its mark.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_TRUE(std::isnan(slider->PlayPosition()));
    EXPECT_FALSE(position->isVisible());
}

TEST_F(PreviewPage, ASourceWithoutPicturesKeepsTheFadingPicture) {
    mediagen::ClipSpec sound;
    sound.container = "mp4";
    sound.video = false;
    m_page->AddVideoFiles({MakeClip("sound.mp4", sound)});
    QTest::qWait(500);
    EXPECT_TRUE(m_page->Controls().fading_picture->isVisible());
    EXPECT_FALSE(m_page->Controls().preview_frame->isVisible());
    QTest::mouseClick(m_page->Controls().play, Qt::LeftButton);
    QTest::qWait(300);
    EXPECT_FALSE(m_page->Controls().preview_frame->isVisible());

    // A source with pictures after it shows them; removing it brings the fading picture back.
    m_page->AddVideoFiles({MakeClip("movie.avi", mediagen::ClipSpec{})});
    ExpectPicture(QSize(280, 210), 0);
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickButton("Remove All")); // the row was not converted: asked first
    QTest::mouseClick(m_page->Controls().remove_all, Qt::LeftButton);
    EXPECT_EQ(modals.Pending(), 0);
    EXPECT_TRUE(m_page->Controls().fading_picture->isVisible());
    EXPECT_FALSE(m_page->Controls().preview_frame->isVisible());
}

} // namespace
