// What the page paints: its background picture behind the controls, at the page's own size.
#include "page_test_support.h"

#include "shell/artwork_picture.h"
#include "shell/main_frame_dlg.h"
#include "shell/quillon_app.h"
#include "shell/skin_engine.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QImage>
#include <QTest>

#include <cstdlib>

namespace {

bool Near(QRgb a, QRgb b) {
    const int tolerance = 3;
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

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
    TestHome home;
    SkinEngine skin;
    CQuillonApp::StartSkin(skin);
    CMainFrameDlg frame;
    CQuillonDlg* page = MakeProgramPage(frame, skin, std::make_shared<PowerOffLog>());
    frame.SetPage(page, skin);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const PageControls& c = page->Controls();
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

} // namespace
