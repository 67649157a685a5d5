// Folders added from the window: the "…" beside Add offers a folder, whose videos come in with their
// sub-folders, shown in the Output column and, with the whole source path, in the Source cell's tooltip;
// Ctrl+O opens Add's file dialog.
#include "page_test_support.h"

#include "jobs/task/task_list.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/quillon_dlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QHelpEvent>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test gets its own home folder, source folder and window. The order of the members matters
// because page is read from window, and c from page, during construction.
class AddFolderPageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    std::unique_ptr<PageWindow> window = std::make_unique<PageWindow>();
    CQuillonDlg* page = window->page;
    const PageControls& c = page->Controls();

    // Searches the rows one by one for the source path. If none matches, it records a non-fatal
    // failure and returns -1, so callers follow it with ASSERT_GE.
    int RowOf(const std::string& path) const {
        for (size_t row = 0; row < page->Tasks().size(); ++row)
            if (page->Tasks()[row].source_path == path) return int(row);
        ADD_FAILURE() << "no row for " << path;
        return -1;
    }

    // What pointing at a cell shows, as the user sees it.
    QString PointedTooltip(int row, int column) {
        // Any tooltip left from earlier is hidden first, and the test waits until it is gone, so a
        // tooltip seen afterwards can only come from this help event.
        QToolTip::hideText();
        EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QWidget* rows = c.task_list->viewport();
        const QPoint at = c.task_list->visualRect(c.task_list->model()->index(row, column)).center();
        // A ToolTip help event at the cell's centre, carrying both viewport and global positions,
        // is what Qt sends when the pointer rests there.
        QHelpEvent help(QEvent::ToolTip, at, rows->mapToGlobal(at));
        QApplication::sendEvent(rows, &help);
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    }
};

TEST_F(AddFolderPageTest, AddFolderBringsTheTreesVideosEachShowingItsSubfolderAndItsWholePath) {
    // One clip sits at the top, one a level down and one two levels down. Two of them are both
    // named boat.avi, so only their sub-folders tell their outputs apart.
    fs::create_directories(sources / "talks");
    fs::create_directories(sources / "trips/sea");
    const std::string top = sources / "top.avi";
    const std::string talk = sources / "talks/boat.avi";
    const std::string trip = sources / "trips/sea/boat.avi";
    for (const std::string& path : {top, talk, trip})
        ASSERT_TRUE(MakeClip(path, 0.5));
    // This file must not become a row: the wait below asks for exactly three rows.
    sources.Touch("talks/notes.txt", "not a video");

    ModalDriver modals;
    modals.Expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        ModalDriver::ChooseFolder(sources.Path())(modal);
    });
    EXPECT_TRUE(ChooseFromMenu([&](const bool&) { QTest::mouseClick(c.add_menu, Qt::LeftButton); },
                               QString::fromUtf8("Add folder\u2026")));
    // Both conditions must hold: the folder dialog was answered, and all three videos were added.
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0 && RowCount(*page) == 3; }, 20000));
    EXPECT_EQ(modals.Unexpected(), 0);

    struct Shown {
        std::string source;
        std::string subfolder;
        QString output;
    };
    // The Output column is the sub-folder joined to the name with .mp4, so trips/sea/boat.avi
    // shows "trips/sea/boat.mp4", and top.avi, at the top, has an empty sub-folder and shows
    // "top.mp4".
    for (const Shown& shown : {Shown{top, "", "top.mp4"}, Shown{talk, "talks", "talks/boat.mp4"},
                               Shown{trip, "trips/sea", "trips/sea/boat.mp4"}}) {
        SCOPED_TRACE(shown.source);
        const int row = RowOf(shown.source);
        ASSERT_GE(row, 0);
        EXPECT_EQ(page->Tasks()[size_t(row)].output_subfolder, shown.subfolder);
        EXPECT_EQ(CellText(*page, row, 3), shown.output);
        EXPECT_EQ(CellText(*page, row, 0), fs::path(shown.source).filename().string().c_str());
        // The tooltip only has to contain the whole source path, not match it exactly.
        EXPECT_TRUE(PointedTooltip(row, 0).contains(QString::fromStdString(shown.source)));
    }
}

TEST_F(AddFolderPageTest, CtrlOOpensAddsFileDialogAndTheMenuNamesTheKey) {
    ASSERT_TRUE(MakeClip(sources / "clip.avi", 0.5));
    // The frame must be the active window before Ctrl+O is sent to the list.
    window->frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window->frame));
    ModalDriver modals;
    modals.Expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // ExistingFiles mode marks this as Add's file dialog, not the folder chooser, which uses
        // Directory mode.
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        ModalDriver::ChooseFiles(sources.Path(), {"clip.avi"})(modal);
    });
    QTest::keyClick(c.task_list, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0 && RowCount(*page) == 1; }, 20000));
    EXPECT_EQ(CellText(*page, 0, 0), "clip.avi");
    EXPECT_EQ(CellText(*page, 0, 3), "clip.mp4"); // a file added by itself goes into no sub-folder

    // The same dialog from the menu beside Add, whose entry teaches the key.
    modals.Expect(ModalDriver::PressEscape());
    EXPECT_TRUE(ChooseFromMenu([&](const bool&) { QTest::mouseClick(c.add_menu, Qt::LeftButton); },
                               QString::fromUtf8("Add videos\u2026\tCtrl+O")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, 5000));
    ASSERT_EQ(modals.Seen().size(), 2u);
    EXPECT_EQ(modals.Seen()[1].kind, "QFileDialog");
    EXPECT_EQ(modals.Unexpected(), 0);
}

} // namespace
