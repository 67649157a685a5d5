#include "platform/power_off.h"
#include "platform/system_timeout_guard.h"
#include "tests/platform/fake_services.h"
#include "tests/platform/private_bus.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

// One private bus per test: a "services" connection that owns the stand-ins' names and a "client"
// connection for the code under test.
class DBusServicesTest : public ::testing::Test {
  protected:
    PrivateBus bus;
    // Members start in declaration order, so the bus is already running before these two connect
    // to its address; declared above it, they would connect to an empty address.
    QDBusConnection services = bus.Connect("services");
    QDBusConnection client = bus.Connect("client");
    FakeLoginManager login_manager;
    FakeScreenSaver screen_saver;

    // Fails each test at once when the daemon or a connection is missing, instead of letting it
    // wait out its 20-second timeouts.
    void SetUp() override { ASSERT_TRUE(bus.IsRunning() && services.isConnected() && client.isConnected()); }

    // The object is exported before the name is taken, so a caller that finds the name also finds
    // the path answering.
    void OfferLoginManager() {
        ASSERT_TRUE(services.registerObject("/org/freedesktop/login1", &login_manager,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerService("org.freedesktop.login1"));
    }
    void OfferScreenSaver() {
        ASSERT_TRUE(services.registerObject("/org/freedesktop/ScreenSaver", &screen_saver,
                                            QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(services.registerService("org.freedesktop.ScreenSaver"));
    }
};

struct PowerOffOutcome {
    // Empty until the callback runs; the tests use has_value() as the sign that an answer came.
    std::optional<bool> ok;
    QString reason;
};

// Spins the event loop until the callback fires; on a timeout the failed expectation is recorded
// and ok stays empty, which compares unequal to both true and false in the callers.
PowerOffOutcome AskPowerOff(PowerOffAction& action) {
    PowerOffOutcome outcome;
    action.PowerOff([&](bool ok, const QString& reason) {
        outcome.ok = ok;
        outcome.reason = reason;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.ok.has_value(); }, 20000));
    return outcome;
}

TEST_F(DBusServicesTest, PowerOffAsksLogindWithoutPromptingAndChecksItsAnswer) {
    OfferLoginManager();
    LogindPowerOff action(client);

    PowerOffOutcome granted = AskPowerOff(action);
    EXPECT_EQ(granted.ok, true);
    // The recorded false is the interactive flag: the request must be made without asking logind
    // to prompt.
    EXPECT_EQ(login_manager.calls, QStringList{"PowerOff(false)"});

    login_manager.refusal = "org.freedesktop.DBus.Error.AccessDenied";
    // The error name the fake replies with must reach the reason text.
    PowerOffOutcome refused = AskPowerOff(action);
    EXPECT_EQ(refused.ok, false);
    EXPECT_TRUE(refused.reason.contains("AccessDenied")) << refused.reason.toStdString();
}

TEST_F(DBusServicesTest, SuspendAsksLogindWithoutPromptingAndChecksItsAnswer) {
    OfferLoginManager();
    LogindPowerOff action(client);
    auto ask = [&action] {
        PowerOffOutcome outcome;
        action.Suspend([&](bool ok, const QString& reason) {
            outcome.ok = ok;
            outcome.reason = reason;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.ok.has_value(); }, 20000));
        return outcome;
    };
    EXPECT_EQ(ask().ok, true);
    EXPECT_EQ(login_manager.calls, QStringList{"Suspend(false)"});
    login_manager.refusal = "org.freedesktop.DBus.Error.AccessDenied";
    const PowerOffOutcome refused = ask();
    EXPECT_EQ(refused.ok, false);
    EXPECT_TRUE(refused.reason.contains("AccessDenied")) << refused.reason.toStdString();
}

PowerOffOutcome AskCanPowerOff(PowerOffAction& action) {
    PowerOffOutcome outcome;
    action.CanPowerOff([&](bool ok, const QString& reason) {
        outcome.ok = ok;
        outcome.reason = reason;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.ok.has_value(); }, 20000));
    return outcome;
}

TEST_F(DBusServicesTest, CanPowerOffCountsOnlyAPlainYesAndNeverSwitchesOff) {
    OfferLoginManager();
    LogindPowerOff action(client);
    struct Case {
        const char* answer;
        bool can;
    };
    // The fake's answer string is passed through: only "yes" gives true, and each other answer
    // must appear in the reason.
    for (const Case& answer : {Case{"yes", true}, Case{"challenge", false}, Case{"no", false},
                               Case{"na", false}}) {
        login_manager.can_power_off = answer.answer;
        const PowerOffOutcome outcome = AskCanPowerOff(action);
        EXPECT_EQ(outcome.ok, answer.can) << answer.answer;
        if (!answer.can) {
            EXPECT_TRUE(outcome.reason.contains(answer.answer)) << outcome.reason.toStdString();
        }
    }
    // Asking whether power-off is possible must never call PowerOff itself.
    EXPECT_FALSE(login_manager.calls.contains("PowerOff(false)"));

    login_manager.refusal = "org.freedesktop.DBus.Error.AccessDenied";
    EXPECT_EQ(AskCanPowerOff(action).ok, false);
    // A connection name that was never opened gives an unconnected QDBusConnection, so the call
    // cannot even be sent.
    LogindPowerOff no_bus(QDBusConnection("not connected"));
    EXPECT_EQ(AskCanPowerOff(no_bus).ok, false);
}

TEST_F(DBusServicesTest, PowerOffWithoutLogindFails) {
    // Nothing owns the logind name on this bus, so the call comes back as an error.
    LogindPowerOff nobody_answers(client);
    EXPECT_EQ(AskPowerOff(nobody_answers).ok, false);

    LogindPowerOff no_bus(QDBusConnection("not connected"));
    EXPECT_EQ(AskPowerOff(no_bus).ok, false);
}

TEST_F(DBusServicesTest, GuardHoldsTheScreenSaverInhibitionUntilItGoes) {
    OfferScreenSaver();
    OfferLoginManager();
    auto guard = std::make_unique<SystemTimeoutGuard>(nullptr, client, client);
    QSignalSpy settled(guard.get(), &SystemTimeoutGuard::Settled);
    ASSERT_TRUE(settled.wait(20000));
    EXPECT_EQ(settled.at(0).at(0).toBool(), true);
    EXPECT_TRUE(guard->IsHeld());
    EXPECT_EQ(screen_saver.calls, QStringList{"Inhibit(Quillon,Converting videos)"});
    EXPECT_TRUE(login_manager.calls.isEmpty()); // one inhibition is enough

    guard.reset();
    // The release call arrives asynchronously after the guard is destroyed, so wait for a second
    // recorded call; 42 is the fake's fixed cookie.
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen_saver.calls.size() == 2; }, 20000));
    EXPECT_EQ(screen_saver.calls.at(1), "UnInhibit(42)");
}

TEST_F(DBusServicesTest, GuardFallsBackToLogindWhoseInhibitorEndsWithTheGuard) {
    OfferLoginManager();
    auto guard = std::make_unique<SystemTimeoutGuard>(nullptr, client, client);
    QSignalSpy settled(guard.get(), &SystemTimeoutGuard::Settled);
    ASSERT_TRUE(settled.wait(20000));
    EXPECT_EQ(settled.at(0).at(0).toBool(), true);
    EXPECT_EQ(login_manager.calls, QStringList{"Inhibit(idle,Quillon,Converting videos,block)"});
    ASSERT_GE(login_manager.inhibitor_reader, 0);

    // logind keeps the inhibitor while any copy of the descriptor is open: the guard's must be the last.
    pollfd reader{login_manager.inhibitor_reader, POLLIN, 0};
    // A zero timeout: neither data nor end of file may be pending while the guard still holds its
    // copy of the writer.
    EXPECT_EQ(poll(&reader, 1, 0), 0);
    guard.reset();
    // End of file counts as readiness, so the reader turns readable once the guard's copy is
    // closed.
    ASSERT_EQ(poll(&reader, 1, 20000), 1);
    char byte;
    EXPECT_EQ(read(login_manager.inhibitor_reader, &byte, 1), 0); // end of file: no writer is left
}

TEST_F(DBusServicesTest, GuardWithoutServicesLetsTheWindowGoOn) {
    login_manager.refusal = "org.freedesktop.DBus.Error.AccessDenied";
    OfferLoginManager();
    struct Case {
        QDBusConnection session, system;
    };
    // The first case reaches a bus with no screen saver and a refusing logind, the second no bus
    // at all; both must settle false and hold nothing.
    for (const Case& c : {Case{client, client}, Case{QDBusConnection("none"), QDBusConnection("none")}}) {
        SystemTimeoutGuard guard(nullptr, c.session, c.system);
        QSignalSpy settled(&guard, &SystemTimeoutGuard::Settled);
        ASSERT_TRUE(settled.wait(20000));
        EXPECT_EQ(settled.at(0).at(0).toBool(), false);
        EXPECT_FALSE(guard.IsHeld());
    }
}

} // namespace
