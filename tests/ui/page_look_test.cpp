// What the page paints: its background picture behind the controls, at the page's own size; the controls'
// places as the page grows, the list's columns at their first widths, and boxes that look disabled.
#include "page_test_support.h"

#include "jobs/run/progress_display.h"
#include "jobs/task/task_list.h"
#include "shell/artwork_picture.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "shell/skin_engine.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <functional>

namespace {

bool Near(QRgb a, QRgb b) {
    const int tolerance = 3;
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// The page as the program shows it: skinned, its frame shown.
struct SkinnedPage {
    TestHome home;
    SkinEngine skin;
    CMainFrameDlg frame;
    CQuillonDlg* page = nullptr;
    SkinnedPage() {
        CQuillonApp::StartSkin(skin);
        page = MakeProgramPage(frame, skin, std::make_shared<PowerOffLog>());
        frame.SetPage(page, skin);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }
    const PageControls& Controls() const { return page->Controls(); }
};

TEST(PageLook, TheBackgroundPictureFillsThePageBehindItsControls) {
    TestHome home;
    PageWindow window;
    CQuillonDlg* page = window.page;
    const QImage shown = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage background = ArtworkPicture::FromResource(185)
                                  .Render(page->size(), shown.devicePixelRatio())
                                  .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(background.isNull());
    ASSERT_EQ(shown.size(), background.size());
    // Places where no control lies: the strip right of the buttons, between the list and the folder row,
    // below the settings group, the bottom left corner.
    for (const QPoint place : {QPoint(774, 300), QPoint(760, 20), QPoint(400, 175), QPoint(400, 470),
                               QPoint(60, 560), QPoint(770, 590)})
        EXPECT_TRUE(Near(shown.pixel(place), background.pixel(place)))
            << "at (" << place.x() << ", " << place.y() << "): " << std::hex << shown.pixel(place) << " vs "
            << background.pixel(place);
    // The picture is no single colour, so a plain fill would not pass for it.
    EXPECT_NE(background.pixel(QPoint(760, 20)), background.pixel(QPoint(60, 560)));
}

// Every choice of every drop-down list shows whole in its box, in the skin's font, as the program shows them:
// "480x272 (Zune HD)" was painted as "480x272 (Zune ...".
TEST(PageLook, EveryChoiceShowsWholeInItsSkinnedBox) {
    SkinnedPage shown;
    const PageControls& c = shown.Controls();
    std::vector<ComboChoiceBox*> boxes(c.setting_boxes.begin(), c.setting_boxes.end());
    boxes.push_back(c.profile);
    boxes.push_back(c.simultaneous);
    for (ComboChoiceBox* box : boxes) {
        ASSERT_EQ(box->property("skin").toString(), "combo");
        for (int i = 0; i < box->ItemCount(); ++i) {
            box->SetSelectedIndex(i);
            EXPECT_EQ(box->PaintedText().toStdString(), box->ShownText().simplified().toStdString());
        }
    }
}

// The output folder's row at the designed size, larger, and maximised: the field takes the width and the
// buttons right of it follow the right edge, over nothing and inside the page.
TEST(PageLook, TheOutputFolderRowsButtonsFollowTheRightEdge) {
    SkinnedPage shown;
    const PageControls& c = shown.Controls();
    auto check = [&](const char* size) {
        SCOPED_TRACE(size);
        const QRect field = c.output_folder->geometry();
        const QRect browse = c.browse->geometry();
        const QRect rules = c.output_rules->geometry();
        EXPECT_FALSE(browse.intersects(field));
        EXPECT_FALSE(rules.intersects(field));
        EXPECT_FALSE(rules.intersects(browse));
        EXPECT_LT(field.right(), browse.left());
        EXPECT_LT(browse.right(), rules.left());
        EXPECT_LE(rules.right(), shown.page->width());
        // Beside the list's buttons, as at the designed size.
        EXPECT_EQ(rules.left(), c.add->geometry().left());
    };
    check("designed");
    shown.frame.resize(1100, 800);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.page->width() > 1000; }, 2000));
    check("1100 by 800");
    shown.frame.showMaximized();
    const QSize screen = shown.frame.screen()->availableGeometry().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.frame.width() >= screen.width() - 20; }, 2000));
    check("maximised");
}

// At the window's first size the Profile and Progress columns show a usual profile's name and every
// progress text whole, in the list's own font.
TEST(PageLook, TheProfileAndProgressColumnsShowTheirUsualTextsWholeAtTheFirstSize) {
    SkinnedPage shown;
    const PageControls& c = shown.Controls();
    const QFontMetrics metrics(c.task_list->font());
    constexpr int progress_column = 4, profile_column = 5;
    // The cell's room for its text: the bar keeps a pixel left and two right, a text two pixels left.
    auto fits = [&](const std::string& text, int column, int margins) {
        const int room = c.task_list->columnWidth(column) - margins;
        const int needed = metrics.horizontalAdvance(QString::fromStdString(text));
        return needed <= room ? ::testing::AssertionSuccess()
                              : ::testing::AssertionFailure() << '"' << text << "\" needs " << needed
                                                              << " pixels, the column has " << room;
    };
    for (const char* profile : {"Phone - H.264 480p", "Zune - H.264 320x240", custom_profile_text})
        EXPECT_TRUE(fits(profile, profile_column, 2));

    TaskRecord task;
    task.end_seconds = 3 * 3600;
    task.done_seconds = 4860;
    task.speed = 0.3;
    std::vector<std::string> progress = {"Starting\u2026", "Finished", "Failed", "Stopped"};
    progress.push_back(ProgressCellOf(task).text); // a first pass: nothing written yet
    task.output_kb = 1264189;                      // " 45.50%  1234.56MB   Remain Time:05:30:00"
    progress.push_back(ProgressCellOf(task).text);
    for (const std::string& text : progress)
        EXPECT_TRUE(fits(text, progress_column, 3));
}

// A box that takes no choice (a profile's values, a converting row's settings) looks greyed beside one that
// takes a choice, whether it shows one of its items or a value of a profile none of them holds: the disabled
// boxes once kept the enabled ones' dark blue and passed for enabled.
TEST(PageLook, ADisabledBoxLooksGreyedWhateverItShows) {
    SkinnedPage shown;
    ComboChoiceBox* box = shown.Controls().Box(SettingList::vsize);
    // The mean lightness of the box's text room (its drop-down button left out), 0 to 255.
    auto lightness = [&] {
        const QImage picture = box->grab().toImage();
        long long sum = 0, count = 0;
        for (int y = 2; y < picture.height() - 2; ++y)
            for (int x = 2; x < picture.width() - 20; ++x, ++count)
                sum += qGray(picture.pixel(x, y));
        return int(sum / std::max(count, 1LL));
    };
    struct Case {
        const char* name;
        std::function<void()> show;
    };
    const Case cases[] = {{"an item", [&] { box->SetSelectedIndex(1); }},
                          {"a profile's value", [&] { box->ShowText("123x45 (odd)"); }}};
    for (const Case& c : cases) {
        c.show();
        box->setEnabled(true);
        const int enabled = lightness();
        box->setEnabled(false);
        const int disabled = lightness();
        // Dark blue to the page's light grey.
        EXPECT_GT(disabled, enabled + 80) << c.name << ": enabled " << enabled << ", disabled " << disabled;
    }
}

} // namespace
