// How a run ends (the final message or the power-off, and a refused power-off), and the help book.
#include "page_test_support.h"

#include "jobs/task/task_list.h"
#include "platform/help_book.h"
#include "platform/program_files.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTest>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

// Bounds the wait in the ShutDownBox test for the can-power-off question to be asked and for any
// expected box to be answered.
constexpr int answer_wait_ms = 5000;
// A run of the test's short clips, with the final message, on a busy machine under the sanitizers.
constexpr int run_wait_ms = 120000;

// One run-end scenario: the first four flags set up the run, and the rest give the expected
// outcome, which is the countdown button pressed, how many times the power-off was called, and the
// caption, text and icon of the one message after it.
struct RunEndCase {
    const char* name;
    bool shutdown_checked;
    bool source_gone;   // the second source deleted before Start: that task fails
    bool stop_at_start; // Stop pressed as soon as the run shows it
    bool refuse;        // the power-off is refused
    const char* countdown_button; // pressed on the shut-down countdown; null: no countdown comes
    int power_offs;
    const char* caption; // of the one message that follows; null: none
    const char* text;
    int icon;
};

// The shutdown box is ticked in most rows, yet only fully finished runs reach the countdown. For
// example, "a task failed" and "stopped" both expect zero power-offs and no countdown, only their
// message box.
const RunEndCase run_end_cases[] = {
    {"every task finished, shutdown asked", true, false, false, false, "Shut Down Now", 1, nullptr, nullptr, 0},
    {"shutdown cancelled in the countdown", true, false, false, false, "Cancel", 0, nullptr, nullptr, 0},
    {"every task finished, no shutdown", false, false, false, false, nullptr, 0, "Information",
     "Conversion finished successfully .", QMessageBox::NoIcon},
    {"a task failed", true, true, false, false, nullptr, 0, "Error",
     "Conversion finished , 1 of 2 files failed .", QMessageBox::NoIcon},
    {"stopped", true, false, true, false, nullptr, 0, "Information",
     "Conversion stopped , 0 of 2 files finished .", QMessageBox::NoIcon},
    {"power-off refused", true, false, false, true, "Shut Down Now", 1, "Warning",
     "Your computer cannot shutdown", QMessageBox::Critical},
};

// Lets gtest name a failing case by its `name` instead of dumping the struct's bytes.
void PrintTo(const RunEndCase& run, std::ostream* out) {
    *out << run.name;
}

class RunEndTest : public ::testing::TestWithParam<RunEndCase> {};

TEST_P(RunEndTest, ThePowerOffComesOnlyAfterARunThatFinishedEveryTask) {
    // Each run gets its own home, sources and window, so no case sees another's list or settings.
    const RunEndCase& run = GetParam();
    TestHome home;
    TempFolder sources;
    auto power_off = std::make_shared<PowerOffLog>();
    power_off->refuse = run.refuse;
    PageWindow window(power_off);
    CQuillonDlg* page = window.page;
    const PageControls& c = page->Controls();
    ASSERT_TRUE(MakeClip(sources / "a.avi", 3.0));
    ASSERT_TRUE(MakeClip(sources / "b.avi", 1.0));
    page->AddVideoFiles(
        {QString::fromStdString(sources / "a.avi"), QString::fromStdString(sources / "b.avi")});
    ASSERT_EQ(RowCount(*page), 2);
    // Deleted after the row was added, so the row exists but its conversion fails when the run
    // reaches it.
    if (run.source_gone) std::filesystem::remove(sources / "b.avi");
    // Clicks near the box's left edge at half its height, where a user would tick it.
    if (run.shutdown_checked)
        QTest::mouseClick(c.shutdown, Qt::LeftButton, Qt::NoModifier, QPoint(6, c.shutdown->height() / 2));
    ASSERT_EQ(c.shutdown->isChecked(), run.shutdown_checked);

    QTimer stopper;
    stopper.setInterval(1);
    // Polls every millisecond and clicks Stop on the first tick where the run is converting, then
    // stops itself so Stop is pressed exactly once.
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (!page->IsConverting()) return;
        stopper.stop();
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c.stop);
    });
    if (run.stop_at_start) stopper.start();

    // Counts ShutdownRefused emissions; only the refusal case expects one.
    QSignalSpy refused(page, &CQuillonDlg::ShutdownRefused);
    ModalDriver modals;
    // Expected in this order because the countdown comes before any message. The countdown is
    // therefore Seen()[0], and the message follows it.
    if (run.countdown_button) modals.Expect(ModalDriver::ClickButton(run.countdown_button));
    if (run.caption) modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    EXPECT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    // Stopped before the wait below handles events, so a late tick cannot click Stop after the run
    // has ended.
    stopper.stop();
    QTest::qWait(50); // room for a message that should not come

    EXPECT_EQ(power_off->calls, run.power_offs);
    // Offset of the message among the boxes seen. In "power-off refused", the countdown is at 0
    // and the "Warning" box is at 1, so two boxes are seen in all.
    const size_t countdowns = run.countdown_button ? 1 : 0;
    if (run.countdown_button) {
        ASSERT_GE(modals.Seen().size(), 1u);
        // A minute to keep the work of other programs, and a way out.
        EXPECT_EQ(modals.Seen()[0].title, "Shut Down");
        EXPECT_TRUE(modals.Seen()[0].text.contains("shut down in 60 seconds")) << modals.Seen()[0].text.toStdString();
    }
    if (run.caption) {
        ASSERT_EQ(modals.Seen().size(), countdowns + 1);
        EXPECT_EQ(modals.Seen()[countdowns].title, run.caption);
        EXPECT_EQ(modals.Seen()[countdowns].text, run.text);
        EXPECT_EQ(modals.Seen()[countdowns].icon, run.icon);
    } else {
        EXPECT_EQ(modals.Seen().size(), countdowns);
    }
    EXPECT_EQ(refused.count(), run.refuse ? 1 : 0);
    EXPECT_FALSE(page->IsConverting());
    // A refused or cancelled power-off still leaves the window shown.
    EXPECT_TRUE(window.frame.isVisible()); // the program keeps running after a refusal
}

// Test names may only hold letters, digits and underscores, so every other character is dropped.
// "a task failed" becomes "ataskfailed". The cast to unsigned char keeps isalnum defined for any
// byte.
INSTANTIATE_TEST_SUITE_P(Cases, RunEndTest, ::testing::ValuesIn(run_end_cases),
                         [](const ::testing::TestParamInfo<RunEndCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

TEST(HelpBook, TheHelpButtonAndF1OpenTheHelpBookEvenDuringARun) {
    TestHome home;
    TempFolder sources;
    PageWindow window;
    CQuillonDlg* page = window.page;
    const PageControls& c = page->Controls();
    // The window is made active first so the F1 key clicks below reach focused widgets in it.
    window.frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window.frame));
    OpenedUrls opened;
    // Records each URL and answers true, meaning a browser showed it, so no own help window is
    // made.
    page->SetDesktopOpener([&](const QUrl& url) {
        opened.urls << url;
        return true;
    });
    const QUrl book = QUrl::fromLocalFile(ProgramFile(kHelpBookFile));
    ASSERT_TRUE(book.path().endsWith("help/index.html"));

    EXPECT_EQ(ClickAt(page, page_place::help), c.help);
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], book);

    // F1 wherever the focus is in the window.
    for (QWidget* focus : {static_cast<QWidget*>(c.task_list), static_cast<QWidget*>(c.slider),
                           static_cast<QWidget*>(c.shutdown)}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_F1);
    }
    ASSERT_EQ(opened.urls.size(), 4);
    for (const QUrl& url : opened.urls)
        EXPECT_EQ(url, book);

    // Help is one of the few commands a run leaves working.
    ASSERT_TRUE(MakeClip(sources / "a.avi", 3.0));
    page->AddVideoFiles({QString::fromStdString(sources / "a.avi")});
    QTimer during;
    during.setInterval(1);
    // During the run, Help and F1 each open the book once, which brings the count from four to
    // six. Stop then ends the run early.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!page->IsConverting()) return;
        during.stop();
        EXPECT_EQ(ClickAt(page, page_place::help), c.help);
        QTest::keyClick(c.task_list, Qt::Key_F1);
        EXPECT_EQ(ClickAt(page, page_place::start_stop), c.stop);
    });
    during.start();
    ModalDriver modals;
    modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), c.start);
    EXPECT_TRUE(WaitForRunEnd(*page, modals, run_wait_ms));
    during.stop();
    EXPECT_EQ(opened.urls.size(), 6);
}

TEST(HelpBook, WithoutABrowserTheHelpBookOpensInTheProgramsOwnWindow) {
    TestHome home;
    PageWindow window;
    CQuillonDlg* page = window.page;
    QList<QUrl> asked;
    // Answering false means no browser took the URL, and the page then falls back to its own
    // QTextBrowser window.
    page->SetDesktopOpener([&](const QUrl& url) {
        asked << url;
        return false; // no browser on this desktop
    });
    EXPECT_EQ(page->HelpWindow(), nullptr);
    EXPECT_EQ(ClickAt(page, page_place::help), page->Controls().help);
    ASSERT_EQ(asked.size(), 1);
    auto* book = qobject_cast<QTextBrowser*>(page->HelpWindow());
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->isVisible());
    EXPECT_TRUE(book->isWindow());
    EXPECT_EQ(book->source(), QUrl::fromLocalFile(ProgramFile(kHelpBookFile)));
    EXPECT_FALSE(book->toPlainText().trimmed().isEmpty());

    // F1 again shows the same window rather than another.
    book->close();
    QTest::keyClick(page->Controls().task_list, Qt::Key_F1);
    EXPECT_EQ(page->HelpWindow(), book);
    EXPECT_TRUE(book->isVisible());
}

// The desktop's opener program started, and its exit status tells whether the browser it found showed the
// book: a stand-in on the PATH answers as told.
TEST(HelpBook, ABrowserThatCannotOpenTheBookLeavesItToTheProgramsOwnWindow) {
    TestHome home;
    TempFolder programs;
    const QByteArray path = qgetenv("PATH");
    // Puts the temporary folder first on PATH, so the script written below under the opener's name
    // is the one that runs; the old PATH is put back after the loop.
    qputenv("PATH", QByteArray::fromStdString(programs.Path()) + ":" + path);
    // Exit 0 means the book was shown, so no own window appears. Exit 4 makes the page open its
    // own window.
    for (const int exit_code : {0, 4}) {
        SCOPED_TRACE(exit_code);
        const std::string asked = programs / "asked.txt";
        std::filesystem::remove(asked);
        const std::string opener = programs / "xdg-open";
        // The script writes its first argument to asked.txt, which lets the test check which file
        // the opener was given, and then exits with the chosen code.
        std::ofstream(opener) << "#!/bin/sh\necho \"$1\" > \"" << asked << "\"\nexit " << exit_code << "\n";
        // owner_all includes the execute bit, without which the script could not be started.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        PageWindow window;
        CQuillonDlg* page = window.page;
        EXPECT_EQ(ClickAt(page, page_place::help), page->Controls().help);
        // The file appearing shows the script ran; the extra wait gives the page time to see its
        // exit status before HelpWindow is checked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(asked); }, 10000));
        QTest::qWait(300); // the opener's end
        std::ifstream said(asked);
        std::string argument;
        std::getline(said, argument);
        EXPECT_EQ(argument, ProgramFile(kHelpBookFile).toStdString());
        if (exit_code == 0) {
            EXPECT_EQ(page->HelpWindow(), nullptr);
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return page->HelpWindow() != nullptr; }, 10000));
            EXPECT_TRUE(page->HelpWindow()->isVisible());
        }
    }
    qputenv("PATH", path);
}

TEST(ShutDownBox, AMachineThatCannotPowerOffIsToldAsTheBoxIsTicked) {
    // Each pass builds its own window and PowerOffLog, so the "cannot" pass does not inherit the
    // first pass's ticked box.
    for (bool cannot : {false, true}) {
        SCOPED_TRACE(cannot ? "cannot" : "can");
        TestHome home;
        auto power_off = std::make_shared<PowerOffLog>();
        power_off->cannot = cannot;
        PageWindow window(power_off);
        const PageControls& c = window.page->Controls();
        QSignalSpy refused(window.page, &CQuillonDlg::ShutdownRefused);
        ModalDriver modals;
        if (cannot) modals.Expect(ModalDriver::ClickOk());
        QTest::mouseClick(c.shutdown, Qt::LeftButton, Qt::NoModifier, QPoint(6, c.shutdown->height() / 2));
        // Ticking the box asks once whether the machine can power off. When it cannot, the single
        // Warning box must also have been answered before the checks run.
        EXPECT_TRUE(QTest::qWaitFor([&] { return power_off->can_calls == 1 && modals.Pending() == 0; },
                                    answer_wait_ms));
        // A short pause lets a late power-off call or signal show up before the counts are
        // checked.
        QTest::qWait(20);
        EXPECT_EQ(power_off->calls, 0); // asking never switches anything off
        // A machine that cannot power off has its tick taken back, and it emits ShutdownRefused
        // once.
        EXPECT_EQ(c.shutdown->isChecked(), !cannot);
        EXPECT_EQ(refused.count(), cannot ? 1 : 0);
        if (cannot) {
            ASSERT_EQ(modals.Seen().size(), 1u);
            EXPECT_EQ(modals.Seen()[0].title, "Warning");
            EXPECT_EQ(modals.Seen()[0].text, "Your computer cannot shutdown");
        } else {
            EXPECT_TRUE(modals.Seen().empty());
        }
    }
}

} // namespace
