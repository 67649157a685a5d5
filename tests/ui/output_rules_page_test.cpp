// The "Output files" dialog beside Browse, with real clicks and keys: a name pattern that cannot be used is
// said and keeps the dialog open; an accepted one shows at once in the Output column, and the run writes that
// name into the sub-folder of the tree the video was added with, skipping a video whose file is there.
#include "page_test_support.h"

#include "jobs/settings/output_rules_setting.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

TEST(OutputRulesPage, ThePatternShowsInTheOutputColumnAndTheRunWritesItIntoTheTreesSubfolder) {
    TestHome home;
    TempFolder sources, out;
    fs::create_directories(sources / "trip");
    ASSERT_TRUE(MakeClip(sources / "trip/beach.avi", 0.5));
    ASSERT_TRUE(MakeClip(sources / "trip/sea.avi", 0.5));
    fs::create_directories(out / "trip");
    out.Touch("trip/sea 320x240.mp4", "written last night");
    PageWindow window;
    CQuillonDlg* page = window.page;
    const PageControls& c = page->Controls();
    c.output_folder->setText(QString::fromStdString(out.Path()));
    page->AddVideoFiles({QString::fromStdString(sources.Path())});
    ASSERT_EQ(page->Tasks().size(), 2u);
    EXPECT_EQ(CellText(*page, 0, 3), "trip/beach.mp4");

    ModalDriver modals;
    modals.Expect([](QWidget* dialog) {
        auto* pattern = dialog->findChild<QLineEdit*>("name pattern");
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        auto* problem = dialog->findChild<QLabel*>("problem");
        auto type = [&](const QString& text) {
            pattern->setFocus();
            QTest::keyClick(pattern, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(pattern, text);
        };
        type("{name} {nope}");
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(problem->text().contains("nope")) << problem->text().toStdString();
        type("{name} {size}");
        auto* existing = dialog->findChild<QComboBox*>("existing rule");
        existing->setFocus();
        QTest::keyClick(existing, Qt::Key_Down); // "Skip the video"
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    QTest::mouseClick(c.output_rules, Qt::LeftButton);
    EXPECT_EQ(modals.Pending(), 0);
    EXPECT_EQ(CellText(*page, 0, 3), "trip/beach 320x240.mp4");
    EXPECT_EQ(RememberedOutputRules().name_pattern, "{name} {size}");
    EXPECT_EQ(RememberedOutputRules().existing, ExistingFileRule::skip);

    modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), static_cast<QWidget*>(c.start));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->IsConverting() && modals.Pending() == 0; }, 120000));
    EXPECT_EQ(page->Tasks()[0].status, task_finished) << page->Tasks()[0].failure_reason;
    EXPECT_TRUE(fs::is_regular_file(out / "trip/beach 320x240.mp4"));
    EXPECT_EQ(page->Tasks()[1].status, task_skipped);
    EXPECT_EQ(CellText(*page, 1, 4), "Skipped: its output file is already there");
    std::ifstream kept(out / "trip/sea 320x240.mp4");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "written last night");
    EXPECT_FALSE(fs::exists(out / "trip/sea 320x240_2.mp4"));
    EXPECT_EQ(modals.Unexpected(), 0);
}
