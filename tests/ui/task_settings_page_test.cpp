// Each row's own settings in the window: a new row takes what the boxes show, a selection shows what its rows
// share and a choice changes only them; one's own profiles saved, renamed, deleted, exported and imported from
// the button beside the profile box, and kept in the config folder.
#include "page_test_support.h"

#include "jobs/settings/own_profile_file.h"
#include "profiles/own_profiles.h"
#include "shell/report_list_ctrl.h"
#include "shell/skin_button.h"
#include "ui/page/quillon_dlg.h"
#include "ui/settings/combo_choice_box.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <filesystem>

namespace {

constexpr int wait_ms = 20000;
constexpr int output_column = 3;
constexpr int profile_column = 5;
constexpr const char* zune_hd = "Zune HD - H.264 480x272";
constexpr const char* zune_wmv = "Zune and Zune 30 - WMV 320x240";

class TaskSettingsPageTest : public ::testing::Test {
  protected:
    TestHome home;
    TempFolder sources;
    TempFolder out;
    std::unique_ptr<PageWindow> window = std::make_unique<PageWindow>();
    CQuillonDlg* page = window->page;

    void SetUp() override { page->Controls().output_folder->setText(QString::fromStdString(out.Path())); }
    const PageControls& c() const { return page->Controls(); }

    void Add(const std::string& name) {
        const std::string path = sources / name;
        ASSERT_TRUE(MakeClip(path, 1.0));
        page->AddVideoFiles({QString::fromStdString(path)});
    }
    // Picks `text` in `box` with the keyboard (the separator before one's own profiles takes no key press).
    static void Pick(ComboChoiceBox* box, const std::string& text) {
        const int target = box->FindItem(text);
        ASSERT_GE(target, 0) << text;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < target; ++i)
            QTest::keyClick(box, Qt::Key_Down);
        ASSERT_EQ(box->SelectedIndex(), target);
    }
    void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect cell = c().task_list->visualRect(c().task_list->model()->index(row, 1));
        QTest::mouseClick(c().task_list->viewport(), Qt::LeftButton, modifiers, cell.center());
    }
    QString Shown(SettingList list) const { return c().Box(list)->ShownText().simplified(); }

    // Opens the profile button's menu with a click and clicks its item `text` once the menu shows.
    void ChooseFromProfileMenu(const QString& text) {
        bool chosen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr || chosen) return;
            for (QAction* action : menu->actions()) {
                if (action->text() != text) continue;
                chosen = true;
                ASSERT_TRUE(action->isEnabled()) << text.toStdString();
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                return;
            }
        });
        poll.start();
        QTest::mouseClick(c().profile_menu, Qt::LeftButton);
        EXPECT_TRUE(chosen) << text.toStdString();
    }
    static ModalDriver::Handler TypeName(const QString& name) {
        return [name](QWidget* modal) {
            auto* dialog = qobject_cast<QInputDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            QLineEdit* edit = dialog->findChild<QLineEdit*>();
            edit->selectAll();
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }
    static ModalDriver::Handler SaveAs(const std::string& path) {
        return [path](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // The name typed into the dialog's own field, then Save pressed with the keyboard.
            auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(QString::fromStdString(path));
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }
};

TEST_F(TaskSettingsPageTest, RowsKeepTheirOwnSettingsAndASelectionShowsWhatItsRowsShare) {
    Pick(c().profile, zune_hd);
    Add("a.avi");
    Add("b.avi");
    Add("c.avi");
    ASSERT_EQ(RowCount(*page), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(CellText(*page, row, profile_column), zune_hd);
        EXPECT_EQ(page->Tasks()[size_t(row)].settings.format, "mp4");
    }

    // Rows 1 and 2 to another profile: row 0 keeps its own.
    ClickRow(1);
    ClickRow(2, Qt::ControlModifier);
    Pick(c().profile, zune_wmv);
    EXPECT_EQ(CellText(*page, 0, profile_column), zune_hd);
    EXPECT_EQ(CellText(*page, 0, output_column), "a.mp4");
    for (int row : {1, 2}) {
        EXPECT_EQ(CellText(*page, row, profile_column), zune_wmv);
        EXPECT_EQ(page->Tasks()[size_t(row)].settings.vcodec, "wmv2");
        EXPECT_EQ(page->Tasks()[size_t(row)].settings.width, 320);
    }
    EXPECT_EQ(CellText(*page, 1, output_column), "b.wmv");

    // Rows 0 and 1 differ in profile and size but share the sound's bit rate and rate.
    ClickRow(0);
    ClickRow(1, Qt::ControlModifier);
    EXPECT_EQ(c().profile->SelectedIndex(), -1);
    EXPECT_EQ(c().profile->ShownText(), "");
    EXPECT_EQ(Shown(SettingList::vsize), "");
    EXPECT_EQ(Shown(SettingList::vcodec), "");
    EXPECT_EQ(Shown(SettingList::abitrate), "128 kbps");
    EXPECT_EQ(Shown(SettingList::asample), "44100 Hz");
    for (SettingList list : AllSettingLists())
        EXPECT_FALSE(c().Box(list)->isEnabled()) << SettingListName(list);

    // Both rows to the custom boxes, then one box changes both and only that value.
    Pick(c().profile, "Customize Zune Setting");
    Pick(c().Box(SettingList::vsize), "320x180 (16:9)");
    for (int row : {0, 1}) {
        EXPECT_EQ(CellText(*page, row, profile_column), "Custom");
        EXPECT_EQ(page->Tasks()[size_t(row)].settings.width, 320);
        EXPECT_EQ(page->Tasks()[size_t(row)].settings.height, 180);
    }
    Pick(c().Box(SettingList::vcodec), "MPEG-4");
    EXPECT_EQ(page->Tasks()[0].settings.vcodec, "libxvid");
    EXPECT_EQ(page->Tasks()[1].settings.vcodec, "libxvid");
    EXPECT_EQ(page->Tasks()[1].settings.acodec, "libfaac"); // the container decides the sound
    EXPECT_EQ(CellText(*page, 1, output_column), "b.mp4");
    EXPECT_EQ(page->Tasks()[2].settings.vcodec, "wmv2");

    // A single row shows all of its own values again.
    ClickRow(2);
    EXPECT_EQ(c().profile->ShownText(), zune_wmv);
    EXPECT_EQ(Shown(SettingList::vsize), "320x240 (QVGA)");
    // A video added now takes what the boxes show.
    Add("d.avi");
    EXPECT_EQ(CellText(*page, 3, profile_column), zune_wmv);
    EXPECT_EQ(CellText(*page, 3, output_column), "d.wmv");

    // "Custom size…" asks for the limit, and the row takes it as a new "Fit in" item.
    ClickRow(0);
    ModalDriver modals;
    modals.Expect([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* spin = dialog->findChild<QDoubleSpinBox*>();
        ASSERT_NE(spin, nullptr);
        spin->selectAll();
        QTest::keyClicks(spin, "12.5");
        QTest::keyClick(spin, Qt::Key_Return);
    });
    Pick(c().Box(SettingList::vbitrate), "Custom size\u2026");
    EXPECT_EQ(modals.Pending(), 0);
    EXPECT_EQ(page->Tasks()[0].settings.size_limit_mb, 12.5);
    EXPECT_EQ(Shown(SettingList::vbitrate), "Fit in 12.5 MB");
    EXPECT_EQ(page->Tasks()[1].settings.size_limit_mb, 0);
}

TEST_F(TaskSettingsPageTest, OnesOwnProfilesAreSavedRenamedDeletedExportedAndImported) {
    const std::filesystem::path file = OwnProfileFilePath();
    ASSERT_EQ(file.string().rfind(home.Folder().Path(), 0), 0u) << file; // never the real config folder
    Add("a.avi");
    Pick(c().profile, "Customize Zune Setting");
    Pick(c().Box(SettingList::vcodec), "H.264");
    Pick(c().Box(SettingList::vsize), "640x360 (16:9)");

    ModalDriver modals;
    modals.Expect(TypeName("Kitchen tablet"));
    ChooseFromProfileMenu("Save as profile\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(c().profile->ShownText(), "Kitchen tablet");
    EXPECT_EQ(CellText(*page, 0, profile_column), "Kitchen tablet");
    const int shipped = page->Catalog().ShippedCount();
    EXPECT_EQ(c().profile->FindItem("Kitchen tablet"), shipped + 1);
    EXPECT_EQ(c().profile->count(), shipped + 3); // the custom entry, a line, and the new profile
    std::vector<NamedProfile> kept;
    std::string error;
    ASSERT_TRUE(ReadProfileFile(file, kept, error)) << error;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].attributes.at("vwidth"), "640");

    // A shipped name is refused; the dialog's message says so and nothing changes.
    modals.Expect(TypeName(QString::fromUtf8(zune_hd)));
    modals.Expect(ModalDriver::ClickOk());
    ChooseFromProfileMenu("Save as profile\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(page->Catalog().OwnCount(), 1);

    modals.Expect(TypeName("Tablet"));
    ChooseFromProfileMenu("Rename profile\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(CellText(*page, 0, profile_column), "Tablet");
    ASSERT_TRUE(ReadProfileFile(file, kept, error));
    EXPECT_EQ(kept[0].name, "Tablet");

    const std::string exported = out / "mine.xml";
    modals.Expect(SaveAs(exported));
    ChooseFromProfileMenu("Export profiles\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    ASSERT_TRUE(std::filesystem::exists(exported));

    // Imported again, the name that exists gets a number.
    modals.Expect(ModalDriver::ChooseFiles(out.Path(), {"mine.xml"}));
    modals.Expect(ModalDriver::ClickOk());
    ChooseFromProfileMenu("Import profiles\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(c().profile->FindItem("Tablet (2)"), shipped + 2);
    // The import says which name was taken and what the imported profile is called.
    ASSERT_FALSE(modals.Seen().empty());
    EXPECT_TRUE(modals.Seen().back().text.contains(
        QString::fromUtf8("\u201cTablet\u201d is there already: the imported one is \u201cTablet (2)\u201d.")))
        << modals.Seen().back().text.toStdString();

    Pick(c().profile, "Tablet");
    modals.Expect(ModalDriver::ClickButton("&Yes"));
    ChooseFromProfileMenu("Delete profile");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(c().profile->FindItem("Tablet"), -1);
    ASSERT_TRUE(ReadProfileFile(file, kept, error));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Tablet (2)");
    // The row made with the deleted profile keeps its settings and says where they came from.
    EXPECT_EQ(page->Tasks()[0].settings.width, 640);
    EXPECT_EQ(modals.Unexpected(), 0);

    // The next start lists the profile kept.
    window = std::make_unique<PageWindow>();
    page = window->page;
    EXPECT_EQ(page->Controls().profile->FindItem("Tablet (2)"), shipped + 1);
}

TEST_F(TaskSettingsPageTest, ARowConvertedWithAProfileKeepsItsNameWhenTheProfileIsRenamedOrSavedAgain) {
    Add("done.avi");
    Pick(c().profile, "Customize Zune Setting");
    Pick(c().Box(SettingList::vcodec), "H.264");
    ModalDriver modals;
    modals.Expect(TypeName("Kitchen tablet"));
    ChooseFromProfileMenu("Save as profile\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    modals.Expect(ModalDriver::ClickOk());
    EXPECT_EQ(ClickAt(page, page_place::start_stop), static_cast<QWidget*>(c().start));
    ASSERT_TRUE(WaitForRunEnd(*page, modals));
    ASSERT_EQ(page->Tasks()[0].status, task_finished);

    Add("waiting.avi");
    ClickRow(1);
    Pick(c().profile, "Kitchen tablet");
    ClickRow(0);
    ClickRow(1, Qt::ShiftModifier);
    modals.Expect(TypeName("Tablet"));
    ChooseFromProfileMenu("Rename profile\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(CellText(*page, 0, profile_column), "Kitchen tablet");
    EXPECT_EQ(CellText(*page, 1, profile_column), "Tablet");

    modals.Expect(TypeName("Den TV"));
    ChooseFromProfileMenu("Save as profile\u2026");
    ASSERT_TRUE(QTest::qWaitFor([&] { return modals.Pending() == 0; }, wait_ms));
    EXPECT_EQ(CellText(*page, 0, profile_column), "Kitchen tablet");
    EXPECT_EQ(CellText(*page, 1, profile_column), "Den TV");
    EXPECT_EQ(modals.Unexpected(), 0);
}

} // namespace
