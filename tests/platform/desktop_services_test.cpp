// The desktop services of a run and of a launch, on a private bus: the notification when a run ends (from
// the session's service or the sandbox's portal), the launcher's progress signal, and the one-window name
// a later launch hands its files to.
#include "platform/launcher_entry.h"
#include "platform/run_notifier.h"
#include "platform/window_service.h"
#include "tests/platform/fake_desktop.h"
#include "tests/platform/private_bus.h"

#include <gtest/gtest.h>

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <future>

namespace {

class DesktopServicesTest : public ::testing::Test {
  protected:
    PrivateBus bus;
    QDBusConnection services = bus.Connect("services");
    QDBusConnection client = bus.Connect("client");
    FakeNotifications notifications;
    FakeNotificationPortal portal;

    void SetUp() override { ASSERT_TRUE(bus.IsRunning() && services.isConnected() && client.isConnected()); }

    void OfferNotifications() {
        ASSERT_TRUE(services.registerObject("/org/freedesktop/Notifications", &notifications,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerService("org.freedesktop.Notifications"));
    }
    void OfferPortal() {
        ASSERT_TRUE(services.registerObject("/org/freedesktop/portal/desktop", &portal,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerService("org.freedesktop.portal.Desktop"));
    }
    // What the desktop sends when the user presses a notification's button.
    void PressButton(const char* path, const char* interface, const QVariantList& arguments) {
        // Sent from the services connection, as the desktop would send it; the first argument is
        // the notification's id, which decides whether the press belongs to the code under test.
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, "ActionInvoked");
        signal.setArguments(arguments);
        ASSERT_TRUE(services.send(signal));
    }
};

TEST(RunNotificationText, SaysTheCountsThatAreNotZero) {
    struct Case {
        RunCounts counts;
        const char* title;
        const char* body;
    };
    // Per these cases the fourth field turns the title to stopped; the converted count is said
    // even at zero, the failed and not-converted counts only when above zero, and one video takes
    // the singular.
    const Case cases[] = {
        {{4, 1, 0, false}, "Conversion finished", "4 videos converted, 1 failed"},
        {{1, 0, 0, false}, "Conversion finished", "1 video converted"},
        {{0, 3, 0, false}, "Conversion finished", "0 videos converted, 3 failed"},
        {{2, 1, 3, true}, "Conversion stopped", "2 videos converted, 1 failed, 3 not converted"},
        {{0, 0, 1, true}, "Conversion stopped", "0 videos converted, 1 not converted"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunNotificationTitle(c.counts), c.title);
        EXPECT_EQ(RunNotificationBody(c.counts), c.body);
    }
}

TEST_F(DesktopServicesTest, OneNotificationPerRunWhoseButtonOpensTheOutputFolder) {
    OfferNotifications();
    // false selects the session's notification service over the portal; open_folder is swapped for
    // a recorder so nothing is really opened.
    RunNotifier notifier(nullptr, client, false);
    QList<QUrl> opened;
    notifier.open_folder = [&](const QUrl& url) { opened << url; };
    QSignalSpy shown(&notifier, &RunNotifier::Shown);

    notifier.RunFinished({4, 1, 0, false}, "/videos/out");
    ASSERT_TRUE(shown.wait(20000));
    ASSERT_EQ(notifications.notices.size(), 1u);
    const FakeNotifications::Notice& first = notifications.notices[0];
    EXPECT_EQ(first.application, "Quillon");
    EXPECT_EQ(first.icon, "quillon");
    EXPECT_EQ(first.title, "Conversion finished");
    EXPECT_EQ(first.body, "4 videos converted, 1 failed");
    // 0: the first notification replaces nothing, and the fake hands it id 1.
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.actions, QStringList({"default", "Open Folder", "open-folder", "Open Folder"}));
    EXPECT_EQ(first.hints.value("desktop-entry").toString(), "quillon");

    // Another program's notification with the same button does nothing here; ours opens the folder.
    PressButton("/org/freedesktop/Notifications", "org.freedesktop.Notifications", {uint(77), "open-folder"});
    // Id 77 was never handed out, so only this press, for id 1, may open the folder.
    PressButton("/org/freedesktop/Notifications", "org.freedesktop.Notifications", {uint(1), "open-folder"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 20000));
    // A short extra wait lets any stray call arrive before checking that exactly one folder
    // opened.
    QTest::qWait(100);
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile("/videos/out")});

    // The next run's notification takes the place of this one, and its button opens that run's folder.
    notifier.RunFinished({0, 0, 2, true}, "/videos/other");
    ASSERT_TRUE(shown.wait(20000));
    ASSERT_EQ(notifications.notices.size(), 2u);
    // Replaces the previous notification's id, 1, while the fake gives this one id 2.
    EXPECT_EQ(notifications.notices[1].replaces, 1u);
    EXPECT_EQ(notifications.notices[1].title, "Conversion stopped");
    // The default action, pressed on the notification itself, opens the folder just as the button
    // does.
    PressButton("/org/freedesktop/Notifications", "org.freedesktop.Notifications", {uint(2), "default"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.size() == 2; }, 20000));
    EXPECT_EQ(opened.at(1), QUrl::fromLocalFile("/videos/other"));
}

TEST_F(DesktopServicesTest, SandboxedTheNotificationGoesThroughThePortal) {
    OfferPortal();
    OfferNotifications(); // present, but a sandboxed program cannot reach it
    // true routes through the portal even though the session service is on the bus.
    RunNotifier notifier(nullptr, client, true);
    QList<QUrl> opened;
    notifier.open_folder = [&](const QUrl& url) { opened << url; };
    QSignalSpy shown(&notifier, &RunNotifier::Shown);

    notifier.RunFinished({3, 0, 0, false}, "/videos/out");
    ASSERT_TRUE(shown.wait(20000));
    EXPECT_TRUE(notifications.notices.empty());
    ASSERT_EQ(portal.notices.size(), 1u);
    EXPECT_EQ(portal.notices[0].title, "Conversion finished");
    EXPECT_EQ(portal.notices[0].body, "3 videos converted");
    EXPECT_EQ(portal.notices[0].default_action, "open-folder");
    ASSERT_EQ(portal.notices[0].buttons.size(), 1);
    EXPECT_EQ(portal.notices[0].buttons[0].value("label").toString(), "Open Folder");
    EXPECT_EQ(portal.notices[0].buttons[0].value("action").toString(), "open-folder");

    // The portal's signal carries the notification's string id, the action and an empty parameter
    // list.
    PressButton("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Notification",
                {portal.notices[0].id, "open-folder", QVariant::fromValue(QVariantList{})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 20000));
    EXPECT_EQ(opened.at(0), QUrl::fromLocalFile("/videos/out"));
}

TEST_F(DesktopServicesTest, WithoutANotificationServiceNothingIsShown) {
    // Four combinations: a bus with neither service and no bus at all, each plain and sandboxed;
    // none may report Shown within half a second.
    for (QDBusConnection connection : {client, QDBusConnection("not connected")}) {
        for (bool sandboxed : {false, true}) {
            RunNotifier notifier(nullptr, connection, sandboxed);
            QSignalSpy shown(&notifier, &RunNotifier::Shown);
            notifier.RunFinished({1, 0, 0, false}, "/videos/out");
            EXPECT_FALSE(shown.wait(500));
        }
    }
}

TEST_F(DesktopServicesTest, LauncherShowsTheRunsProgressAndTasksLeftThenClears) {
    LauncherListener listener(services);
    // The listener sits on the services connection and the launcher on the client, so every update
    // crosses the bus; waiting for a probe keeps early updates from being lost.
    ASSERT_TRUE(listener.WaitUntilHearing(client));
    LauncherEntry launcher("quillon.desktop", client);
    EXPECT_EQ(launcher.ApplicationUri(), "application://quillon.desktop");

    launcher.ShowProgress(0.0, 3);
    launcher.ShowProgress(0.004, 3); // the same whole percentage: not sent again
    launcher.ShowProgress(0.25, 3);
    launcher.ShowProgress(0.5, 2);
    launcher.ShowProgress(7.0, -1); // out of range: held to the full bar and no count
    launcher.Clear();
    launcher.Clear(); // nothing shown any more: not sent again
    // Waits for five, then a little longer, so that a sixth update that should not have been sent
    // would still be counted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.updates.size() >= 5; }, 20000));
    QTest::qWait(200);
    ASSERT_EQ(listener.updates.size(), 5u);

    struct Expected {
        double progress;
        bool progress_visible;
        qlonglong count;
        bool count_visible;
    };
    // The fourth row is 7.0 held to 1.0 with the count hidden; the last is Clear, which hides
    // both.
    const Expected expected[] = {{0.0, true, 3, true},
                                 {0.25, true, 3, true},
                                 {0.5, true, 2, true},
                                 {1.0, true, 0, false},
                                 {0.0, false, 0, false}};
    for (size_t i = 0; i < listener.updates.size(); ++i) {
        SCOPED_TRACE(i);
        const LauncherListener::Update& update = listener.updates[i];
        EXPECT_EQ(update.uri, "application://quillon.desktop");
        EXPECT_DOUBLE_EQ(update.properties.value("progress").toDouble(), expected[i].progress);
        EXPECT_EQ(update.properties.value("progress-visible").toBool(), expected[i].progress_visible);
        EXPECT_EQ(update.properties.value("count").toLongLong(), expected[i].count);
        EXPECT_EQ(update.properties.value("count-visible").toBool(), expected[i].count_visible);
    }
}

TEST_F(DesktopServicesTest, ALaterLaunchHandsItsFilesToTheWindowThatOwnsTheName) {
    // A third connection stands for a second launch of the program.
    QDBusConnection later = bus.Connect("later launch");
    auto first = std::make_unique<WindowService>(client);
    ASSERT_TRUE(first->Claim());
    QSignalSpy handed(first.get(), &WindowService::FilesHanded);

    WindowService second(later);
    // The first window already owns the name, so the later one cannot claim it.
    EXPECT_FALSE(second.Claim());
    const QStringList files = {"/videos/a clip.avi", "/videos/b.wmv"};
    // From another thread, as it would come from another process: the call waits for the answer.
    auto hand = [&] {
        return std::async(std::launch::async,
                          [&] { return HandFilesToRunningWindow(files, "token-7", later); });
    };
    std::future<bool> taken = hand();
    // Polling the future with a zero wait inside qWaitFor keeps the main event loop turning, which
    // the first window needs in order to receive the call.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    EXPECT_TRUE(taken.get());
    ASSERT_EQ(handed.size(), 1);
    // FilesHanded carries the file list and then the token, unchanged.
    EXPECT_EQ(handed.at(0).at(0).toStringList(), files);
    EXPECT_EQ(handed.at(0).at(1).toString(), "token-7");

    // When the first window goes, its name goes with it: the next launch has nobody to hand to and
    // becomes the window itself.
    first.reset();
    taken = hand();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return taken.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000));
    // Nobody owns the name now, so handing fails and the later launch can claim the name itself.
    EXPECT_FALSE(taken.get());
    EXPECT_TRUE(second.Claim());

    WindowService no_bus(QDBusConnection("not connected"));
    EXPECT_FALSE(no_bus.Claim());
    // Without a connection neither claiming nor handing can succeed, with or without a token.
    EXPECT_FALSE(HandFilesToRunningWindow(files, {}, QDBusConnection("not connected")));
}

} // namespace
