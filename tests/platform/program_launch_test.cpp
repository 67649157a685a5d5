// The program as a desktop starts it, several times over, on a private session bus with a home of its own:
// a later launch hands its files to the first window and ends, --new-window and a session without a bus
// open windows of their own, and the task list comes back at the next start (a damaged list is set aside).
// What each window's list holds is read from the file it keeps the list in.
#include "platform/window_service.h"
#include "tests/platform/private_bus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

constexpr int wait_ms = 60000;

class ProgramLaunchTest : public ::testing::Test {
  protected:
    PrivateBus bus;
    QDBusConnection watcher = bus.Connect("watcher");
    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> windows;

    void SetUp() override {
        ASSERT_TRUE(bus.IsRunning() && watcher.isConnected() && home.isValid());
        ASSERT_TRUE(QDir(home.path()).mkpath("runtime"));
        QFile::setPermissions(home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override {
        for (auto& window : windows) {
            window->kill();
            window->waitForFinished(wait_ms);
        }
    }

    QString Program(const char* name) const { return QCoreApplication::applicationDirPath() + "/" + name; }
    QString QueuePath() const { return home.filePath("data/quillon/queue.json"); }

    // The environment of a desktop session whose bus is ours (or none at all).
    QProcessEnvironment Session(bool with_bus = true) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS",
                           with_bus ? bus.Address() : "unix:path=" + home.filePath("no-bus-here"));
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_CACHE_HOME", home.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", home.filePath("runtime"));
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("ASAN_OPTIONS", "detect_leaks=0"); // the windows are killed, not closed
        return environment;
    }

    QProcess& Launch(const QStringList& arguments, bool with_bus = true) {
        windows.push_back(std::make_unique<QProcess>());
        QProcess& process = *windows.back();
        process.setProcessEnvironment(Session(with_bus));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(Program("quillon"), arguments);
        EXPECT_TRUE(process.waitForStarted(wait_ms));
        return process;
    }

    // Starts the first window and waits until it owns the session's window name.
    QProcess& LaunchFirstWindow() {
        QProcess& first = Launch({});
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return watcher.interface()->isServiceRegistered(window_service_name).value(); }, wait_ms));
        return first;
    }

    QString MakeClip(const QString& name) {
        const QString path = home.filePath(name);
        QProcess maker;
        maker.start(Program("quillon-mediagen"), {"--duration", "1", "--size", "64x48", path});
        EXPECT_TRUE(maker.waitForFinished(wait_ms) && maker.exitCode() == 0) << path.toStdString();
        return path;
    }

    // The sources of the kept list, as the window last wrote it.
    QStringList KeptSources() const {
        QFile file(QueuePath());
        if (!file.open(QIODevice::ReadOnly)) return {};
        QStringList sources;
        for (const QJsonValue& task :
             QJsonDocument::fromJson(file.readAll()).object().value("tasks").toArray())
            sources << task.toObject().value("source").toString();
        return sources;
    }
    ::testing::AssertionResult KeptSourcesBecome(const QStringList& expected) const {
        if (QTest::qWaitFor([&] { return KeptSources() == expected; }, wait_ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "kept: " << KeptSources().join(", ").toStdString();
    }

    // Runs a launch that is to hand its files over; true when it ended by itself with code 0.
    bool HandOver(const QStringList& arguments) {
        QProcess& later = Launch(arguments);
        return later.waitForFinished(wait_ms) && later.exitStatus() == QProcess::NormalExit &&
               later.exitCode() == 0;
    }
};

TEST_F(ProgramLaunchTest, ALaterLaunchHandsItsFilesToTheFirstWindowAndEndsNewWindowDoesNot) {
    const QString clip = MakeClip("first clip.avi");
    const QString second = MakeClip("second.avi");
    QProcess& first = LaunchFirstWindow();

    EXPECT_TRUE(HandOver({clip}));
    EXPECT_TRUE(KeptSourcesBecome({clip}));
    // A relative name means the folder the later launch was started in.
    QProcess relative;
    relative.setProcessEnvironment(Session());
    relative.setWorkingDirectory(home.path());
    relative.start(Program("quillon"), {"second.avi"});
    ASSERT_TRUE(relative.waitForFinished(wait_ms));
    EXPECT_EQ(relative.exitCode(), 0);
    EXPECT_TRUE(KeptSourcesBecome({clip, second}));
    EXPECT_EQ(first.state(), QProcess::Running);

    // --new-window opens a window of its own, which keeps running.
    QProcess& separate = Launch({"--new-window", clip});
    EXPECT_FALSE(separate.waitForFinished(3000));
    EXPECT_EQ(separate.state(), QProcess::Running);
}

TEST_F(ProgramLaunchTest, WithoutASessionBusEveryLaunchHasItsOwnWindow) {
    const QString clip = MakeClip("clip.avi");
    QProcess& first = Launch({}, false);
    QProcess& later = Launch({clip}, false);
    EXPECT_FALSE(later.waitForFinished(5000));
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(later.state(), QProcess::Running);
}

TEST_F(ProgramLaunchTest, TheListComesBackAtTheNextStartAndADamagedOneIsSetAside) {
    const QString clip = MakeClip("clip.avi");
    const QString other = MakeClip("other.avi");

    QProcess& first = LaunchFirstWindow();
    ASSERT_TRUE(HandOver({clip}));
    ASSERT_TRUE(KeptSourcesBecome({clip}));
    first.kill(); // as if the machine went off
    first.waitForFinished(wait_ms);

    // The next start has the list back: what is handed to it joins the kept row.
    LaunchFirstWindow();
    ASSERT_TRUE(HandOver({other}));
    EXPECT_TRUE(KeptSourcesBecome({clip, other}));
    for (auto& window : windows)
        window->kill(), window->waitForFinished(wait_ms);
    windows.clear();

    // A damaged list: set aside as it is, the window starts with an empty list (and says so).
    QFile damaged(QueuePath());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"format\":\"quillon-queue\",\"version\":1,\"tasks\":[{\"source\":");
    damaged.close();
    LaunchFirstWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QueuePath() + ".damaged"); }, wait_ms));
    QFile aside(QueuePath() + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{\"format\":\"quillon-queue\",\"version\":1,\"tasks\":[{\"source\":");
    ASSERT_TRUE(HandOver({other}));
    EXPECT_TRUE(KeptSourcesBecome({other}));
    EXPECT_EQ(windows.front()->state(), QProcess::Running);
}

} // namespace
