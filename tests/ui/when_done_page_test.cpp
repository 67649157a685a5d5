// What the end of a run does, as the user chooses it from the menu beside the shut-down box: nothing, quit,
// suspend, power off or a command of their own, each after a minute's countdown that can be cancelled.
// Suspend and power-off go to a stand-in logind on a private bus; nothing here touches the machine.
#include "page_test_support.h"

#include "jobs/reports/when_done.h"
#include "platform/power_off.h"
#include "shell/skin_button.h"
#include "tests/platform/fake_services.h"
#include "tests/platform/private_bus.h"
#include "ui/page/quillon_dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

// Two minutes in milliseconds, given to WaitForRunEnd as its limit for one run including the
// dialog that ends it.
constexpr int run_wait_ms = 120000;

// Clicks `text` in the menu beside the shut-down box.
void ChooseWhenDone(const PageControls& c, const QString& text) {
    // The opener clicks the button at (8, 8) inside it and ignores its bool argument; the
    // expectation prints the item's text when ChooseFromMenu reports no choice.
    const bool chosen = ChooseFromMenu(
        [&](const bool&) { QTest::mouseClick(c.when_done, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8)); }, text);
    EXPECT_TRUE(chosen) << text.toStdString();
}

// The command dialog: `command` typed and accepted.
ModalDriver::Handler TypeCommand(const QString& command) {
    // The handler runs later, when the dialog opens, so it captures `command` by value rather than
    // the caller's reference.
    return [command](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << modal->metaObject()->className();
        auto* edit = dialog->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        // Selecting all first makes the typed command replace whatever text the dialog starts
        // with; Return then accepts it.
        edit->selectAll();
        QTest::keyClicks(edit, command);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// One row of the parameterised test: the menu item chosen, what the last dialog of the run should
// be and which button it gets, and what should follow.
struct WhenDoneCase {
    const char* name;
    const char* menu_item;
    const char* caption; // of the countdown; null: the final message instead
    const char* button;  // pressed on the countdown
    const char* logind_call; // what logind is asked; null: nothing
    // quits: the frame ends hidden; command_runs: the script writes the report; box_ticked: the
    // shut-down box is ticked right after the menu choice.
    bool quits;
    bool command_runs;
    bool box_ticked;
};

// Both cancelled cases expect no logind call and no report, and only the power-off case ticks the
// shut-down box.
const WhenDoneCase when_done_cases[] = {
    {"suspend", "Suspend the computer", "Suspend", "Suspend Now", "Suspend(false)", false, false, false},
    {"power off", "Shut down the computer", "Shut Down", "Shut Down Now", "PowerOff(false)", false, false, true},
    {"quit", "Quit Quillon", "Quit", "Quit Now", nullptr, true, false, false},
    {"command", "Run a command\u2026", "Run Command", "Run Now", nullptr, false, true, false},
    {"suspend cancelled", "Suspend the computer", "Suspend", "Cancel", nullptr, false, false, false},
    {"command cancelled", "Run a command\u2026", "Run Command", "Cancel", nullptr, false, false, false},
    {"nothing", "Do nothing", nullptr, nullptr, nullptr, false, false, false},
};

// Lets gtest print a failing case by its name instead of the struct's raw bytes.
void PrintTo(const WhenDoneCase& when, std::ostream* out) {
    *out << when.name;
}

class WhenDoneTest : public ::testing::TestWithParam<WhenDoneCase> {};

TEST_P(WhenDoneTest, TheChosenActionFollowsItsCountdown) {
    const WhenDoneCase& when = GetParam();
    TestHome home;
    TempFolder sources;
    // The fake login manager is exported under logind's object path and service name on the
    // private bus before the window connects, so LogindPowerOff's calls reach it and are recorded.
    PrivateBus bus;
    QDBusConnection services = bus.Connect("services");
    FakeLoginManager login_manager;
    ASSERT_TRUE(services.registerObject("/org/freedesktop/login1", &login_manager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(services.registerService("org.freedesktop.login1"));
    PageWindow window(std::make_unique<LogindPowerOff>(bus.Connect("window")));
    CQuillonDlg* page = window.page;
    const PageControls& c = page->Controls();
    ASSERT_TRUE(MakeClip(sources / "a.avi", 1.0));
    page->AddVideoFiles({QString::fromStdString(sources / "a.avi")});

    // The command writes the counts its environment gives it into a file it is told of.
    const std::string script = sources / "done.sh";
    // With the single good clip the run should pass QUILLON_FINISHED=1 and QUILLON_FAILED=0, so
    // the report reads "1 0".
    std::ofstream(script) << "#!/bin/sh\necho \"$QUILLON_FINISHED $QUILLON_FAILED\" > \"$1\"\n";
    // Without owner execute permission the command could not run the script directly.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const std::string report = sources / "counts.txt";

    ModalDriver modals;
    // rfind at position 0 is a starts-with test, true for both command cases, whose input dialog
    // opens while the menu item is chosen.
    if (std::string(when.menu_item).rfind("Run a command", 0) == 0)
        modals.Expect(TypeCommand(QString("\"%1\" \"%2\"").arg(QString::fromStdString(script),
                                                           QString::fromStdString(report))));
    ChooseWhenDone(c, QString::fromUtf8(when.menu_item));
    EXPECT_EQ(c.shutdown->isChecked(), when.box_ticked);
    // Zero pending shows the command dialog was answered during the choice, before the run starts.
    ASSERT_EQ(modals.Pending(), 0);

    if (when.caption)
        modals.Expect(ModalDriver::ClickButton(when.button));
    else
        modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    EXPECT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    // A late dialog or logind call would arrive in this pause and be caught below.
    QTest::qWait(200); // room for what should not come

    const std::vector<ModalSeen>& seen = modals.Seen();
    ASSERT_FALSE(seen.empty());
    if (when.caption) {
        EXPECT_EQ(seen.back().title, when.caption);
        EXPECT_TRUE(seen.back().text.contains("in 60 seconds")) << seen.back().text.toStdString();
    } else {
        EXPECT_EQ(seen.back().text, "Conversion finished successfully .");
    }
    // CanPowerOff() queries are dropped, so each case expects exactly its one action call or none.
    QStringList asked;
    for (const QString& call : login_manager.calls)
        if (call != "CanPowerOff()") asked << call;
    EXPECT_EQ(asked, when.logind_call ? QStringList{when.logind_call} : QStringList{});
    EXPECT_EQ(!window.frame.isVisible(), when.quits);
    // The choice was for this run: the next one does nothing unless asked again.
    EXPECT_EQ(page->WhenDoneChoice(), int(WhenDone::nothing));
    EXPECT_FALSE(c.shutdown->isChecked());
    if (when.command_runs) {
        // The short wait after the file appears gives the shell time to finish writing the line,
        // since the redirect creates the file first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(report); }, 10000));
        QTest::qWait(100);
        std::ifstream counts(report);
        std::string text((std::istreambuf_iterator<char>(counts)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "1 0\n");
    } else {
        EXPECT_FALSE(std::filesystem::exists(report));
    }
}

// Names keep only letters and digits, so "power off" becomes "poweroff", fit for gtest's test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, WhenDoneTest, ::testing::ValuesIn(when_done_cases),
                         [](const ::testing::TestParamInfo<WhenDoneCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(WhenDone, TheChoiceIsForTheNextRunUnlessKeptAndTheShutDownBoxMeansPowerOff) {
    TestHome home;
    {
        PageWindow window;
        const PageControls& c = window.page->Controls();
        EXPECT_EQ(window.page->WhenDoneChoice(), int(WhenDone::nothing));
        // The click lands six pixels in, at half height, on the box's indicator.
        QTest::mouseClick(c.shutdown, Qt::LeftButton, Qt::NoModifier, QPoint(6, c.shutdown->height() / 2));
        EXPECT_EQ(window.page->WhenDoneChoice(), int(WhenDone::power_off));
        EXPECT_TRUE(c.when_done->toolTip().endsWith("(the next run only)")) << c.when_done->toolTip().toStdString();
    }
    {
        // Yesterday's power-off does not follow today's run.
        PageWindow next;
        const PageControls& c = next.page->Controls();
        EXPECT_EQ(next.page->WhenDoneChoice(), int(WhenDone::nothing));
        EXPECT_FALSE(c.shutdown->isChecked());
        ChooseWhenDone(c, "Suspend the computer");
        // Choosing this after Suspend stores the choice, which the third window below starts with.
        ChooseWhenDone(c, "Keep this choice for later runs");
        EXPECT_EQ(next.page->WhenDoneChoice(), int(WhenDone::suspend));
        // Suspend is not power-off, so the box stays unticked.
        EXPECT_FALSE(c.shutdown->isChecked());
    }
    PageWindow kept;
    EXPECT_EQ(kept.page->WhenDoneChoice(), int(WhenDone::suspend));
    EXPECT_FALSE(kept.page->Controls().shutdown->isChecked());
    // The box follows the choice: choosing shut-down ticks it even after a kept suspend.
    ChooseWhenDone(kept.page->Controls(), "Shut down the computer");
    EXPECT_TRUE(kept.page->Controls().shutdown->isChecked());
}

} // namespace
