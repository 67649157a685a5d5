// The program's window started the way the program starts it (start-up, frame, page, event loop), used as a
// person uses it: clicks at the places of the controls, the file dialogs and message boxes answered.
#include "page_test_support.h"

#include "jobs/settings/output_folder_setting.h"
#include "jobs/task/task_list.h"
#include "shell/quillon_app.h"
#include "shell/range_slider.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <filesystem>
#include <vector>

namespace {

constexpr int program_deadline_ms = 300000;

using Script = std::function<void(CMainFrameDlg& frame, CQuillonDlg& page)>;

// Runs the program with `script` acting as the user once the window shows; the script's end closes the
// frame, which ends the program. A watchdog ends a program that does not end by itself. Returns the exit
// code of the event loop.
int RunProgram(const std::shared_ptr<PowerOffLog>& power_off, const Script& script) {
    CMainFrameDlg* frame = nullptr;
    CQuillonDlg* page = nullptr;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ADD_FAILURE() << "the program did not end in time";
        if (page && page->IsConverting()) page->StopConverting();
        ModalDriver::RejectAll();
        if (frame) frame->close();
        QCoreApplication::exit(1);
    });
    watchdog.start(program_deadline_ms);
    auto& app = static_cast<QApplication&>(*QCoreApplication::instance());
    return CQuillonApp::Run(app, [&](CMainFrameDlg& made_frame, SkinEngine& skin) {
        frame = &made_frame;
        page = MakeProgramPage(made_frame, skin, power_off);
        QTimer::singleShot(0, page, [&] {
            if (QTest::qWaitForWindowExposed(frame))
                script(*frame, *page);
            else
                ADD_FAILURE() << "the window never showed";
            frame->close();
        });
        return page;
    });
}

struct TaskTimes {
    std::string source;
    double begin, end;
    bool operator==(const TaskTimes&) const = default;
};

std::vector<TaskTimes> TimesOf(const CQuillonDlg& page) {
    std::vector<TaskTimes> times;
    for (const TaskRecord& task : page.Tasks())
        times.push_back({task.source_path, task.begin_seconds, task.end_seconds});
    return times;
}

// Everything a user can try while the selected task converts, other than Stop, Help and the setting boxes:
// none of it may change the list, its selection, the trim ranges, the folder or open a dialog.
void TryEverythingThatMustBeRefused(CMainFrameDlg& frame, CQuillonDlg& page, ModalDriver& modals,
                                    const std::string& addable_clip) {
    const PageControls& c = page.Controls();
    const std::vector<TaskTimes> times = TimesOf(page);
    const int mark = c.task_list->GetSelectionMark();
    const int current = page.CurrentRow();
    const QString folder = c.output_folder->text();
    const size_t modals_seen = modals.Seen().size();

    // Add is no refusal: what is added joins the run. Its file dialog is closed unused.
    modals.Expect(ModalDriver::PressEscape());
    EXPECT_EQ(ClickAt(&page, page_place::add), c.add);
    EXPECT_EQ(ClickAt(&page, page_place::remove), c.remove);
    EXPECT_EQ(ClickAt(&page, page_place::remove_all), c.remove_all);
    EXPECT_EQ(ClickAt(&page, page_place::browse), c.browse);
    EXPECT_EQ(ClickAt(&page, page_place::play), c.play);
    for (Qt::Key key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Down,
                        Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        QTest::keyClick(c.task_list, key);
    // Would toggle the row's selection, or its tick, which a converting row keeps.
    QTest::keyClick(c.task_list, Qt::Key_Space, Qt::ControlModifier);
    for (int row : {0, 2}) {
        EXPECT_EQ(ClickAt(&page, RowPlace(page, row)), c.task_list->viewport());
        const QPoint in_list = c.task_list->viewport()->mapFrom(&page, RowPlace(page, row));
        QTest::mouseDClick(c.task_list->viewport(), Qt::LeftButton, Qt::NoModifier, in_list);
        QTest::mouseClick(c.task_list->viewport(), Qt::RightButton, Qt::NoModifier, in_list);
    }
    // A click selects rows during a run (to move them) without changing the current task; the selection
    // goes back where the run put it. A drop would add to the run, so none is tried here.
    static_cast<void>(addable_clip);
    ClickAt(&page, RowPlace(page, mark));
    // A drag of the left thumb across a quarter of the track.
    QTest::mousePress(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(4, 10));
    QTest::mouseMove(c.slider, QPoint(70, 10));
    QTest::mouseRelease(c.slider, Qt::LeftButton, Qt::NoModifier, QPoint(70, 10));

    EXPECT_TRUE(page.IsConverting());
    EXPECT_TRUE(frame.isVisible());
    EXPECT_EQ(RowCount(page), 3);
    EXPECT_EQ(TimesOf(page), times);
    EXPECT_EQ(c.task_list->GetSelectionMark(), mark);
    EXPECT_EQ(page.CurrentRow(), current);
    EXPECT_EQ(c.output_folder->text(), folder);
    EXPECT_EQ(modals.Seen().size(), modals_seen + 1) << "a dialog other than Add's opened during the run";
    EXPECT_TRUE(c.stop->isVisible());
    EXPECT_FALSE(c.start->isVisible());
}

TEST(ProgramWindow, AddsConvertsAndStopsWhileRefusingEveryOtherCommand) {
    TestHome home;
    TempFolder sources;
    TempFolder out;
    ASSERT_TRUE(MakeClip(sources / "1-first.avi", 1.0));
    // Big enough that Stop comes while it converts.
    ASSERT_TRUE(MakeClip(sources / "2-long.avi", 20.0, 640, 480));
    const std::string broken = MakeBrokenFile(sources, "3-broken.avi");
    ASSERT_TRUE(MakeClip(sources / "4-last.avi", 1.5));
    ASSERT_TRUE(RememberOutputFolder(out.Path()));
    auto power_off = std::make_shared<PowerOffLog>();
    ModalDriver modals;
    bool stop_pressed = false;

    const int exit_code = RunProgram(power_off, [&](CMainFrameDlg& frame, CQuillonDlg& page) {
        const PageControls& c = page.Controls();
        EXPECT_EQ(frame.windowTitle(), "Quillon 1.00");
        EXPECT_EQ(c.output_folder->text().toStdString(), out.Path());
        EXPECT_TRUE(c.start->isVisible());
        EXPECT_FALSE(c.stop->isVisible());

        // Four files chosen in the dialog, one of which no demuxer opens.
        modals.Expect(ModalDriver::ChooseFiles(sources.Path(),
                                               {"1-first.avi", "2-long.avi", "3-broken.avi", "4-last.avi"}));
        modals.Expect(ModalDriver::ClickOk());
        EXPECT_EQ(ClickAt(&page, page_place::add), c.add);
        ASSERT_EQ(modals.Pending(), 0);
        ASSERT_EQ(modals.Seen().size(), 2u);
        EXPECT_EQ(modals.Seen()[0].kind, "QFileDialog");
        EXPECT_EQ(modals.Seen()[1].kind, "QMessageBox");
        EXPECT_EQ(modals.Seen()[1].title, "information");
        EXPECT_EQ(modals.Seen()[1].text,
                  QString("This file could not be added:\n\n%1: not a video the program can read")
                      .arg(QString::fromStdString(broken)));
        EXPECT_EQ(modals.Seen()[1].icon, QMessageBox::Warning);
        ASSERT_EQ(RowCount(page), 3);
        EXPECT_EQ(CellText(page, 0, 0), "1-first.avi");
        EXPECT_EQ(CellText(page, 1, 0), "2-long.avi");
        EXPECT_EQ(CellText(page, 2, 0), "4-last.avi");
        EXPECT_EQ(c.task_list->GetSelectionMark(), 2);
        EXPECT_EQ(page.CurrentRow(), 2);
        EXPECT_DOUBLE_EQ(c.slider->GetMax(), page.Tasks()[2].duration_seconds);

        // The first profile, picked with the keyboard: it replaces the setting boxes.
        c.profile->setFocus();
        QTest::keyClick(c.profile, Qt::Key_Down);
        ASSERT_EQ(c.profile->currentIndex(), 1);
        EXPECT_FALSE(c.Box(SettingList::vcodec)->isEnabled());

        // One task at a time, so that Stop comes while the second converts.
        c.simultaneous->setCurrentIndex(1);
        ASSERT_EQ(c.simultaneous->currentText(), "1");

        // While the second task converts (its Progress cell shows figures), the user tries everything else,
        // then presses Stop, which lies where Start was.
        QTimer during;
        during.setInterval(5);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!page.IsConverting() || page.Driver().ConvertingRows() != std::vector<int>{1} ||
                page.Tasks()[1].status != task_not_converted || !CellText(page, 1, 4).contains('%'))
                return;
            during.stop();
            // The tasks that started left the selection on the row added last; the user selects the
            // converting one, whose settings, tick and place in the list the run keeps.
            EXPECT_EQ(c.task_list->GetSelectionMark(), 2);
            EXPECT_EQ(ClickAt(&page, RowPlace(page, 1)), c.task_list->viewport());
            TryEverythingThatMustBeRefused(frame, page, modals, sources / "1-first.avi");
            // What the run would ignore is not offered while it goes on: the profile box takes no key, and the
            // trim slider's handles stay where the rows' ranges are.
            EXPECT_FALSE(c.profile->isEnabled());
            EXPECT_FALSE(c.slider->isEnabled());
            // (It shows the converting row's own profile.)
            const int shown = c.profile->currentIndex();
            c.profile->setFocus();
            QTest::keyClick(c.profile, Qt::Key_Down);
            EXPECT_EQ(c.profile->currentIndex(), shown);
            modals.Expect(ModalDriver::ClickOk()); // the final message, after Add's dialog
            EXPECT_EQ(ClickAt(&page, page_place::start_stop), c.stop);
            stop_pressed = true;
        });
        during.start();
        EXPECT_EQ(ClickAt(&page, page_place::start_stop), c.start);
        ASSERT_TRUE(WaitForRunEnd(page, modals));
        during.stop();

        ASSERT_TRUE(stop_pressed) << "the second task ended before Stop could be pressed";
        EXPECT_FALSE(page.IsConverting());
        ASSERT_EQ(modals.Pending(), 0);
        ASSERT_EQ(modals.Seen().size(), 4u); // the add problems, the Add dialog during the run, the final message
        EXPECT_EQ(modals.Seen()[2].kind, "QFileDialog");
        EXPECT_EQ(modals.Seen()[3].title, "Information");
        EXPECT_EQ(modals.Seen()[3].text, "Conversion stopped , 1 of 3 files finished .");
        EXPECT_EQ(modals.Seen()[3].icon, QMessageBox::NoIcon);
        EXPECT_EQ(CellText(page, 0, 4), "Finished");
        EXPECT_EQ(CellText(page, 1, 4), "Stopped");
        EXPECT_EQ(CellText(page, 2, 4), "");
        // The row the user selected during the run (the stopped one) is the current task now, and the
        // slider shows its range, not the drag the run refused.
        EXPECT_EQ(c.task_list->GetSelectionMark(), 1);
        EXPECT_EQ(page.CurrentRow(), 1);
        double left = -1, right = -1;
        c.slider->GetSelection(left, right);
        EXPECT_DOUBLE_EQ(left, page.Tasks()[1].begin_seconds);
        EXPECT_DOUBLE_EQ(right, page.Tasks()[1].end_seconds);
        EXPECT_TRUE(c.slider->isEnabled());
        EXPECT_TRUE(c.start->isVisible());
        EXPECT_FALSE(c.stop->isVisible());

        // The first file whole, the second a playable file shorter than its source, nothing for the third.
        const std::optional<double> first = ProbedVideoSeconds(out / "1-first.mp4");
        ASSERT_TRUE(first);
        EXPECT_NEAR(*first, page.Tasks()[0].duration_seconds, 0.2);
        const std::optional<double> second = ProbedVideoSeconds(out / "2-long.mp4");
        ASSERT_TRUE(second) << "the stopped file cannot be played";
        EXPECT_GT(*second, 0);
        EXPECT_LT(*second, page.Tasks()[1].duration_seconds - 0.5);
        EXPECT_FALSE(std::filesystem::exists(out / "4-last.mp4"));
        EXPECT_FALSE(std::filesystem::exists(out / "2-long.wmv"));
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out.Path()),
                                std::filesystem::directory_iterator()),
                  2);
    });
    EXPECT_EQ(exit_code, 0);
    EXPECT_EQ(power_off->calls, 0);
}

TEST(ProgramWindow, RemembersTheOutputFolderChosenWithBrowseFromOneStartToTheNext) {
    TestHome home;
    TempFolder chosen;
    auto power_off = std::make_shared<PowerOffLog>();
    ModalDriver modals;

    RunProgram(power_off, [&](CMainFrameDlg&, CQuillonDlg& page) {
        const PageControls& c = page.Controls();
        // A first start offers the home folder when there is no Videos folder.
        EXPECT_EQ(c.output_folder->text().toStdString(), home.Folder().Path());
        EXPECT_FALSE(c.output_folder->isEnabled());

        modals.Expect(ModalDriver::PressEscape());
        EXPECT_EQ(ClickAt(&page, page_place::browse), c.browse);
        EXPECT_EQ(modals.Pending(), 0);
        EXPECT_EQ(c.output_folder->text().toStdString(), home.Folder().Path());
        EXPECT_EQ(RememberedOutputFolder(), "");

        modals.Expect(ModalDriver::ChooseFolder(chosen.Path()));
        EXPECT_EQ(ClickAt(&page, page_place::browse), c.browse);
        EXPECT_EQ(modals.Pending(), 0);
        EXPECT_EQ(c.output_folder->text().toStdString(), chosen.Path());
        EXPECT_EQ(RememberedOutputFolder(), chosen.Path());
    });
    RunProgram(power_off, [&](CMainFrameDlg&, CQuillonDlg& page) {
        EXPECT_EQ(page.Controls().output_folder->text().toStdString(), chosen.Path());
    });
    EXPECT_EQ(modals.Seen().size(), 2u);
}

TEST(ProgramWindow, ClosingTheWindowDuringARunAsksAndStopsAndQuitsOrKeepsConverting) {
    TestHome home;
    TempFolder sources;
    TempFolder out;
    // Long enough that the Stop the test gives lands well before its end, however busy the machine.
    ASSERT_TRUE(MakeClip(sources / "1-long.avi", 20.0, 640, 480));
    ASSERT_TRUE(MakeClip(sources / "2-next.avi", 1.0));
    ASSERT_TRUE(RememberOutputFolder(out.Path()));
    auto power_off = std::make_shared<PowerOffLog>();
    ModalDriver modals;
    int closes = 0;

    const int exit_code = RunProgram(power_off, [&](CMainFrameDlg& frame, CQuillonDlg& page) {
        const PageControls& c = page.Controls();
        c.simultaneous->setCurrentIndex(1); // one at a time: the second task waits
        page.AddVideoFiles(
            {QString::fromStdString(sources / "1-long.avi"), QString::fromStdString(sources / "2-next.avi")});
        ASSERT_EQ(RowCount(page), 2);
        QTest::mouseClick(c.shutdown, Qt::LeftButton, Qt::NoModifier, QPoint(6, c.shutdown->height() / 2));
        ASSERT_TRUE(c.shutdown->isChecked());

        // The first close is answered "Keep Converting": the window stays and the run goes on; the second
        // "Stop and Quit": the window goes once the child has finished its file, with no final message.
        QTimer during;
        during.setInterval(5);
        QObject::connect(&during, &QTimer::timeout, [&] {
            // Figures in the Progress cell (not "Starting…"): the child has written part of its file.
            if (!page.IsConverting() || !CellText(page, 0, 4).contains('%')) return;
            // The question runs an event loop of its own, where this timer must not ask again.
            during.stop();
            if (closes == 0) {
                modals.Expect(ModalDriver::ClickButton("Keep Converting"));
                EXPECT_FALSE(frame.close());
                EXPECT_TRUE(frame.isVisible());
                EXPECT_TRUE(page.IsConverting());
                EXPECT_FALSE(page.Driver().StopRequested());
                during.start();
            } else {
                modals.Expect(ModalDriver::ClickButton("Stop and Quit"));
                EXPECT_FALSE(frame.close()); // not yet: the child finishes its file first
                EXPECT_TRUE(page.Driver().StopRequested());
            }
            ++closes;
        });
        during.start();
        EXPECT_EQ(ClickAt(&page, page_place::start_stop), c.start);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !frame.isVisible(); }, 240000));
        during.stop();

        EXPECT_EQ(closes, 2);
        EXPECT_FALSE(page.IsConverting());
        EXPECT_EQ(page.Tasks()[0].status, task_stopped);
        EXPECT_EQ(page.Tasks()[1].status, task_not_converted);
        const std::optional<double> first = ProbedVideoSeconds(out / "1-long.mp4");
        ASSERT_TRUE(first) << "the stopped file cannot be played";
        EXPECT_LT(*first, page.Tasks()[0].duration_seconds - 0.5);
        EXPECT_FALSE(std::filesystem::exists(out / "2-next.mp4"));
    });
    EXPECT_EQ(exit_code, 0);
    ASSERT_EQ(modals.Seen().size(), 2u); // the two questions, and no final message
    EXPECT_EQ(modals.Seen()[0].title, "Quillon");
    EXPECT_EQ(power_off->calls, 0);
}

TEST(ProgramWindow, SeveralRowsConvertAtOnceWithTheRunInTheTitle) {
    TestHome home;
    TempFolder sources;
    TempFolder out;
    ASSERT_TRUE(MakeClip(sources / "a.avi", 10.0, 320, 240));
    ASSERT_TRUE(MakeClip(sources / "b.avi", 10.0, 320, 240));
    ASSERT_TRUE(RememberOutputFolder(out.Path()));
    auto power_off = std::make_shared<PowerOffLog>();
    ModalDriver modals;

    RunProgram(power_off, [&](CMainFrameDlg& frame, CQuillonDlg& page) {
        const PageControls& c = page.Controls();
        EXPECT_EQ(c.simultaneous->currentText(), "Auto");
        ASSERT_GE(c.simultaneous->count(), 3) << "two conversions at once need a machine with two cores";
        c.simultaneous->setCurrentIndex(2); // "2", remembered for the next start
        page.AddVideoFiles({QString::fromStdString(sources / "a.avi"), QString::fromStdString(sources / "b.avi")});
        ASSERT_EQ(RowCount(page), 2);

        // Both children run at once; each row shows its own progress while its child runs. Whether the two
        // progress texts overlap depends on how the machine schedules the two starts, so that is not asked.
        bool both_at_once = false;
        bool showed_progress[2] = {false, false};
        QStringList titles;
        QTimer during;
        during.setInterval(5);
        QObject::connect(&during, &QTimer::timeout, [&] {
            if (!page.IsConverting()) return;
            EXPECT_FALSE(c.simultaneous->isEnabled());
            if (titles.isEmpty() || titles.back() != frame.windowTitle()) titles << frame.windowTitle();
            both_at_once = both_at_once ||
                           (page.Driver().ChildProcessId(0) > 0 && page.Driver().ChildProcessId(1) > 0);
            for (int row : {0, 1})
                showed_progress[row] = showed_progress[row] || CellText(page, row, 4).contains("Remain Time");
        });
        during.start();
        modals.Expect(ModalDriver::ClickOk());
        EXPECT_EQ(ClickAt(&page, page_place::start_stop), c.start);
        ASSERT_TRUE(WaitForRunEnd(page, modals));
        during.stop();

        EXPECT_TRUE(both_at_once) << "the two rows never converted at the same time";
        EXPECT_TRUE(showed_progress[0] && showed_progress[1]) << "a row never showed its progress";
        ASSERT_FALSE(titles.isEmpty());
        const QRegularExpression run_title("^Quillon \u2014 [0-2] of 2 \u2014 [0-9]+ %( \u2014 [0-9:]+ left)?$");
        for (const QString& title : titles)
            EXPECT_TRUE(run_title.match(title).hasMatch()) << title.toStdString();
        EXPECT_EQ(frame.windowTitle(), "Quillon 1.00");
        EXPECT_TRUE(c.simultaneous->isEnabled());
        EXPECT_EQ(CellText(page, 0, 4), "Finished");
        EXPECT_EQ(CellText(page, 1, 4), "Finished");
        ASSERT_EQ(modals.Seen().size(), 1u);
        EXPECT_EQ(modals.Seen()[0].text, "Conversion finished successfully .");
    });
    RunProgram(power_off, [&](CMainFrameDlg&, CQuillonDlg& page) {
        EXPECT_EQ(page.Controls().simultaneous->currentText(), "2");
    });
}

} // namespace
