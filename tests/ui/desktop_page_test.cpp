// The window's runs and list as the desktop sees them, on a private session bus: the launcher icon follows a
// run and one notification tells its counts; the kept list follows every change of the list, whoever makes
// it, and comes back into the next window.
#include "page_test_support.h"

#include "jobs/task/task_list.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "tests/platform/fake_desktop.h"
#include "tests/platform/private_bus.h"
#include "ui/page/quillon_dlg.h"
#include "ui/queue/handed_files.h"
#include "ui/queue/queue_keeper.h"
#include "ui/run/desktop_run_report.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {

class DesktopPageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    std::unique_ptr<PageWindow> window = std::make_unique<PageWindow>();
    CQuillonDlg* page = window->page;
    const PageControls& c = page->Controls();

    QStringList MakeClips(int count, double seconds) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const std::string path = sources / ("clip" + std::to_string(i) + ".avi");
            EXPECT_TRUE(MakeClip(path, seconds));
            paths << QString::fromStdString(path);
        }
        return paths;
    }

    // Clicks Start and answers the run's final message.
    void Run() {
        ModalDriver modals;
        modals.Expect(ModalDriver::ClickOk());
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !page->IsConverting() && modals.Pending() == 0; }, 300000));
    }
};

TEST_F(DesktopPageTest, ARunShowsOnTheLauncherAndEndsWithOneNotificationOfItsCounts) {
    PrivateBus bus;
    QDBusConnection services = bus.Connect("services");
    FakeNotifications notifications;
    ASSERT_TRUE(services.registerObject("/org/freedesktop/Notifications", &notifications,
                                        QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerService("org.freedesktop.Notifications"));
    LauncherListener launcher(services);
    QDBusConnection window_bus = bus.Connect("window");
    ASSERT_TRUE(launcher.WaitUntilHearing(window_bus));
    new DesktopRunReport(*page, window_bus);

    const QStringList clips = MakeClips(3, 2.0);
    page->AddVideoFiles(clips);
    ASSERT_EQ(RowCount(*page), 3);
    std::filesystem::remove(clips.at(1).toStdString()); // its conversion fails
    Run();

    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.notices.size() == 1; }, 20000));
    EXPECT_EQ(notifications.notices[0].title, "Conversion finished");
    EXPECT_EQ(notifications.notices[0].body, "2 videos converted, 1 failed");

    // The icon's progress only grows, its count of tasks left only falls, and the end takes both away.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !launcher.updates.empty() &&
                   !launcher.updates.back().properties.value("progress-visible").toBool();
        },
        20000));
    ASSERT_GE(launcher.updates.size(), 3u);
    EXPECT_EQ(launcher.updates.front().properties.value("count").toLongLong(), 3);
    double progress = 0;
    qlonglong left = 3;
    for (size_t i = 0; i + 1 < launcher.updates.size(); ++i) {
        const QVariantMap& update = launcher.updates[i].properties;
        EXPECT_EQ(launcher.updates[i].uri, "application://quillon.desktop");
        EXPECT_TRUE(update.value("progress-visible").toBool());
        EXPECT_GE(update.value("progress").toDouble(), progress);
        EXPECT_LE(update.value("count").toLongLong(), left);
        progress = update.value("progress").toDouble();
        left = update.value("count").toLongLong();
    }
    EXPECT_GT(progress, 0.3); // it moved while the clips converted
    EXPECT_FALSE(launcher.updates.back().properties.value("count-visible").toBool());
    EXPECT_EQ(notifications.notices.size(), 1u); // one per run, not one per file
}

TEST_F(DesktopPageTest, TheKeptListFollowsEveryChangeAndComesBackInTheNextWindow) {
    const QString path = QString::fromStdString(home.Folder() / "data/queue.json");
    auto* keeper = new QueueKeeper(*page, path, 0);
    QSignalSpy saved(keeper, &QueueKeeper::Saved);
    auto kept = [&] {
        const QueueLoad load = LoadQueueFile(path);
        EXPECT_EQ(load.problem, "");
        return load.tasks;
    };

    // Added.
    page->AddVideoFiles(MakeClips(3, 2.0));
    ASSERT_TRUE(saved.wait(20000));
    ASSERT_EQ(kept().size(), 3u);

    // Trimmed with the slider: the range is kept.
    saved.clear();
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
    QTest::mouseMove(c.slider, QPoint(70, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(70, 10));
    ASSERT_TRUE(saved.wait(20000));
    const int trimmed = page->CurrentRow();
    ASSERT_GT(page->Tasks()[size_t(trimmed)].begin_seconds, 0);
    EXPECT_EQ(kept()[size_t(trimmed)].begin_seconds, page->Tasks()[size_t(trimmed)].begin_seconds);

    // Removed with the Remove button.
    saved.clear();
    EXPECT_EQ(ClickAt(page, RowPlace(*page, 0)), c.task_list->viewport());
    EXPECT_EQ(ClickAt(page, page_place::remove), c.remove);
    ASSERT_TRUE(saved.wait(20000));
    ASSERT_EQ(kept().size(), 2u);

    // Converted: the rows come back finished, with the paths they were written to.
    Run();
    QTest::qWait(100);
    const TaskArray after_run = kept();
    ASSERT_EQ(after_run.size(), 2u);
    for (const TaskRecord& task : after_run) {
        EXPECT_EQ(task.status, task_finished);
        EXPECT_TRUE(std::filesystem::exists(task.output_path)) << task.output_path;
    }

    // The next window has the same list, ranges and states.
    const TaskArray before = page->Tasks();
    window.reset();
    PageWindow next;
    new QueueKeeper(*next.page, path, 0);
    ASSERT_EQ(next.page->Tasks().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(next.page->Tasks()[i].source_path, before[i].source_path);
        EXPECT_EQ(next.page->Tasks()[i].begin_seconds, before[i].begin_seconds);
        EXPECT_EQ(next.page->Tasks()[i].end_seconds, before[i].end_seconds);
        EXPECT_EQ(next.page->Tasks()[i].status, task_finished);
        EXPECT_EQ(CellText(*next.page, int(i), 4), "Finished");
    }
    EXPECT_EQ(RowCount(*next.page), int(before.size()));
}

TEST_F(DesktopPageTest, FilesHandedOverDuringARunJoinIt) {
    HandedFiles* handed = new HandedFiles(*page, window->frame);
    const QStringList clips = MakeClips(3, 2.0);
    page->AddVideoFiles(clips.mid(0, 1));

    // Handed over while the run converts: added at once, and converted by the same run.
    bool handed_during_run = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!page->IsConverting() || handed_during_run) return;
        handed->Hand(clips.mid(1), "token");
        handed_during_run = true;
        EXPECT_EQ(RowCount(*page), 3);
        EXPECT_TRUE(handed->Waiting().isEmpty());
    });
    during.start(5);
    Run();
    ASSERT_TRUE(handed_during_run);
    ASSERT_EQ(RowCount(*page), 3);
    EXPECT_EQ(page->Tasks()[1].source_path, clips.at(1).toStdString());
    EXPECT_EQ(page->Tasks()[2].source_path, clips.at(2).toStdString());
    EXPECT_EQ(page->Tasks()[1].status, task_finished);
    EXPECT_EQ(page->Tasks()[2].status, task_finished);
    EXPECT_EQ(page->Driver().LastRun().task_count, 3);

    // Between runs they are added at once.
    std::filesystem::copy_file(clips.at(0).toStdString(), sources / "another.avi");
    handed->Hand({QString::fromStdString(sources / "another.avi")}, {});
    EXPECT_EQ(RowCount(*page), 4);
}

} // namespace
