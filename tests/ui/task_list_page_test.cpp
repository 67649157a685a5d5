// The task list of the page: selection by keys and clicks, removing, dropping files, and the trim range on
// the slider.
#include "page_test_support.h"

#include "jobs/task/task_cells.h"
#include "jobs/task/task_list.h"
#include "shell/fading_bitmap.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"

#include <QFrame>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolTip>

namespace {

class TaskListPageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    std::unique_ptr<PageWindow> window = std::make_unique<PageWindow>();
    CQuillonDlg* page = window->page;
    const PageControls& c = page->Controls();

    // Generated clips "clip0.avi", "clip1.avi", ... of the given lengths (each length tells its task apart
    // on the slider), added as the Add dialog adds them.
    void AddClips(const std::vector<double>& seconds) {
        QStringList paths;
        for (size_t i = 0; i < seconds.size(); ++i) {
            const std::string path = sources / ("clip" + std::to_string(i) + ".avi");
            ASSERT_TRUE(MakeClip(path, seconds[i]));
            paths << QString::fromStdString(path);
        }
        page->AddVideoFiles(paths);
        ASSERT_EQ(RowCount(*page), int(seconds.size()));
    }

    void ClickRow(int row) { EXPECT_EQ(ClickAt(page, RowPlace(*page, row)), c.task_list->viewport()); }

    // The slider shows task `row`: its length as the range, its trim range as the selection.
    void ExpectSliderShows(int row) {
        const TaskRecord& task = page->Tasks()[size_t(row)];
        EXPECT_DOUBLE_EQ(c.slider->GetMin(), 0);
        EXPECT_DOUBLE_EQ(c.slider->GetMax(), task.duration_seconds) << "row " << row;
        double left = -1, right = -1;
        c.slider->GetSelection(left, right);
        EXPECT_DOUBLE_EQ(left, task.begin_seconds) << "row " << row;
        EXPECT_DOUBLE_EQ(right, task.end_seconds) << "row " << row;
    }

    void ExpectCurrent(int row) {
        EXPECT_EQ(c.task_list->GetSelectionMark(), row);
        EXPECT_EQ(page->CurrentRow(), row);
        if (row >= 0) ExpectSliderShows(row);
    }
};

TEST_F(TaskListPageTest, NavigationKeysMoveTheSelectionAsTheTableSays) {
    AddClips({1.0, 1.2, 1.4, 1.6, 1.8});
    struct KeyCase {
        int from;
        Qt::Key key;
        int to;
    };
    const KeyCase cases[] = {
        {3, Qt::Key_PageDown, 4}, {4, Qt::Key_PageUp, 1},   {1, Qt::Key_PageUp, 0}, {0, Qt::Key_PageDown, 3},
        {0, Qt::Key_PageUp, 0},   {4, Qt::Key_PageDown, 4}, {2, Qt::Key_Home, 0},   {2, Qt::Key_End, 4},
        {0, Qt::Key_Up, 0},       {3, Qt::Key_Up, 2},       {4, Qt::Key_Down, 4},   {1, Qt::Key_Down, 2},
    };
    for (const KeyCase& key_case : cases) {
        SCOPED_TRACE(::testing::Message() << "from row " << key_case.from << ", key " << key_case.key);
        ClickRow(key_case.from);
        ExpectCurrent(key_case.from);
        QTest::keyClick(c.task_list, key_case.key);
        ExpectCurrent(key_case.to);
    }
    // Other keys reach the list and select nothing of their own.
    ClickRow(2);
    QTest::keyClick(c.task_list, Qt::Key_A);
    ExpectCurrent(2);
}

TEST_F(TaskListPageTest, ClicksOnARowMakeItsTaskCurrent) {
    AddClips({1.0, 1.2, 1.4, 1.6});
    enum Click { left, right, double_left, right_double };
    struct ClickCase {
        Click click;
        int row; // -1: the empty space below the rows
        int expected;
    };
    const ClickCase cases[] = {
        {left, 1, 1},         {right, 3, 3},         {double_left, 0, 0}, {right_double, 2, 2},
        {left, -1, 2},        {right, -1, 2},        {left, 2, 2},        {double_left, 2, 2},
        {double_left, -1, 2}, {right_double, -1, 2}, {left, 0, 0},
    };
    QWidget* viewport = c.task_list->viewport();
    for (const ClickCase& click_case : cases) {
        SCOPED_TRACE(::testing::Message() << "click " << click_case.click << " on row " << click_case.row);
        const QPoint at = click_case.row >= 0 ? viewport->mapFrom(page, RowPlace(*page, click_case.row))
                                              : QPoint(40, viewport->height() - 5);
        switch (click_case.click) {
        case left:
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
            break;
        case right:
            QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
            break;
        case double_left:
        case right_double: {
            const Qt::MouseButton button = click_case.click == double_left ? Qt::LeftButton : Qt::RightButton;
            QTest::mouseClick(viewport, button, Qt::NoModifier, at);
            QTest::mousePress(viewport, button, Qt::NoModifier, at);
            QTest::mouseDClick(viewport, button, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, button, Qt::NoModifier, at);
            break;
        }
        }
        ExpectCurrent(click_case.expected);
        EXPECT_TRUE(c.task_list->selectionModel()->isRowSelected(click_case.expected, QModelIndex()));
    }
}

TEST_F(TaskListPageTest, StartWithAnEmptyListDoesNothing) {
    ModalDriver modals;
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    QTest::qWait(50);
    EXPECT_TRUE(modals.Seen().empty());
    EXPECT_FALSE(page->IsConverting());
    EXPECT_TRUE(c.start->isVisible());
    EXPECT_FALSE(c.stop->isVisible());
}

TEST_F(TaskListPageTest, KeysOnAnEmptyListSelectNothing) {
    for (Qt::Key key :
         {Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_Down}) {
        QTest::keyClick(c.task_list, key);
        EXPECT_EQ(c.task_list->GetSelectionMark(), -1) << key;
        EXPECT_EQ(page->CurrentRow(), -1) << key;
    }
}

TEST_F(TaskListPageTest, EnterAndEscapeDoNothing) {
    AddClips({1.0, 1.2});
    ClickRow(0);
    ModalDriver modals; // nothing may open
    for (QWidget* target : {static_cast<QWidget*>(c.task_list), static_cast<QWidget*>(page),
                            static_cast<QWidget*>(&window->frame)})
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(window->frame.isVisible()) << key;
            EXPECT_EQ(RowCount(*page), 2);
            ExpectCurrent(0);
            EXPECT_FALSE(page->IsConverting()) << key;
        }
    QTest::qWait(50);
    EXPECT_TRUE(modals.Seen().empty());
}

TEST_F(TaskListPageTest, RemovingTheSelectedTaskSelectsItsNeighbour) {
    struct RemoveCase {
        int count;
        int selected;
        int expected;               // the row selected afterwards; -1: none
        std::vector<int> remaining; // the clips left, by number
    };
    const RemoveCase cases[] = {
        {3, 2, 1, {0, 1}},
        {3, 0, 0, {1, 2}},
        {3, 1, 1, {0, 2}},
        {1, 0, -1, {}},
    };
    for (const RemoveCase& remove_case : cases) {
        SCOPED_TRACE(::testing::Message() << remove_case.count << " tasks, row " << remove_case.selected);
        {
            // Rows left from the case before were never converted: Remove all asks first.
            ModalDriver modals;
            if (RowCount(*page) > 0) modals.Expect(ModalDriver::ClickButton("Remove All"));
            EXPECT_EQ(ClickAt(page, page_place::remove_all), c.remove_all);
            EXPECT_EQ(modals.Pending(), 0);
        }
        std::vector<double> seconds;
        for (int i = 0; i < remove_case.count; ++i)
            seconds.push_back(1.0 + 0.2 * i);
        AddClips(seconds);
        ClickRow(remove_case.selected);
        ExpectCurrent(remove_case.selected);

        EXPECT_EQ(ClickAt(page, page_place::remove), c.remove);
        ASSERT_EQ(RowCount(*page), int(remove_case.remaining.size()));
        for (size_t row = 0; row < remove_case.remaining.size(); ++row)
            EXPECT_EQ(CellText(*page, int(row), 0), QString("clip%1.avi").arg(remove_case.remaining[row]));
        ExpectCurrent(remove_case.expected);
        if (remove_case.expected < 0) {
            EXPECT_FALSE(c.task_list->selectionModel()->hasSelection());
            EXPECT_TRUE(c.fading_picture->isVisible());
            EXPECT_FALSE(c.preview_frame->isVisible());
        }
    }
    // Remove on the empty list, and Remove all, leave an empty list with nothing selected.
    EXPECT_EQ(ClickAt(page, page_place::remove), c.remove);
    EXPECT_EQ(RowCount(*page), 0);
    AddClips({1.0, 1.2});
    ModalDriver modals;
    // Cancel keeps every row; Remove All removes them.
    modals.Expect(ModalDriver::ClickButton("Cancel"));
    EXPECT_EQ(ClickAt(page, page_place::remove_all), c.remove_all);
    EXPECT_EQ(RowCount(*page), 2);
    modals.Expect(ModalDriver::ClickButton("Remove All"));
    EXPECT_EQ(ClickAt(page, page_place::remove_all), c.remove_all);
    ASSERT_EQ(modals.Seen().size(), 2u);
    EXPECT_EQ(modals.Seen()[1].title, "Remove all");
    EXPECT_EQ(modals.Seen()[1].text,
              "2 of the 2 videos in the list have not been converted. Remove them all?");
    EXPECT_EQ(RowCount(*page), 0);
    ExpectCurrent(-1);
    EXPECT_TRUE(c.fading_picture->isVisible());
}

TEST_F(TaskListPageTest, FilesDroppedOnThePageAreAddedLikeChosenOnes) {
    ASSERT_TRUE(MakeClip(sources / "first.avi", 1.0));
    ASSERT_TRUE(MakeClip(sources / "last.avi", 1.4));
    const std::string broken = MakeBrokenFile(sources, "broken.avi");
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    EXPECT_TRUE(
        DropFiles(page, {QString::fromStdString(sources / "first.avi"), QString::fromStdString(broken),
                         QString::fromStdString(sources / "last.avi")}));
    // The files are added once the drop is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0 && RowCount(*page) == 2; }, 20000));
    ASSERT_EQ(modals.Seen().size(), 1u);
    EXPECT_EQ(modals.Seen()[0].text,
              QString("This file could not be added:\n\n%1: not a video the program can read")
                  .arg(QString::fromStdString(broken)));
    ASSERT_EQ(RowCount(*page), 2);
    EXPECT_EQ(CellText(*page, 0, 0), "first.avi");
    EXPECT_EQ(CellText(*page, 1, 0), "last.avi");
    ExpectCurrent(1);

    // What is not a local file is no drop for this window.
    EXPECT_FALSE(DropUrls(page, {QUrl("https://example.org/clip.avi")}));
    EXPECT_EQ(RowCount(*page), 2);
}

TEST_F(TaskListPageTest, OnlyTheUsersDragOnTheSliderChangesATasksTimes) {
    AddClips({4.0, 12.0});
    const auto times = [this] {
        std::vector<std::pair<double, double>> all;
        for (const TaskRecord& task : page->Tasks())
            all.emplace_back(task.begin_seconds, task.end_seconds);
        return all;
    };
    const auto untouched = times();
    ASSERT_EQ(untouched[1].first, 0);
    ASSERT_EQ(untouched[1].second, page->Tasks()[1].duration_seconds);

    // The program sets the slider when a task is added, clicked or reached by a key: no task changes.
    ClickRow(0);
    ExpectSliderShows(0);
    QTest::keyClick(c.task_list, Qt::Key_Down);
    ExpectSliderShows(1);
    ClickRow(0);
    ClickRow(1);
    EXPECT_EQ(times(), untouched);

    // The user drags the left thumb across a quarter of the track, then the right thumb back a little.
    const QString begin_text = CellText(*page, 1, 1);
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
    QTest::mouseMove(c.slider, QPoint(65, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(65, 10));
    const TaskRecord& task = page->Tasks()[1];
    EXPECT_NEAR(task.begin_seconds, task.duration_seconds / 4, 0.2);
    EXPECT_DOUBLE_EQ(task.end_seconds, untouched[1].second);
    EXPECT_NE(CellText(*page, 1, 1), begin_text);
    EXPECT_EQ(CellText(*page, 1, 1).toStdString(), TaskCellText(task, 1));

    const QString end_text = CellText(*page, 1, 2);
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(256, 10));
    QTest::mouseMove(c.slider, QPoint(195, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(195, 10));
    EXPECT_NEAR(task.end_seconds, task.duration_seconds * 3 / 4, 0.2);
    EXPECT_NE(CellText(*page, 1, 2), end_text);
    EXPECT_EQ(CellText(*page, 1, 2).toStdString(), TaskCellText(task, 2));
    EXPECT_EQ(page->Tasks()[0].begin_seconds, untouched[0].first);
    EXPECT_EQ(page->Tasks()[0].end_seconds, untouched[0].second);

    // Going away and back shows the trimmed range again and changes nothing.
    const auto trimmed = times();
    ClickRow(0);
    ExpectSliderShows(0);
    ClickRow(1);
    ExpectSliderShows(1);
    EXPECT_EQ(times(), trimmed);
}

// An empty range would only fail at Start: neither a drag nor a key brings Begin onto End, and a key that
// asks for it is told why it stopped short.
TEST_F(TaskListPageTest, BeginAndEndKeepOneFrameOfTheSourceApart) {
    AddClips({3.0});
    const TaskRecord& task = page->Tasks()[0];
    ASSERT_GT(task.frame_rate, 0);
    const double one_frame = OneFrameSeconds(task);
    EXPECT_DOUBLE_EQ(one_frame, 1 / task.frame_rate);
    const auto apart = [&] { return task.end_seconds - task.begin_seconds; };
    const auto hinted = [] {
        return QToolTip::isVisible() && QToolTip::text() == "Begin and End keep at least one frame apart";
    };

    // The begin dragged past the end stops a frame before it.
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
    QTest::mouseMove(c.slider, QPoint(300, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(300, 10));
    EXPECT_DOUBLE_EQ(task.end_seconds, task.duration_seconds);
    EXPECT_NEAR(apart(), one_frame, 1e-9);
    ExpectSliderShows(0);

    // Home takes it back; the end dragged before the begin stops a frame after it.
    QTest::keyClick(c.slider, Qt::Key_Home);
    EXPECT_EQ(task.begin_seconds, 0);
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(256, 10));
    QTest::mouseMove(c.slider, QPoint(-100, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(-100, 10));
    EXPECT_EQ(task.begin_seconds, 0);
    EXPECT_NEAR(task.end_seconds, one_frame, 1e-9);

    // Keys on either thumb that ask for less than a frame are held, and say so. The range is set to its
    // middle second first, where the thumbs' centres are at 85 (begin) and 175 (end).
    struct KeyCase {
        QPoint thumb; // pressed first: the keys move it
        Qt::Key key;
    };
    const QPoint begin_thumb(85, 10), end_thumb(175, 10);
    for (const KeyCase& key_case :
         {KeyCase{end_thumb, Qt::Key_Home}, KeyCase{end_thumb, Qt::Key_PageDown},
          KeyCase{end_thumb, Qt::Key_Left}, KeyCase{begin_thumb, Qt::Key_End},
          KeyCase{begin_thumb, Qt::Key_Right}, KeyCase{begin_thumb, Qt::Key_PageUp}}) {
        SCOPED_TRACE(::testing::Message() << "key " << key_case.key << " at " << key_case.thumb.x());
        c.slider->SetSelection(1, 2);
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
        QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, key_case.thumb);
        QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, key_case.thumb);
        ASSERT_EQ(task.begin_seconds, 1);
        ASSERT_EQ(task.end_seconds, 2);
        QTest::keyClick(c.slider, key_case.key);
        EXPECT_NEAR(apart(), one_frame, 1e-9);
        EXPECT_TRUE(hinted());
    }
    QToolTip::hideText();
}

TEST_F(TaskListPageTest, AfterARunTheSliderBelongsToTheHighlightedTask) {
    AddClips({6.0, 2.0});
    ClickRow(0);
    ExpectCurrent(0);
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    // A click during the run selects the second row without making it the current task yet.
    QTimer during;
    during.setInterval(5);
    bool clicked = false;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!page->IsConverting()) return;
        during.stop();
        ClickRow(1);
        EXPECT_EQ(page->CurrentRow(), 0);
        clicked = true;
    });
    during.start();
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals));
    ASSERT_TRUE(clicked);
    ASSERT_EQ(page->Tasks()[1].status, task_finished);
    // The run left the selection where the user put it, and that row is the current task now.
    ASSERT_EQ(c.task_list->GetSelectionMark(), 1);
    ExpectCurrent(1);
    const TaskRecord first = page->Tasks()[0];

    // A small drag of the right thumb trims the highlighted task inside its own length.
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(256, 10));
    QTest::mouseMove(c.slider, QPoint(230, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(230, 10));
    const TaskRecord& second = page->Tasks()[1];
    EXPECT_LE(second.end_seconds, second.duration_seconds);
    EXPECT_GT(second.end_seconds, second.duration_seconds / 2);
    EXPECT_EQ(page->Tasks()[0].begin_seconds, first.begin_seconds);
    EXPECT_EQ(page->Tasks()[0].end_seconds, first.end_seconds);
}

} // namespace
