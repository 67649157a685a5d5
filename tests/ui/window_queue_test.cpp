// The window as a queue that tells the truth: the boxes show what a profile writes, the Output column the
// name a task will get, rows chosen, removed, converted again and played from the list, unreadable files
// reported together, and the window's choices, size and place remembered.
#include "page_test_support.h"

#include "jobs/settings/output_rules_setting.h"
#include "jobs/task/task_list.h"
#include "profiles/setting_boxes.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "shell/window_settings.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QToolButton>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QContextMenuEvent>
#include <QTest>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QHelpEvent>

#include <filesystem>
#include <fstream>

namespace {

// The longest RunToEnd waits for a run to stop and its final message to be answered. A run still
// going after 20 s fails the expectation instead of hanging the test.
constexpr int wait_ms = 20000;

// Each test gets its own home, source folder and output folder, and a new window writing into
// `out`. Members are destroyed in reverse order, so the window goes before the folders and the
// home it used are removed.
class WindowQueueTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    TempFolder out;
    // Replaced by Open, which destroys the window held before.
    std::unique_ptr<PageWindow> window;
    // Points into `window`, so it is renewed on every Open.
    CQuillonDlg* page = nullptr;

    void SetUp() override { Open(); }

    // Called by SetUp and again after a close, so a second window reads what the first one
    // remembered. Each new window is pointed at `out` so that every output lands in the test's
    // folder.
    void Open() {
        window = std::make_unique<PageWindow>();
        page = window->page;
        page->Controls().output_folder->setText(QString::fromStdString(out.Path()));
    }
    const PageControls& c() const { return page->Controls(); }

    // EXPECT, not ASSERT: gtest's fatal assertions return from the function, so they only fit
    // functions that return void. A clip that cannot be made is reported and its path still
    // returned.
    std::string Clip(const std::string& name, double seconds = 1.0) {
        const std::string path = sources / name;
        EXPECT_TRUE(MakeClip(path, seconds));
        return path;
    }
    // All paths go to the page in one call, in the given order.
    void Add(const std::vector<std::string>& paths) {
        QStringList list;
        for (const std::string& path : paths)
            list << QString::fromStdString(path);
        page->AddVideoFiles(list);
    }
    // Picks `text` in `box` with the keyboard, as a user does.
    static void Pick(ComboChoiceBox* box, const QString& text) {
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        box->setFocus();
        // Home first, so the count of Down presses is the index: a target of 3 is Home and three
        // Downs.
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        // Fails when the keys did not land on the item, for example because the box skipped an
        // item or ignored a key.
        ASSERT_EQ(box->currentIndex(), target);
    }
    // simplified collapses inner runs of blanks, so the item "256   kbps" compares equal to "256
    // kbps".
    QString Shown(SettingList list) const { return c().Box(list)->ShownText().simplified(); }
    // The cell's centre in viewport coordinates. The check box clicks use x = 8 on the row's y
    // instead.
    QPoint InList(int row, int column = 1) const {
        const QRect cell = c().task_list->visualRect(c().task_list->model()->index(row, column));
        return cell.center();
    }
    // The leading :: calls the free helper of the same name instead of this member.
    void ChooseFromRowMenu(int row, const QString& action) { ::ChooseFromRowMenu(*page, row, action); }
    // Runs every checked row to its end and answers the final message.
    void RunToEnd() {
        // The run's final message is expected once and answered with OK.
        ModalDriver modals;
        modals.Expect(ModalDriver::ClickOk());
        // ClickAt clicks the start/stop place and returns the widget hit there; it must be the
        // Start button.
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c().start);
        // Done only when the conversion has stopped and the final message has been answered.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->IsConverting() && modals.Pending() == 0; }, wait_ms));
    }
};

// A profile, the text it should put in some of the boxes, and the extension it gives the output
// name.
struct ProfileCase {
    const char* profile;
    std::vector<std::pair<SettingList, const char*>> shown;
    const char* extension;
};

// Each profile fills its boxes, greys every box and sets the output extension; then Customize
// brings back the choices made before any profile was picked.
TEST_F(WindowQueueTest, AProfileFillsEveryBoxWithWhatItWritesGreyedAndCustomGetsTheUsersChoicesBack) {
    using L = SettingList;
    // The listed boxes are only those with a known value; the greying below is checked on every
    // box.
    const ProfileCase cases[] = {
        {"Zune HD - H.264 480x272",
         {{L::vcodec, "H.264"}, {L::vsize, "480x272 (Zune HD)"}, {L::vbitrate, "1000 kbps"},
          {L::framerate, "29.97 fps"}, {L::aspect, "Keep shape"}, {L::acodec, "AAC-LC"}, {L::achannel, "Stereo"},
          {L::abitrate, "128 kbps"}, {L::asample, "44100 Hz"}, {L::avolume, "100%"}},
         ".mp4"},
        // Values none of the boxes' items hold are shown as written.
        {"Zune HD TV out - MPEG-4 720x480",
         {{L::vcodec, "MPEG-4"}, {L::vsize, "720x480 (NTSC)"}, {L::vbitrate, "2500 kbps"},
          {L::aspect, "Original"}, {L::abitrate, "160 kbps"}, {L::asample, "48000 Hz"}},
         ".mp4"},
        {"Zune HD - WMV 480x272", {{L::vcodec, "WMV"}, {L::vbitrate, "1200 kbps"}, {L::acodec, "WMA"}}, ".wmv"},
    };
    // One row, so that column 3 holds an output name to check.
    Add({Clip("clip.avi")});
    // The user's own choices first.
    Pick(c().Box(L::vsize), "640x360 (16:9)");
    Pick(c().Box(L::vbitrate), "256   kbps");
    for (const ProfileCase& profile : cases) {
        SCOPED_TRACE(profile.profile);
        Pick(c().profile, profile.profile);
        for (const auto& [list, text] : profile.shown)
            EXPECT_EQ(Shown(list), text) << SettingListName(list);
        for (SettingList list : AllSettingLists())
            EXPECT_FALSE(c().Box(list)->isEnabled()) << SettingListName(list);
        // Column 3 of row 0 is the output name: "clip" plus the profile's extension.
        EXPECT_EQ(CellText(*page, 0, 3), QString("clip") + profile.extension);
    }
    // Picked after three profiles have overwritten the boxes, so the user's values must have been
    // kept apart from them.
    Pick(c().profile, "Customize Zune Setting");
    EXPECT_EQ(Shown(L::vsize), "640x360 (16:9)");
    EXPECT_EQ(Shown(L::vbitrate), "256 kbps");
    EXPECT_TRUE(c().Box(L::vsize)->isEnabled());
}

TEST_F(WindowQueueTest, TheVideoCodecDecidesTheAudioCodecAndTheOutputNamesExtension) {
    Add({Clip("clip.avi")});
    struct Case {
        const char* video;
        const char* audio;
        const char* output;
    };
    // The extension follows the codec: WMV gives ".wmv", both other codecs ".mp4".
    for (const Case& codec : {Case{"WMV", "WMA", "clip.wmv"}, Case{"H.264", "AAC-LC", "clip.mp4"},
                              Case{"MPEG-4", "AAC-LC", "clip.mp4"}}) {
        SCOPED_TRACE(codec.video);
        Pick(c().Box(SettingList::vcodec), codec.video);
        EXPECT_EQ(Shown(SettingList::acodec), codec.audio);
        EXPECT_FALSE(c().Box(SettingList::acodec)->isEnabled()); // the container decides it
        EXPECT_EQ(CellText(*page, 0, 3), codec.output);
        // Behind the box's text, the settings hold the engine's codec name: "wmav2" for WMA and
        // "libfaac" for AAC-LC.
        EXPECT_EQ(page->ShownOutputSettings().acodec, std::string(codec.audio) == "WMA" ? "wmav2" : "libfaac");
    }
}

TEST_F(WindowQueueTest, TheOutputColumnShowsTheNumberedNameTheFolderAndEarlierRowsMakeNecessary) {
    Pick(c().Box(SettingList::vcodec), "H.264");
    // A file already in the output folder, so taken.avi must become taken_2.mp4.
    std::ofstream(out / "taken.mp4") << "x";
    TempFolder other;
    // Same base name as a source in `sources`, but in another folder, so both map to same.mp4 and
    // the second needs _2.
    const std::string twin = other / "same.avi";
    ASSERT_TRUE(MakeClip(twin, 1.0));
    Add({Clip("taken.avi"), Clip("same.avi"), twin, Clip("free.avi")});
    ASSERT_EQ(RowCount(*page), 4);
    EXPECT_EQ(CellText(*page, 0, 3), "taken_2.mp4");
    EXPECT_EQ(CellText(*page, 1, 3), "same.mp4");
    EXPECT_EQ(CellText(*page, 2, 3), "same_2.mp4");
    EXPECT_EQ(CellText(*page, 3, 3), "free.mp4");
    // An unchecked row writes nothing, so the next one of its name keeps the plain name.
    QTest::mouseClick(c().task_list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(8, InList(1).y()));
    EXPECT_FALSE(page->Tasks()[1].checked);
    // With row 1 unchecked, row 2 no longer collides and takes the plain name.
    EXPECT_EQ(CellText(*page, 2, 3), "same.mp4");
    // Row 1 is still the current row after the click, so Space toggles its box again.
    QTest::keyClick(c().task_list, Qt::Key_Space); // and back in
    EXPECT_TRUE(page->Tasks()[1].checked);
    EXPECT_EQ(CellText(*page, 2, 3), "same_2.mp4");

    RunToEnd();
    EXPECT_EQ(page->Tasks()[0].status, task_finished);
    EXPECT_TRUE(std::filesystem::exists(out / "taken_2.mp4"));
    // The numbered names are the files actually written.
    EXPECT_TRUE(std::filesystem::exists(out / "same_2.mp4"));
    // Finished rows keep the name they were written to, whatever is chosen next.
    Pick(c().Box(SettingList::vcodec), "WMV");
    EXPECT_EQ(CellText(*page, 0, 3), "taken_2.mp4");
    EXPECT_EQ(CellText(*page, 3, 3), "free.mp4");
}

TEST_F(WindowQueueTest, RowsAreChosenRemovedConvertedAgainAndPlayedFromTheList) {
    Add({Clip("a.avi"), Clip("b.avi"), Clip("c.avi")});
    QList<QUrl> opened;
    // Replaces the desktop call with one that records the URL and reports success, so nothing is
    // launched.
    page->SetDesktopOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    QWidget* rows = c().task_list->viewport();

    // Several rows: a click and a Ctrl+click; Delete removes both.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, InList(0));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, InList(2));
    // Ctrl+click adds row 2 to row 0 instead of replacing it.
    EXPECT_EQ(c().task_list->SelectedRows(), (std::vector<int>{0, 2}));
    QTest::keyClick(c().task_list, Qt::Key_Delete);
    ASSERT_EQ(RowCount(*page), 1);
    // Rows 0 and 2 are gone, so the old row 1 (b.avi) is now row 0.
    EXPECT_EQ(CellText(*page, 0, 0), "b.avi");

    Add({Clip("d.avi")});
    // Converts both b and d; b.mp4 and d.mp4 now exist in `out`.
    RunToEnd();
    EXPECT_EQ(CellText(*page, 0, 4), "Finished");

    // A double click on the finished row plays its output.
    // (A double click arrives as press, release, double click, release.)
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, InList(0));
    QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, InList(0));
    QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, InList(0));
    // Exactly one open for the whole sequence.
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QString::fromStdString(page->Tasks()[0].output_path)));

    // The row menu: Convert again sets the row back, so the next Start converts it beside the first file.
    const auto choose = [&](int row, const QString& action) { ChooseFromRowMenu(row, action); };
    choose(0, "Play output");
    EXPECT_EQ(opened.size(), 2);
    choose(0, "Open output folder");
    ASSERT_EQ(opened.size(), 3);
    // The folder opened is the output folder set in Open.
    EXPECT_EQ(opened[2], QUrl::fromLocalFile(QString::fromStdString(out.Path())));
    choose(0, "Convert again");
    EXPECT_EQ(page->Tasks()[0].status, task_not_converted);
    EXPECT_EQ(CellText(*page, 0, 4), "");
    // b.mp4 was written by the first run, so the new name is numbered: b_2.mp4.
    EXPECT_EQ(CellText(*page, 0, 3), "b_2.mp4");
    // The check box of a row: Space on the selected row, and a click on the box itself.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, InList(1));
    QTest::keyClick(c().task_list, Qt::Key_Space);
    EXPECT_FALSE(page->Tasks()[1].checked);
    // The second toggle is a click on the box at x = 8.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, QPoint(8, InList(1).y()));
    EXPECT_TRUE(page->Tasks()[1].checked);
    choose(1, "Remove");
    // Only b's row is left.
    EXPECT_EQ(RowCount(*page), 1);
}

// A row that fails says why in its tooltip; the final message names the file with the reason, and its
// "Open Output Folder" button asks the desktop to show the folder the run wrote into.
TEST_F(WindowQueueTest, AFailedRowSaysWhyAndTheFinalMessageOpensTheOutputFolder) {
    const std::string gone = Clip("gone.avi");
    Add({Clip("good.avi"), gone});
    ASSERT_EQ(page->Tasks().size(), 2u);
    // Removed after it was added, so the row exists and only its conversion fails.
    std::filesystem::remove(gone); // its conversion fails

    // Collects the URLs the page asks the desktop to open; read at the check on opened.urls.
    OpenedUrls opened;
    QString text, details;
    ModalDriver modals;
    // Reads the message before pressing its button, because the button closes it.
    modals.Expect([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text().simplified();
        details = box->informativeText();
        ModalDriver::ClickButton("Open Output Folder")(modal);
    });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c().start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals));

    // simplified turns the message's line breaks into single blanks, which gives this exact text.
    EXPECT_EQ(text, "Conversion finished , 1 of 2 files failed .");
    EXPECT_EQ(page->Tasks()[0].status, task_finished);
    // Must not be empty, or the contains checks below would pass on any text.
    const std::string reason = page->Tasks()[1].failure_reason;
    ASSERT_FALSE(reason.empty());
    EXPECT_TRUE(details.contains("gone.avi")) << details.toStdString();
    EXPECT_TRUE(details.contains(QString::fromStdString(reason))) << details.toStdString();
    // Column 4 is the progress column, whose tooltip carries "Failed: " and the reason.
    const QModelIndex progress = c().task_list->model()->index(1, 4);
    EXPECT_EQ(progress.data(Qt::ToolTipRole).toString().toStdString(), "Failed: " + reason);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(out.Path())));

    // Pointing at any cell of the failed row shows its reason.
    for (int column = 0; column < c().task_list->model()->columnCount(); ++column) {
        // The tooltip is hidden and its closing awaited, so each column's text is read fresh and
        // not left over from the column before.
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        const QPoint at = InList(1, column);
        // A ToolTip help event sent straight to the viewport, as the pointer resting on the cell
        // would send it.
        QHelpEvent help(QEvent::ToolTip, at, c().task_list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(c().task_list->viewport(), &help);
        EXPECT_TRUE(QToolTip::text().contains(QString::fromStdString(reason))) << column;
    }
    QToolTip::hideText();

    // Show log opens the row's log beside the window, the engine's words in copyable text.
    ChooseFromRowMenu(1, "Show log");
    QWidget* log_window = nullptr;
    // The log window is found by its object name among the top-level windows and waited for until
    // it is visible.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "task log" && top->isVisible()) log_window = top;
        return log_window != nullptr;
    }, 3000));
    EXPECT_FALSE(log_window->isModal());
    auto* log_text = log_window->findChild<QPlainTextEdit*>("log text");
    ASSERT_NE(log_text, nullptr);
    EXPECT_TRUE(log_text->isReadOnly());
    EXPECT_TRUE(log_text->toPlainText().contains("Command: ")) << log_text->toPlainText().toStdString();
    EXPECT_TRUE(log_text->toPlainText().contains("gone.avi"));
    log_window->close();

    // Retry failed runs the failed row again, once its source is back; the finished row is not converted again.
    ASSERT_TRUE(MakeClip(gone, 1.0));
    const std::string first_output = page->Tasks()[0].output_path;
    modals.Expect(ModalDriver::ClickOk());
    // Chosen from the finished row's menu, yet it runs only the failed row.
    ChooseFromRowMenu(0, "Retry failed");
    ASSERT_TRUE(WaitForRunEnd(*page, modals));
    EXPECT_EQ(page->Tasks()[1].status, task_finished);
    // The finished row keeps its output, so it was not written again.
    EXPECT_EQ(page->Tasks()[0].output_path, first_output);
    // The retry run finished one file: the formerly failed one.
    EXPECT_EQ(page->Driver().LastRun().finished, 1);
    ChooseFromRowMenu(0, "Clear finished rows");
    // Both rows are finished now, so none is left.
    EXPECT_EQ(RowCount(*page), 0);
}

TEST_F(WindowQueueTest, UnreadableFilesAreReportedTogetherAndFoldersGiveTheVideosInside) {
    const std::filesystem::path folder = sources / "holiday";
    std::filesystem::create_directories(folder / "day two");
    std::filesystem::create_directories(sources / "empty");
    ASSERT_TRUE(MakeClip(folder / "one.avi", 1.0));
    ASSERT_TRUE(MakeClip(folder / "day two" / "two.mp4", 1.0));
    // Inside the folder, but not a video: it is passed over without being named in the message.
    std::ofstream(folder / "notes.txt") << "not a video";
    const std::string broken = MakeBrokenFile(sources, "broken.avi");
    const std::string missing = sources / "missing.avi";

    ModalDriver modals;
    // A single OK is expected for all the files that failed, not one message per file.
    modals.Expect(ModalDriver::ClickOk());
    page->AddVideoFiles({QString::fromStdString(missing), QString::fromStdString(broken),
                         QString::fromStdString(folder), QString::fromStdString(sources / "empty")});
    ASSERT_EQ(modals.Seen().size(), 1u) << "one message for every file that could not be added";
    const QString text = modals.Seen()[0].text;
    // Three files: the missing one, the broken one and the empty folder; notes.txt does not count.
    EXPECT_TRUE(text.startsWith("These 3 files could not be added:")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromStdString(missing) + ": the file does not exist"));
    EXPECT_TRUE(text.contains(QString::fromStdString(broken) + ": not a video the program can read"));
    EXPECT_TRUE(text.contains(QString::fromStdString(sources / "empty") + ": a folder with no videos"));
    ASSERT_EQ(RowCount(*page), 2);
    // The video from the subfolder comes first, then the one at the folder's top.
    EXPECT_EQ(CellText(*page, 0, 0), "two.mp4");
    EXPECT_EQ(CellText(*page, 1, 0), "one.avi");
}

// A folder added keeps its tree under the output folder.
TEST_F(WindowQueueTest, AFolderKeepsItsTreeUnderTheOutputFolder) {
    const std::filesystem::path folder = sources / "trip";
    std::filesystem::create_directories(folder / "day one");
    ASSERT_TRUE(MakeClip(folder / "day one" / "a.avi", 1.0));
    ASSERT_TRUE(MakeClip(folder / "b.avi", 1.0));
    page->AddVideoFiles({QString::fromStdString(folder)});
    ASSERT_EQ(RowCount(*page), 2);
    RunToEnd();
    // a.avi lay in "day one" below the added folder, so its output lands in the same subfolder of
    // `out`.
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "day one/a.mp4"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "b.mp4"));
}

// The add dialog is caught, its filters are read and it is cancelled.
TEST_F(WindowQueueTest, TheAddDialogOffersEveryContainerTheEngineReadsAndAllFiles) {
    QStringList filters;
    ModalDriver modals;
    modals.Expect([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->reject();
    });
    EXPECT_EQ(ClickAt(page, page_place::add), c().add);
    ASSERT_FALSE(filters.isEmpty());
    for (const char* extension : {"mp4", "m4v", "mkv", "webm", "3gp", "ts", "mts", "m2ts", "ogv", "mxf", "avi",
                                  "wmv", "rmvb", "flv"}) {
        const QString pattern = QString("*.%1").arg(extension);
        // filters[0] is split at blanks and parentheses, so each pattern must appear there as a
        // whole word.
        EXPECT_TRUE(filters[0].split(QRegularExpression("[ ()]")).contains(pattern)) << extension;
        // "*.ts" must be followed by a blank or ')', so "*.mts" and "*.m2ts" do not count for
        // "ts". Two hits: the All Supported entry and the extension's own.
        EXPECT_EQ(filters.filter(QRegularExpression(QString("\\(.*\\*\\.%1[ )]").arg(extension))).size(), 2)
            << extension << ": in All Supported and an entry of its own";
    }
    // The catch-all entry comes last.
    EXPECT_EQ(filters.last(), "All files (*)");
}

TEST_F(WindowQueueTest, AnEmptyListShowsAHintUntilAVideoIsAdded) {
    EXPECT_EQ(c().task_list->EmptyText(), "Drop videos here, or click Add");
    // Counts pixels darker than gray 160 in the middle third of the rows, where the hint is drawn.
    const auto dark_pixels = [&] {
        const QImage shot = c().task_list->viewport()->grab().toImage();
        int count = 0;
        for (int y = shot.height() / 3; y < shot.height() * 2 / 3; ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += qGray(shot.pixel(x, y)) < 160;
        return count;
    };
    EXPECT_GT(dark_pixels(), 30);
    c().task_list->SetEmptyText(QString());
    // With no hint text the band holds no dark pixel, so the count above came from the hint alone.
    EXPECT_EQ(dark_pixels(), 0);
}

TEST_F(WindowQueueTest, TheWindowGrowsWithTheListAndRemembersItsChoicesSizeAndPlace) {
    CMainFrameDlg& frame = window->frame;
    EXPECT_EQ(frame.minimumSize(), QSize(CMainFrameDlg::kWidth, CMainFrameDlg::kHeight));
    const QRect list_before = c().task_list->geometry();
    const QRect start_before = c().start->geometry();
    frame.resize(1100, 800);
    // The list takes all of the growth: 320 more in width and 220 more in height.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c().task_list->width() == list_before.width() + 320; }, 2000));
    EXPECT_EQ(c().task_list->height(), list_before.height() + 220);
    // Start moves by the same amounts, so it keeps its place at the bottom right.
    EXPECT_EQ(c().start->geometry(), start_before.translated(320, 220));
    EXPECT_LT(c().output_folder->geometry().bottom(), c().settings_group->geometry().top());

    // A user choice made before the profile, to be brought back after reopening.
    Pick(c().Box(SettingList::vsize), "640x480 (VGA)");
    Pick(c().profile, "Zune - H.264 320x240");
    // x = 6 hits the box's check mark at its left end.
    QTest::mouseClick(c().shutdown, Qt::LeftButton, Qt::NoModifier, QPoint(6, c().shutdown->height() / 2));
    ASSERT_TRUE(c().shutdown->isChecked());
    // Closing makes the window remember its size, profile and choices for the next Open.
    frame.close();

    Open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frame.size() == QSize(1100, 800); }, 2000))
        << window->frame.width() << "x" << window->frame.height();
    EXPECT_EQ(c().profile->currentText(), "Zune - H.264 320x240");
    // The box shows the profile's value, not the 640x480 the user picked.
    EXPECT_EQ(Shown(SettingList::vsize), "320x240 (QVGA)");
    // The shut-down was for the runs of that session only: it is not kept unless asked to be.
    EXPECT_FALSE(c().shutdown->isChecked());
    Pick(c().profile, "Customize Zune Setting");
    // The user's pick survived the reopen alongside the profile.
    EXPECT_EQ(Shown(SettingList::vsize), "640x480 (VGA)");
}

TEST_F(WindowQueueTest, ARunDisablesEveryControlItIgnoresAndEnablesThemAfter) {
    // Six seconds, so the run lasts long enough for the 5 ms timer to find it running.
    Add({Clip("long.avi", 6.0)});
    const std::vector<QWidget*> ignored = {c().profile, c().Box(SettingList::vcodec), c().Box(SettingList::vsize),
                                           c().shutdown, c().remove, c().remove_all, c().browse};
    bool seen_running = false;
    QTimer during;
    during.setInterval(5);
    // Checks the controls once, at the first tick while converting, then presses Stop; RunToEnd
    // still answers the final message.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!page->IsConverting()) return;
        during.stop();
        seen_running = true;
        for (QWidget* control : ignored)
            EXPECT_FALSE(control->isEnabled()) << control->metaObject()->className();
        EXPECT_TRUE(c().stop->isEnabled());
        EXPECT_TRUE(c().help->isEnabled());
        EXPECT_TRUE(c().add->isEnabled()); // what is added joins the run
        ClickAt(page, page_place::start_stop);
    });
    during.start();
    RunToEnd();
    // Proves the timer fired during the run; without it the checks inside would never have run.
    ASSERT_TRUE(seen_running);
    for (QWidget* control : ignored)
        EXPECT_TRUE(control->isEnabled()) << control->metaObject()->className();
    EXPECT_FALSE(page->IsConverting());
}

} // namespace
