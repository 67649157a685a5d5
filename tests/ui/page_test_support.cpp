/*
 * Supports the window tests by redirecting the environment to a temporary home, answering
 * power-off requests from the event loop, driving modal dialogs and popup menus from polling
 * timers, and sending clicks and drops as a user would. ModalDriver's timer keeps firing inside
 * the nested event loop of exec(), so each modal that opens is handed to the next handler queued
 * with Expect, in first-in-first-out order. WaitForRunEnd depends on that queue, because a run
 * counts as over only once every queued handler has been used. ChooseFromMenu and RowMenuItems use
 * the same polling approach for popup menus. PageWindow builds the frame and page, and its
 * destructor stops a leftover run and closes any open modals.
 */
#include "page_test_support.h"

#include "jobs/arguments/conversion_settings.h"
#include "jobs/small_clip.h"
#include "profiles/profile_catalog.h"
#include "shell/report_list_ctrl.h"
#include "ui/page/quillon_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace {

// Polling interval in milliseconds; the timer also fires inside exec() because the nested loop
// processes timer events.
constexpr int modal_poll_ms = 10;
// Dynamic property that marks a modal as already handled, so later polls that still see it as the
// active modal while it closes do not hand it to a second handler.
constexpr const char* handled_property = "quillon_test_handled";

// Returns the first AcceptRole button across all of the dialog's button boxes, or null when there
// is none.
QAbstractButton* AcceptButton(QWidget* dialog) {
    for (QDialogButtonBox* box : dialog->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return button;
    return nullptr;
}

// When there is no accept button, records a failure and rejects the dialog so exec() returns and
// the test does not hang; the callers pass file dialogs.
void ClickAcceptButton(QWidget* dialog) {
    QAbstractButton* accept = AcceptButton(dialog);
    if (!accept) {
        ADD_FAILURE() << "the dialog has no accept button";
        static_cast<QDialog*>(dialog)->reject();
        return;
    }
    QTest::mouseClick(accept, Qt::LeftButton);
}

} // namespace

TestHome::TestHome() {
    const std::string config = m_home / ".config";
    std::filesystem::create_directories(config);
    // Saves each of the four variables before overwriting it, including whether it was unset.
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"HOME", m_home.Path()},
          std::pair<std::string, std::string>{"XDG_CONFIG_HOME", config},
          std::pair<std::string, std::string>{"XDG_CACHE_HOME", m_home / ".cache"},
          std::pair<std::string, std::string>{"XDG_DATA_HOME", m_home / ".local/share"}}) {
        const char* old = std::getenv(name.c_str());
        // nullopt means "was unset", so the destructor removes the variable instead of setting it
        // to an empty value.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }
    // Points native-format, user-scope QSettings files at the temporary config folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(config));
}

TestHome::~TestHome() {
    for (const auto& [name, value] : m_saved)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
}

// Counts the call, then answers on a later turn of the event loop through a zero-delay single
// shot, so done never runs inside the caller's own call. refuse is read now, so changing the log
// afterwards does not change this answer.
void RecordingPowerOff::PowerOff(Done done) {
    ++m_log->calls;
    const bool refuse = m_log->refuse;
    QTimer::singleShot(0, qApp, [done = std::move(done), refuse] {
        done(!refuse,
             refuse ? QString("org.freedesktop.DBus.Error.AccessDenied: refused by the test") : QString());
    });
}

void RecordingPowerOff::Suspend(Done done) {
    ++m_log->suspend_calls;
    const bool refuse = m_log->refuse;
    QTimer::singleShot(0, qApp, [done = std::move(done), refuse] {
        done(!refuse,
             refuse ? QString("org.freedesktop.DBus.Error.AccessDenied: refused by the test") : QString());
    });
}

// When cannot is set, done receives false together with an explanatory message; otherwise it
// receives true and an empty string.
void RecordingPowerOff::CanPowerOff(Done done) {
    ++m_log->can_calls;
    const bool cannot = m_log->cannot;
    QTimer::singleShot(0, qApp, [done = std::move(done), cannot] {
        done(!cannot, cannot ? QString("logind answers \"no\" to CanPowerOff") : QString());
    });
}

// Watching begins at construction and lasts as long as the driver lives.
ModalDriver::ModalDriver() {
    m_timer.setInterval(modal_poll_ms);
    connect(&m_timer, &QTimer::timeout, this, &ModalDriver::Poll);
    m_timer.start();
}

ModalDriver::~ModalDriver() {
    m_timer.stop();
}

void ModalDriver::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // Skips when no modal is active, when the modal was already handled, or when it is not visible
    // yet.
    if (!modal || modal->property(handled_property).toBool() || !modal->isVisible()) return;
    modal->setProperty(handled_property, true);

    ModalSeen seen;
    seen.kind = modal->metaObject()->className();
    seen.title = modal->windowTitle();
    // Only message boxes fill in text and icon; other kinds keep an empty text and an icon of -1.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        seen.text = box->text().trimmed();
        seen.icon = box->icon();
    }
    m_seen.push_back(seen);

    // With no handler queued, the modal is counted as unexpected and rejected if it is a QDialog;
    // any other modal is recorded but stays open.
    if (m_handlers.empty()) {
        ++m_unexpected;
        ADD_FAILURE() << "unexpected " << seen.kind.toStdString() << " \"" << seen.title.toStdString()
                      << "\": " << seen.text.toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        return;
    }
    // The handler is popped before it runs, so a poll that fires again while the handler's events
    // are processed takes the next handler instead of reusing this one.
    Handler handler = std::move(m_handlers.front());
    m_handlers.pop_front();
    handler(modal);
}

void ModalDriver::RejectAll() {
    // Rejects modals one after another, processing events so each one actually closes. Stops at a
    // modal that is not a QDialog, or one that is still on top after rejecting, so the loop cannot
    // spin forever.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog) return;
        dialog->reject();
        QCoreApplication::processEvents();
        if (QApplication::activeModalWidget() == modal) return;
    }
}

bool WaitForRunEnd(const CQuillonDlg& page, const ModalDriver& modals, int timeout_ms) {
    // Requires both conditions, so the final message box that follows a run must also have been
    // handled.
    return QTest::qWaitFor([&] { return !page.IsConverting() && modals.Pending() == 0; }, timeout_ms);
}

ModalDriver::Handler ModalDriver::ClickOk() {
    return [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->metaObject()->className();
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr) << "the message box has no OK button";
        QTest::mouseClick(ok, Qt::LeftButton);
    };
}

// Matches the button text exactly; if nothing matches, records a failure and rejects the box so
// exec() returns.
ModalDriver::Handler ModalDriver::ClickButton(const QString& text) {
    return [text](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box, got " << modal->metaObject()->className();
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "the message box has no button " << text.toStdString();
        box->reject();
    };
}

ModalDriver::Handler ModalDriver::ChooseFiles(const std::string& folder, const QStringList& names) {
    return [folder = QString::fromStdString(folder), names](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog, got " << modal->metaObject()->className();
        dialog->setDirectory(folder);
        // Builds a quoted, space-separated list; for example, names {"a.avi", "b.avi"} become
        // "a.avi" "b.avi", each in quotes, which the widget-based dialog reads as several files.
        dialog->selectFile("\"" + names.join("\" \"") + "\"");
        ClickAcceptButton(dialog);
    };
}

ModalDriver::Handler ModalDriver::ChooseFolder(const std::string& folder) {
    return [folder = QString::fromStdString(folder)](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the folder dialog, got " << modal->metaObject()->className();
        // Into the folder with nothing typed: the dialog then chooses the folder it shows.
        dialog->setDirectory(folder);
        // The name field of Qt's widget-based file dialog; clearing it keeps any earlier typed
        // name from being taken as the choice.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->clear();
        ClickAcceptButton(dialog);
    };
}

ModalDriver::Handler ModalDriver::PressEscape() {
    // Escape on a QDialog rejects it.
    return [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); };
}

OpenedUrls::OpenedUrls() {
    // Routes file URLs passed to QDesktopServices::openUrl to the Open slot, named by its string.
    QDesktopServices::setUrlHandler("file", this, "Open");
}

OpenedUrls::~OpenedUrls() {
    // Unsets the handler so later openUrl calls do not reach this object after it is destroyed.
    QDesktopServices::unsetUrlHandler("file");
}

void OpenedUrls::Open(const QUrl& url) {
    urls << url;
}

// The frame owns the page through the parent pointer; the log is shared between the page's action
// and the test.
CQuillonDlg* MakeProgramPage(CMainFrameDlg& frame, SkinEngine& skin, std::shared_ptr<PowerOffLog> power_off) {
    return new CQuillonDlg(SettingFolderOf(RunningProgramFolder()),
                           std::make_unique<RecordingPowerOff>(std::move(power_off)), skin, &frame);
}

PageWindow::PageWindow(std::shared_ptr<PowerOffLog> log) : power_off(std::move(log)) {
    page = MakeProgramPage(frame, skin, power_off);
    frame.SetPage(page, skin);
    frame.show();
    frame.activateWindow();
    // Waits for the frame to be exposed so that clicks at fixed page places reach widgets that
    // have been laid out.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
}

PageWindow::PageWindow(std::unique_ptr<PowerOffAction> action) : power_off(std::make_shared<PowerOffLog>()) {
    // Uses the caller's action; the PowerOffLog created here is not connected to it.
    page = new CQuillonDlg(SettingFolderOf(RunningProgramFolder()), std::move(action), skin, &frame);
    frame.SetPage(page, skin);
    frame.show();
    frame.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
}

PageWindow::~PageWindow() {
    // A test that failed half-way may leave a run going; nothing may convert behind a frame that is gone.
    if (page->IsConverting()) page->StopConverting();
    // Closes modals that a failed test may have left open.
    ModalDriver::RejectAll();
}

QWidget* ClickAt(QWidget* page, QPoint place) {
    QWidget* target = page->childAt(place);
    if (!target) {
        ADD_FAILURE() << "nothing at (" << place.x() << ", " << place.y() << ")";
        return nullptr;
    }
    // The click may destroy the target widget; the guard detects that, and null is returned in
    // that case.
    QPointer<QWidget> guard(target);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(page, place));
    return guard.data() ? target : nullptr;
}

QPoint RowPlace(const CQuillonDlg& page, int row) {
    const CReportListCtrl* list = page.Controls().task_list;
    // Uses the centre of column 1 in viewport coordinates and maps it to page coordinates; mapTo
    // needs a non-const target, hence the const_cast.
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    return list->viewport()->mapTo(const_cast<CQuillonDlg*>(&page), cell.center());
}

QString CellText(const CQuillonDlg& page, int row, int column) {
    const CReportListCtrl* list = page.Controls().task_list;
    return list->model()->index(row, column).data(Qt::DisplayRole).toString();
}

int RowCount(const CQuillonDlg& page) {
    return page.Controls().task_list->model()->rowCount();
}

// The 20 ms picker is stopped at the first popup it finds; if the item is absent, the menu is
// closed and chosen stays false, so the wait below returns false after 5000 ms. open receives
// chosen by reference, so RightClickRow can tell whether an exec() menu was already handled.
bool ChooseFromMenu(const std::function<void(const bool& chosen)>& open, const QString& action) {
    bool chosen = false;
    QTimer picker;
    picker.setInterval(20);
    QObject::connect(&picker, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        picker.stop();
        for (QAction* item : menu->actions())
            if (item->text() == action) {
                EXPECT_TRUE(item->isEnabled()) << action.toStdString();
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(item).center());
                chosen = true;
            }
        if (!chosen) menu->close();
    });
    picker.start();
    open(chosen);
    // When open returned only after the menu's exec() ended, chosen is already true and the wait
    // returns at once.
    return QTest::qWaitFor([&] { return chosen; }, 5000);
}

namespace {

// A right click on `row`, which opens its menu.
void RightClickRow(CQuillonDlg& page, int row, const bool& menu_done) {
    CReportListCtrl* list = page.Controls().task_list;
    QWidget* rows = list->viewport();
    const QPoint place = list->visualRect(list->model()->index(row, 1)).center();
    QTest::mouseClick(rows, Qt::RightButton, Qt::NoModifier, place);
    // If the click's own context menu already ran and was handled, a second menu would open with
    // no picker left, so the synthetic event is skipped.
    if (menu_done) return;
    // The menu a right click asks for, in case the platform sends it only on its own.
    QContextMenuEvent menu_event(QContextMenuEvent::Mouse, place, rows->mapToGlobal(place));
    QApplication::sendEvent(rows, &menu_event);
}

} // namespace

void ChooseFromRowMenu(CQuillonDlg& page, int row, const QString& action) {
    const bool chosen = ChooseFromMenu([&](const bool& done) { RightClickRow(page, row, done); }, action);
    EXPECT_TRUE(chosen) << action.toStdString();
}

std::map<QString, MenuItemSeen> RowMenuItems(CQuillonDlg& page, int row) {
    std::map<QString, MenuItemSeen> items;
    bool read = false;
    QTimer reader;
    reader.setInterval(20);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        reader.stop();
        for (QAction* item : menu->actions())
            if (!item->isSeparator()) items[item->text()] = {item->isEnabled(), item->toolTip()};
        read = true;
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    reader.start();
    RightClickRow(page, row, read);
    // Waits until the items are read and the popup has closed, so the next test step starts with
    // no menu open.
    EXPECT_TRUE(QTest::qWaitFor([&] { return read && !QApplication::activePopupWidget(); }, 5000));
    return items;
}

::testing::AssertionResult MakeClip(const std::string& path, double seconds, int width, int height) {
    return MakeTestClip(path, "avi", seconds, width, height);
}

std::string MakeBrokenFile(const TempFolder& folder, const std::string& name) {
    // The file starts with "RIFF", but nothing after that marker forms a valid file.
    return folder.Touch(name, "RIFF, but no video inside at all\n");
}

std::optional<double> ProbedVideoSeconds(const std::string& path) {
    ConversionSettings probe;
    MediaInfo info;
    // nullopt when the probe fails or the file has no video; otherwise returns the duration the
    // probe reports, converted to double.
    if (!probe.ProbeFile(path, info) || !info.has_video) return std::nullopt;
    return double(info.duration);
}

bool DropFiles(QWidget* widget, const QStringList& paths, QPoint place) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    return DropUrls(widget, urls, place);
}

bool DropUrls(QWidget* widget, const QList<QUrl>& urls, QPoint place) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(place, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted, so calling ignore() first makes isAccepted reflect only the
    // widget's own decision. The drop is sent whatever the enter result was, but only the enter
    // result is returned.
    enter.ignore();
    QApplication::sendEvent(widget, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent drop(QPointF(place), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(widget, &drop);
    return accepted;
}
