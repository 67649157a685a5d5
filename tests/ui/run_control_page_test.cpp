// A run the user steers while it goes on, with real clicks and keys: Pause and Resume (the children hold
// still), the run that ends after its current tasks, rows moved by keys or a drag (the run takes them in
// their new order, and a converting row's progress moves with it), videos added during the run, the
// "Starting…" cell, and the rows a closed window cut off, which the next run writes over.
#include "page_test_support.h"

#include "jobs/task/task_list.h"
#include "platform/system_timeout_guard.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"
#include "ui/queue/queue_keeper.h"
#include "ui/settings/combo_choice_box.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

namespace {

constexpr int run_wait_ms = 240000;

// The state letter and the user-mode CPU ticks of process `pid`, from /proc/<pid>/stat.
struct ProcessState {
    char state = '?';
    long long user_ticks = -1;
};
ProcessState StateOf(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    ProcessState state;
    const size_t name_end = text.rfind(')');
    if (name_end == std::string::npos) return state;
    std::istringstream fields(text.substr(name_end + 2));
    std::string field;
    // Field 3 is the state, field 14 utime; `fields` starts at field 3.
    for (int i = 3; i <= 14 && fields >> field; ++i) {
        if (i == 3) state.state = field[0];
        if (i == 14) state.user_ticks = std::stoll(field);
    }
    return state;
}

class RunControlPageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    TempFolder out;
    std::unique_ptr<PageWindow> window = std::make_unique<PageWindow>();
    CQuillonDlg* page = window->page;
    const PageControls* c = &page->Controls();

    void SetUp() override { UseWindow(); }
    void UseWindow() {
        page = window->page;
        c = &page->Controls();
        c->output_folder->setText(QString::fromStdString(out.Path()));
    }
    QString Clip(const std::string& name, double seconds, int width = 160, int height = 120) {
        const std::string path = sources / name;
        EXPECT_TRUE(MakeClip(path, seconds, width, height));
        return QString::fromStdString(path);
    }
    void OneAtATime() { c->simultaneous->setCurrentIndex(1); }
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
    bool Reporting(int row) const {
        return page->Driver().TaskStarted(row) && CellText(*page, row, 4).contains('%');
    }
    // The sources in the order the run started them.
    std::vector<std::string> started;
    QTimer watcher;
    void WatchStarts() {
        watcher.setInterval(2);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            for (const int row : page->Driver().ConvertingRows()) {
                const std::string& source = page->Tasks()[size_t(row)].source_path;
                if (std::find(started.begin(), started.end(), source) == started.end()) started.push_back(source);
            }
        });
        watcher.start();
    }
    // Clicks the item `text` of the run button's menu.
    void ChooseFromRunMenu(const QString& text) {
        const bool chosen = ChooseFromMenu(
            [&](const bool&) {
                // The arrow part of the button opens its menu.
                QTest::mousePress(c->run_control, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(c->run_control->width() - 6, c->run_control->height() / 2));
            },
            text);
        EXPECT_TRUE(chosen) << text.toStdString();
    }
};

TEST_F(RunControlPageTest, PauseHoldsTheChildStillAndLeavesThePauseOutOfTheFigures) {
    page->AddVideoFiles({Clip("long.avi", 10.0, 640, 480)});
    OneAtATime();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    QTimer during;
    bool paused_seen = false;
    Once(during, [&] { return Reporting(0); }, [&] {
        EXPECT_TRUE(c->run_control->isVisible());
        const qint64 pid = page->Driver().ChildProcessId(0);
        ASSERT_GT(pid, 0);
        QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        EXPECT_TRUE(page->Driver().Paused());
        EXPECT_TRUE(window->frame.windowTitle().contains("Paused")) << window->frame.windowTitle().toStdString();
        EXPECT_EQ(c->run_control->text(), "Resume");
        ASSERT_TRUE(QTest::qWaitFor([&] { return StateOf(pid).state == 'T'; }, 5000));
        const ProcessState held = StateOf(pid);
        const double done = page->Tasks()[0].done_seconds;
        const RunProgress before = page->Driver().CurrentProgress();
        QTest::qWait(1500);
        EXPECT_EQ(StateOf(pid).user_ticks, held.user_ticks); // no processor time while paused
        EXPECT_EQ(page->Tasks()[0].done_seconds, done);
        // The pause is no work: the run's remaining time does not grow with it.
        const RunProgress paused_for_a_while = page->Driver().CurrentProgress();
        if (before.remaining_seconds > 0) {
            EXPECT_LE(paused_for_a_while.remaining_seconds, before.remaining_seconds + 1);
        }
        QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        EXPECT_FALSE(page->Driver().Paused());
        EXPECT_FALSE(window->frame.windowTitle().contains("Paused"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return StateOf(pid).state != 'T'; }, 5000));
        paused_seen = true;
    });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    ASSERT_TRUE(paused_seen);
    EXPECT_EQ(page->Tasks()[0].status, task_finished);
    EXPECT_EQ(modals.Seen().back().text, "Conversion finished successfully .");
    EXPECT_FALSE(c->run_control->isVisible());
}

TEST_F(RunControlPageTest, StopAfterTheCurrentTasksLetsThemFinishAndStartsNoOther) {
    // The first row lasts long enough for the menu to be used while it converts, however fast the machine.
    page->AddVideoFiles({Clip("a.avi", 6.0, 640, 480), Clip("b.avi", 1.0), Clip("c.avi", 1.0)});
    OneAtATime();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    QTimer during;
    bool chosen = false;
    Once(during, [&] { return Reporting(0); }, [&] {
        ChooseFromRunMenu("Stop after the current tasks");
        chosen = true;
    });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(page->Tasks()[0].status, task_finished);
    EXPECT_EQ(page->Tasks()[1].status, task_not_converted);
    EXPECT_EQ(page->Tasks()[2].status, task_not_converted);
    EXPECT_EQ(modals.Seen().back().text, "Conversion stopped , 1 of 3 files finished .");
}

// Either stop is forgotten when the next run starts: its Pause is offered from the first moment and holds
// the run.
TEST_F(RunControlPageTest, PauseIsOfferedAndWorksInTheRunAfterEitherStop) {
    struct Case {
        const char* name;
        bool stop_after_current; // else the Stop button
    };
    for (const Case& stop : {Case{"Stop", false}, Case{"Stop after the current tasks", true}}) {
        SCOPED_TRACE(stop.name);
        window = std::make_unique<PageWindow>(); // a fresh list in a fresh window
        UseWindow();
        const std::string prefix = stop.stop_after_current ? "after_" : "stop_";
        page->AddVideoFiles(
            {Clip(prefix + "first.avi", 6.0, 640, 480), Clip(prefix + "second.avi", 10.0, 640, 480)});
        OneAtATime();
        ModalDriver modals;
        modals.Expect(ModalDriver::ClickOk());
        QTimer first_run;
        Once(
            first_run, [&] { return Reporting(0); },
            [&] {
                if (stop.stop_after_current) {
                    // Held first, so the first row cannot end before the menu's item is clicked.
                    QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
                    ChooseFromRunMenu("Stop after the current tasks");
                } else {
                    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->stop);
                }
            });
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
        ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
        // Whether the first row was cut off or had just been written, the second waits for the next run.
        ASSERT_TRUE(page->Driver().LastRun().stop_requested) << modals.Seen().back().text.toStdString();
        ASSERT_NE(page->Tasks()[1].status, task_finished);

        modals.Expect(ModalDriver::ClickOk());
        QTimer second_run;
        bool paused_seen = false;
        Once(
            second_run, [&] { return !page->Driver().ConvertingRows().empty(); },
            [&] {
                EXPECT_TRUE(c->run_control->isEnabled());
                QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
                EXPECT_TRUE(page->Driver().Paused());
                EXPECT_TRUE(window->frame.windowTitle().contains("Paused"));
                QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
                EXPECT_FALSE(page->Driver().Paused());
                paused_seen = true;
                EXPECT_EQ(ClickAt(page, page_place::start_stop), c->stop); // nothing more to learn from it
            });
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
        ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
        EXPECT_TRUE(paused_seen);
        EXPECT_EQ(modals.Unexpected(), 0);
    }
}

// Asked and taken back through the run's menu: the title says the run is ending only while it is, and the
// waiting task converts after all.
TEST_F(RunControlPageTest, StopAfterTheCurrentTasksShowsInTheTitleAndCanBeTakenBack) {
    page->AddVideoFiles({Clip("a.avi", 8.0, 640, 480), Clip("b.avi", 1.0)});
    OneAtATime();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    QTimer during;
    bool taken_back = false;
    Once(
        during, [&] { return Reporting(0); },
        [&] {
            const QString ending = "stopping after the current tasks";
            // Held between the steps, so the first row cannot end the run before it is taken back.
            QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
            ChooseFromRunMenu("Stop after the current tasks");
            EXPECT_TRUE(window->frame.windowTitle().contains(ending))
                << window->frame.windowTitle().toStdString();
            EXPECT_TRUE(c->run_control->isEnabled());
            QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
            EXPECT_TRUE(page->Driver().Paused());
            ChooseFromRunMenu("Go on with the waiting tasks");
            QTest::mouseClick(c->run_control, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
            EXPECT_FALSE(page->Driver().Paused());
            EXPECT_FALSE(window->frame.windowTitle().contains(ending))
                << window->frame.windowTitle().toStdString();
            taken_back = page->IsConverting();
        });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    ASSERT_TRUE(taken_back);
    EXPECT_EQ(page->Tasks()[0].status, task_finished);
    EXPECT_EQ(page->Tasks()[1].status, task_finished) << page->Tasks()[1].failure_reason;
    EXPECT_TRUE(ProbedVideoSeconds(page->Tasks()[1].output_path));
    EXPECT_EQ(modals.Seen().back().text, "Conversion finished successfully .");
}

// A run started while the last run's message is still open tells its end in that same box.
TEST_F(RunControlPageTest, TwoRunsByHandLeaveOneFinalBox) {
    page->AddVideoFiles({Clip("clip.avi", 10.0, 640, 480)});
    ModalDriver modals;
    QPointer<QWidget> first_box;
    modals.Expect([&](QWidget* box) {
        first_box = box;
        // Left open; Start again, under it.
        QTimer::singleShot(0, page, [&] { EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start); });
    });
    QTimer during;
    Once(
        during, [&] { return Reporting(0); },
        [&] { EXPECT_EQ(ClickAt(page, page_place::start_stop), c->stop); });
    // The first box's exec() lies below everything that follows: what shows is counted from a timer.
    int boxes = -1;
    QString shown;
    QTimer counter;
    counter.setInterval(20);
    QObject::connect(&counter, &QTimer::timeout, [&] {
        if (page->IsConverting() || page->Tasks()[0].status != task_finished) return;
        counter.stop();
        boxes = 0;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                ++boxes;
                shown = box->text().trimmed();
            }
        }
        ModalDriver::RejectAll();
    });
    counter.start();
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes >= 0; }, run_wait_ms));
    EXPECT_TRUE(first_box.isNull() || !first_box->isVisible());
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(shown, "Conversion finished successfully .");
    EXPECT_EQ(modals.Unexpected(), 0);
}

TEST_F(RunControlPageTest, AFileThatCompletesAsStopIsPressedIsFinishedNotStopped) {
    page->AddVideoFiles({Clip("short.avi", 0.5)});
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    QTimer during;
    bool pressed = false;
    Once(during, [&] { return page->Driver().ChildProcessId(0) > 0; }, [&] {
        // The window is busy while the child writes the end of its file and exits; the Stop click is handled
        // before the window learns that the child has ended.
        const qint64 pid = page->Driver().ChildProcessId(0);
        for (int i = 0; i < 1200 && StateOf(pid).state != 'Z'; ++i)
            QTest::qSleep(50); // no events handled meanwhile: the ended child waits to be reaped
        ASSERT_EQ(StateOf(pid).state, 'Z');
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c->stop);
        pressed = true;
    });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    ASSERT_TRUE(pressed);
    EXPECT_EQ(page->Tasks()[0].status, task_finished) << page->Tasks()[0].failure_reason;
    EXPECT_TRUE(CellText(*page, 0, 4).startsWith("Finished")) << CellText(*page, 0, 4).toStdString();
    const std::optional<double> written = ProbedVideoSeconds(page->Tasks()[0].output_path);
    ASSERT_TRUE(written);
    EXPECT_NEAR(*written, 0.5, 0.1);
}

TEST_F(RunControlPageTest, RowsMovedDuringARunAreTakenInTheirNewOrderAndTheConvertingRowKeepsItsProgress) {
    page->AddVideoFiles({Clip("first.avi", 8.0, 640, 480), Clip("second.avi", 1.0), Clip("third.avi", 1.0),
                         Clip("fourth.avi", 1.0)});
    OneAtATime();
    WatchStarts();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    QTimer during;
    bool moved = false;
    Once(during, [&] { return Reporting(0); }, [&] {
        // Ctrl+Up twice on the third row puts it above the converting one.
        ClickAt(page, RowPlace(*page, 2));
        QTest::keyClick(c->task_list, Qt::Key_Up, Qt::ControlModifier);
        QTest::keyClick(c->task_list, Qt::Key_Up, Qt::ControlModifier);
        EXPECT_EQ(CellText(*page, 0, 0), "third.avi");
        EXPECT_EQ(CellText(*page, 1, 0), "first.avi");
        EXPECT_EQ(page->Driver().ConvertingRows(), std::vector<int>{1});
        // The fourth row dragged above the second.
        QWidget* rows = c->task_list->viewport();
        const QPoint from = c->task_list->visualRect(c->task_list->model()->index(3, 1)).center();
        const QRect target = c->task_list->visualRect(c->task_list->model()->index(2, 1));
        QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(rows, from - QPoint(0, 6));
        QTest::mouseMove(rows, QPoint(target.center().x(), target.top() + 2));
        QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, QPoint(target.center().x(), target.top() + 2));
        EXPECT_EQ(CellText(*page, 2, 0), "fourth.avi");
        EXPECT_EQ(CellText(*page, 3, 0), "second.avi");
        // The converting row's reports land on it where it now is (or it has finished there meanwhile).
        const double done = page->Tasks()[1].done_seconds;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return page->Tasks()[1].done_seconds > done || page->Tasks()[1].status == task_finished; },
            60000));
        EXPECT_FALSE(CellText(*page, 1, 4).isEmpty());
        moved = true;
    });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    ASSERT_TRUE(moved);
    watcher.stop();
    const std::vector<std::string> expected = {sources / "first.avi", sources / "third.avi", sources / "fourth.avi",
                                               sources / "second.avi"};
    EXPECT_EQ(started, expected);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(CellText(*page, row, 4), "Finished") << row;
    EXPECT_EQ(page->Tasks()[1].output_path, out / "first.mp4");
}

TEST_F(RunControlPageTest, VideosDroppedDuringARunJoinItAndTheStartingRowSaysSo) {
    // Long enough to be still converting when its first report has been seen and the drop is made.
    page->AddVideoFiles({Clip("first.avi", 6.0, 640, 480)});
    OneAtATime();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    const QString later = Clip("later.avi", 1.0);
    QTimer during;
    bool dropped = false;
    Once(during, [&] { return Reporting(0); }, [&] {
        EXPECT_TRUE(DropFiles(page, {later}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount(*page) == 2; }, 10000));
        EXPECT_EQ(page->CurrentRow(), 0); // the task shown stays the one shown
        dropped = true;
    });
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    // Until its first report the started row says it is starting.
    EXPECT_EQ(CellText(*page, 0, 4), QString::fromUtf8("Starting\u2026"));
    // The machine is kept awake while the run goes on, and only then.
    EXPECT_NE(page->findChild<SystemTimeoutGuard*>(), nullptr);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(page->findChild<SystemTimeoutGuard*>(), nullptr);
    EXPECT_EQ(page->Tasks()[1].status, task_finished);
    EXPECT_TRUE(std::filesystem::exists(out / "later.mp4"));
    EXPECT_EQ(modals.Seen().back().text, "Conversion finished successfully .");
}

TEST_F(RunControlPageTest, ARowCutOffByAClosedWindowComesBackOnItsOwnFileWhichTheNextRunRewrites) {
    const QString kept = QString::fromStdString(home.Folder() / "queue.json");
    auto* keeper = new QueueKeeper(*page, kept, 0);
    page->AddVideoFiles({Clip("long.avi", 10.0, 640, 480)});
    QTimer during;
    bool closed = false;
    Once(during, [&] { return Reporting(0) && page->Tasks()[0].output_kb > 0; }, [&] {
        keeper->SaveNow();
        closed = true;
    });
    ModalDriver modals;
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, run_wait_ms));
    // The window goes while its row converts, as when the program is killed: the row was never ended.
    const std::string partial = page->Tasks()[0].output_path;
    ASSERT_EQ(partial, out / "long.mp4");
    window.reset();
    ASSERT_TRUE(std::filesystem::exists(partial));

    window = std::make_unique<PageWindow>();
    UseWindow();
    new QueueKeeper(*page, kept, 0);
    ASSERT_EQ(RowCount(*page), 1);
    EXPECT_EQ(page->Tasks()[0].status, task_stopped);
    EXPECT_EQ(CellText(*page, 0, 4), "Stopped");
    EXPECT_EQ(CellText(*page, 0, 3), "long.mp4"); // its own file, not a new name beside it
    modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c->start);
    ASSERT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    EXPECT_EQ(page->Tasks()[0].status, task_finished);
    EXPECT_EQ(page->Tasks()[0].output_path, partial);
    EXPECT_FALSE(std::filesystem::exists(out / "long_2.mp4"));
}

TEST_F(RunControlPageTest, TheOutputColumnFollowsANewFolderAndAStoppedRowsNewCodec) {
    page->AddVideoFiles({Clip("clip.avi", 1.0)});
    EXPECT_EQ(CellText(*page, 0, 3), "clip.mp4");
    // Browse to a folder that already has the name: the column shows the name the run will write there.
    TempFolder other;
    std::ofstream(other / "clip.mp4") << "x";
    {
        ModalDriver modals;
        modals.Expect(ModalDriver::ChooseFolder(other.Path()));
        EXPECT_EQ(ClickAt(page, page_place::browse), c->browse);
        EXPECT_EQ(modals.Pending(), 0);
    }
    EXPECT_EQ(c->output_folder->text().toStdString(), other.Path());
    EXPECT_EQ(CellText(*page, 0, 3), "clip_2.mp4");

    // A stopped row with its file there: its next run rewrites that file, until its format changes.
    TaskArray tasks = page->Tasks();
    tasks[0].status = task_stopped;
    tasks[0].output_path = other / "clip.mp4";
    window = std::make_unique<PageWindow>();
    UseWindow();
    c->output_folder->setText(QString::fromStdString(other.Path()));
    page->RestoreTasks(tasks);
    ClickAt(page, RowPlace(*page, 0));
    EXPECT_EQ(CellText(*page, 0, 3), "clip.mp4");
    ComboChoiceBox* codec = c->Box(SettingList::vcodec);
    const int wmv = codec->findText("WMV");
    ASSERT_GE(wmv, 0);
    codec->setFocus();
    QTest::keyClick(codec, Qt::Key_Home);
    for (int i = 0; i < wmv; ++i)
        QTest::keyClick(codec, Qt::Key_Down);
    EXPECT_EQ(CellText(*page, 0, 3), "clip.wmv");
}

} // namespace
