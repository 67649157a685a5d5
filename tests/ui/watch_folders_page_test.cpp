// Watched folders in the window, with real clicks and keys: the dialog chooses a folder and its profile; a
// video copied in slowly becomes one row, once it has stopped growing, and converts into its sub-folder in a
// run that ends with no message box; a file that is no video becomes a Failed row with its reason and a log;
// a restarted window adds nothing again.
#include "page_test_support.h"

#include "jobs/watch/folder_watcher.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Copies `from` to `to` a piece at a time over about two seconds, the window's events going on meanwhile.
void CopySlowly(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    const std::string bytes = ReadBytes(from);
    const size_t piece = bytes.size() / 6 + 1;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        std::ofstream(to, std::ios::app | std::ios::binary) << bytes.substr(at, piece);
        QTest::qWait(350);
    }
}

} // namespace

TEST(WatchFoldersPage, AVideoCopiedInSlowlyBecomesOneRowWithItsFoldersProfileAndConvertsIntoItsSubfolder) {
    TestHome home;
    TempFolder watched, out, made;
    ASSERT_TRUE(MakeClip(made / "clip.avi", 1.0));
    std::string first_profile;
    {
        PageWindow window;
        CQuillonDlg* page = window.page;
        const PageControls& c = page->Controls();
        c.output_folder->setText(QString::fromStdString(out.Path()));
        first_profile = page->Catalog().ProfileNames().at(1);
        const std::string second_profile = page->Catalog().ProfileNames().at(2);
        EXPECT_FALSE(c.watch_folders->isChecked());
        // The window's profile box shows the second profile: a new folder takes it.
        c.profile->setFocus();
        QTest::keyClick(c.profile, Qt::Key_Home);
        QTest::keyClick(c.profile, Qt::Key_Down);
        QTest::keyClick(c.profile, Qt::Key_Down);
        ASSERT_EQ(c.profile->SelectedIndex(), 2);

        // The dialog: Add folder… opens the folder chooser; the new folder takes the profile the window
        // shows; then the profile box takes the first profile by key, and OK.
        ModalDriver modals;
        QTimer steps;
        modals.Expect([&](QWidget* dialog) {
            modals.Expect(ModalDriver::ChooseFolder(watched.Path()));
            auto* folders = dialog->findChild<QListWidget*>("folders");
            auto* add = dialog->findChild<QPushButton*>("add folder");
            ASSERT_TRUE(folders && add);
            QTimer::singleShot(0, add, [add] { QTest::mouseClick(add, Qt::LeftButton); });
            steps.setInterval(20);
            QObject::connect(&steps, &QTimer::timeout, dialog, [&, dialog, folders] {
                if (folders->count() != 1 || QApplication::activeModalWidget() != dialog) return;
                steps.stop();
                EXPECT_TRUE(folders->item(0)->text().endsWith(QString::fromStdString(second_profile)))
                    << folders->item(0)->text().toStdString();
                auto* profile = dialog->findChild<QComboBox*>("profile");
                profile->setFocus();
                QTest::keyClick(profile, Qt::Key_Up);
                EXPECT_TRUE(folders->item(0)->text().contains(QString::fromStdString(first_profile)));
                QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                                  Qt::LeftButton);
            });
            steps.start();
        });
        QTest::mouseClick(c.watch_folders, Qt::LeftButton);
        ASSERT_EQ(page->Watcher().Folders().size(), 1u);
        EXPECT_EQ(page->Watcher().Folders()[0].profile_name, first_profile);
        EXPECT_TRUE(c.watch_folders->isChecked());
        EXPECT_TRUE(c.watch_folders->toolTip().contains(QString::fromStdString(watched.Path())));

        CopySlowly(made / "clip.avi", watched / "holiday/clip.avi");
        std::ofstream(watched / "broken.mp4") << std::string(4000, '\x17');
        ASSERT_TRUE(QTest::qWaitFor([&] { return page->Tasks().size() == 2; }, 20000));
        // The run the arriving video starts ends with no box: nobody started it.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return !page->IsConverting() &&
                       std::any_of(page->Tasks().begin(), page->Tasks().end(),
                                   [](const TaskRecord& task) { return task.status == task_finished; });
            },
            120000));
        QTest::qWait(4000); // a file handed twice would come now
        ASSERT_EQ(page->Tasks().size(), 2u);
        for (const TaskRecord& task : page->Tasks()) {
            if (task.source_path == watched / "holiday/clip.avi") {
                EXPECT_EQ(task.status, task_finished) << task.failure_reason;
                EXPECT_EQ(task.profile_name, first_profile);
                EXPECT_EQ(fs::path(task.output_path).parent_path(), fs::path(out / "holiday"));
            } else {
                EXPECT_EQ(task.source_path, watched / "broken.mp4");
                EXPECT_EQ(task.status, task_failed);
                EXPECT_EQ(task.failure_reason, "Not a video file Quillon can read");
                EXPECT_TRUE(fs::exists(task.log_path)) << task.log_path;
            }
        }
        EXPECT_EQ(modals.Unexpected(), 0);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        for (const ModalSeen& seen : modals.Seen())
            EXPECT_NE(seen.kind, "QMessageBox") << seen.text.toStdString();
    }

    // Started again: the watch is remembered, and nothing there is new.
    PageWindow window;
    EXPECT_TRUE(window.page->Controls().watch_folders->isChecked());
    ASSERT_EQ(window.page->Watcher().Folders().size(), 1u);
    QTest::qWait(4500);
    EXPECT_TRUE(window.page->Tasks().empty());
}
