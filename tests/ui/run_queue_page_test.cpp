// The list during a run, with real clicks and keys: the rows that are not converting keep their menu (a
// failed row's log, a finished row's file), waiting rows are unticked, removed or given other settings, a
// converting row's menu says why it offers less, and a task that starts leaves the user's selection alone.
#include "page_test_support.h"

#include "jobs/task/task_list.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>

namespace {

class RunQueuePageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    TempFolder out;
    PageWindow window;
    CQuillonDlg* page = window.page;
    const PageControls& c = page->Controls();

    void SetUp() override {
        c.output_folder->setText(QString::fromStdString(out.Path()));
        c.simultaneous->setCurrentIndex(1); // one at a time
    }
    QString Clip(const std::string& name, double seconds, int width = 160, int height = 120) {
        const std::string path = sources / name;
        EXPECT_TRUE(MakeClip(path, seconds, width, height));
        return QString::fromStdString(path);
    }
    void ClickRow(int row) { ClickAt(page, RowPlace(*page, row)); }
    void ClickCheckBox(int row) {
        const QRect cell = c.task_list->visualRect(c.task_list->model()->index(row, 0));
        QTest::mouseClick(c.task_list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(8, cell.center().y()));
    }
    // The run button's left part: Pause, then Resume.
    void ClickPauseOrResume() {
        QTest::mouseClick(c.run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    }
    // Picks `text` in `box` with the keyboard, as a user does.
    static void Pick(ComboChoiceBox* box, const QString& text) {
        const int target = box->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->currentIndex(), target);
    }
    // Calls `during` once, as soon as `ready` holds while the run goes on.
    void Once(QTimer& timer, std::function<bool()> ready, std::function<void()> during) {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this, &timer, ready, during] {
            if (!page->IsConverting() || !ready()) return;
            timer.stop();
            during();
        });
        timer.start();
    }
};

TEST_F(RunQueuePageTest, TheRowsThatAreNotConvertingKeepTheirMenuTicksAndSettingsDuringARun) {
    page->AddVideoFiles({Clip("failing.avi", 1.0), Clip("finished.avi", 1.0),
                         Clip("long.avi", 10.0, 640, 480), Clip("waiting.avi", 1.0), Clip("removed.avi", 1.0),
                         Clip("left out.avi", 1.0)});
    ASSERT_EQ(RowCount(*page), 6);
    std::filesystem::remove(sources / "failing.avi"); // its conversion fails, with a log
    // The user looks at the waiting row before Start; the tasks starting after it leave it selected.
    ClickRow(3);
    ASSERT_EQ(c.task_list->SelectedRows(), std::vector<int>{3});
    OpenedUrls opened;
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    QTimer during;
    bool edited = false;
    Once(
        during, [&] { return page->Driver().TaskStarted(2) && CellText(*page, 2, 4).contains('%'); },
        [&] {
            // Held with Pause, so that the long row is still converting at every click below.
            ClickPauseOrResume();
            ASSERT_TRUE(page->Driver().Paused());
            EXPECT_EQ(c.task_list->SelectedRows(), std::vector<int>{3});
            EXPECT_EQ(page->CurrentRow(), 3);

            // The converting row's menu says why it offers no Remove and no Tracks.
            std::map<QString, MenuItemSeen> menu = RowMenuItems(*page, 2);
            for (const QString& item : QStringList{"Remove", QString::fromUtf8("Tracks\u2026")}) {
                EXPECT_FALSE(menu[item].enabled) << item.toStdString();
                EXPECT_EQ(menu[item].tooltip, "Not while this video is converting") << item.toStdString();
            }
            EXPECT_FALSE(menu["Retry failed"].enabled);
            EXPECT_TRUE(menu["Open output folder"].enabled);
            // A waiting row's menu offers them.
            menu = RowMenuItems(*page, 3);
            for (const QString& item : QStringList{"Remove", QString::fromUtf8("Tracks\u2026")})
                EXPECT_TRUE(menu[item].enabled) << item.toStdString();
            // Its boxes take no choice while it converts.
            ClickRow(2);
            EXPECT_FALSE(c.profile->isEnabled());
            EXPECT_FALSE(c.Box(SettingList::vcodec)->isEnabled());

            // The row that failed earlier in the run shows its log; the finished one plays.
            ChooseFromRowMenu(*page, 0, "Show log");
            auto* log = page->findChild<QPlainTextEdit*>();
            ASSERT_NE(log, nullptr);
            EXPECT_FALSE(log->toPlainText().isEmpty());
            log->window()->close();
            ChooseFromRowMenu(*page, 1, "Play output");
            ASSERT_EQ(opened.urls.size(), 1);
            EXPECT_EQ(opened.urls[0].toLocalFile().toStdString(), out / "finished.mp4");

            // A waiting row unticked, another removed, a third given another codec.
            ClickCheckBox(5);
            EXPECT_FALSE(page->Tasks()[5].checked);
            ChooseFromRowMenu(*page, 4, "Remove");
            ASSERT_EQ(RowCount(*page), 5);
            EXPECT_EQ(CellText(*page, 4, 0), "left out.avi");
            EXPECT_EQ(page->Driver().ConvertingRows(), std::vector<int>{2});
            ClickRow(3);
            ASSERT_TRUE(c.Box(SettingList::vcodec)->isEnabled());
            Pick(c.Box(SettingList::vcodec), "WMV");
            EXPECT_EQ(page->Tasks()[3].settings.format, "wmv");
            // A converting row's tick stays.
            ClickCheckBox(2);
            EXPECT_TRUE(page->Tasks()[2].checked);
            ClickPauseOrResume();
            edited = true;
        });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals));
    ASSERT_TRUE(edited);
    EXPECT_EQ(modals.Seen().back().text, "Conversion finished , 1 of 4 files failed .");
    EXPECT_EQ(page->Tasks()[2].status, task_finished);
    EXPECT_EQ(page->Tasks()[3].status, task_finished);
    EXPECT_TRUE(ProbedVideoSeconds(out / "waiting.wmv"));
    EXPECT_FALSE(std::filesystem::exists(out / "waiting.mp4"));
    EXPECT_FALSE(std::filesystem::exists(out / "removed.mp4"));
    EXPECT_EQ(page->Tasks()[4].status, task_not_converted);
    EXPECT_FALSE(std::filesystem::exists(out / "left out.mp4"));
}

} // namespace
