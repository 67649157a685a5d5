// What the window tests share: a throw-away home with its own settings, a power-off that only counts, a
// driver for the modal dialogs the page opens with exec(), generated clips, and clicks at a place of the page
// as a user makes them.
#pragma once

#include "jobs/temp_folder.h"
#include "platform/power_off.h"
#include "shell/main_frame_dlg.h"
#include "shell/skin_engine.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CQuillonDlg;
class QFileDialog;
class QMessageBox;

// Points HOME, the config and cache folders and the toolkit's settings path at a fresh folder for as long as
// it lives, so that no test reads or writes the real user's settings; puts the environment back afterwards.
class TestHome {
  public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    const TempFolder& Folder() const { return m_home; }

  private:
    TempFolder m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// What the stand-in for the machine's power-off saw; shared, so it outlives the page that owns the action.
struct PowerOffLog {
    int calls = 0;
    bool refuse = false; // answer "not ok", as logind does without the right to power off
    int can_calls = 0;
    bool cannot = false; // CanPowerOff answers "not ok"
    int suspend_calls = 0;
};

// Counts the requests and answers them from the event loop, as the real action does; never switches
// anything off.
class RecordingPowerOff : public PowerOffAction {
  public:
    explicit RecordingPowerOff(std::shared_ptr<PowerOffLog> log) : m_log(std::move(log)) {}
    void PowerOff(Done done) override;
    void CanPowerOff(Done done) override;
    void Suspend(Done done) override;

  private:
    std::shared_ptr<PowerOffLog> m_log;
};

// One modal window that came up while the driver watched.
struct ModalSeen {
    QString kind; // the class name: "QMessageBox", "QFileDialog", ...
    QString title;
    QString text;  // a message box's text, trimmed of the centring blanks
    int icon = -1; // a message box's QMessageBox::Icon
};

// Watches for modal windows from a short timer (which keeps firing inside exec() and inside the engine's
// pump) and hands each new one to the next expected handler; a modal nobody expected is recorded and
// rejected, so that no test hangs on it.
class ModalDriver : public QObject {
    Q_OBJECT
  public:
    using Handler = std::function<void(QWidget* modal)>;

    ModalDriver();
    ~ModalDriver() override;

    void Expect(Handler handler) { m_handlers.push_back(std::move(handler)); }
    int Pending() const { return int(m_handlers.size()); }
    const std::vector<ModalSeen>& Seen() const { return m_seen; }
    int Unexpected() const { return m_unexpected; }
    // Rejects whatever modal is open now (a watchdog's last resort).
    static void RejectAll();

    // Handlers for the common cases.
    // A message box: pressed OK with a click on its button.
    static Handler ClickOk();
    // The file-open dialog: the named files of `folder` selected (quoted list) and the dialog accepted.
    static Handler ChooseFiles(const std::string& folder, const QStringList& names);
    // The folder dialog: `folder` chosen.
    static Handler ChooseFolder(const std::string& folder);
    // A message box: the button with `text` clicked.
    static Handler ClickButton(const QString& text);
    // Any dialog: Escape pressed on it.
    static Handler PressEscape();

  private:
    void Poll();

    QTimer m_timer;
    std::deque<Handler> m_handlers;
    std::vector<ModalSeen> m_seen;
    int m_unexpected = 0;
};

// Handles events until the page's run is over and `modals` has no expected handler left (its final message
// handled); false when that does not happen within `timeout_ms`.
bool WaitForRunEnd(const CQuillonDlg& page, const ModalDriver& modals, int timeout_ms = 240000);

// Receives the URLs the desktop is asked to open while it lives (file: only), instead of a browser.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    OpenedUrls();
    ~OpenedUrls() override;
    QList<QUrl> urls;

  public slots:
    void Open(const QUrl& url);
};

// The frame and page as the program makes them, with a counting power-off; shown on the offscreen screen.
class PageWindow {
  public:
    explicit PageWindow(std::shared_ptr<PowerOffLog> power_off = std::make_shared<PowerOffLog>());
    // With `action` for powering off and suspending (a stand-in logind's, on a private bus).
    explicit PageWindow(std::unique_ptr<PowerOffAction> action);
    ~PageWindow();

    SkinEngine skin;
    CMainFrameDlg frame;
    CQuillonDlg* page = nullptr; // a child of the frame
    std::shared_ptr<PowerOffLog> power_off;
};

// The page the program's window holds, made the way the program makes it (the setting folder beside the
// test program, a counting power-off).
CQuillonDlg* MakeProgramPage(CMainFrameDlg& frame, SkinEngine& skin, std::shared_ptr<PowerOffLog> power_off);

// Places of the page's controls, in page coordinates (the centres of their fixed rectangles).
namespace page_place {
inline constexpr QPoint add{731, 41};
inline constexpr QPoint remove{731, 76};
inline constexpr QPoint remove_all{731, 111};
inline constexpr QPoint browse{680, 188};
inline constexpr QPoint start_stop{667, 487};
inline constexpr QPoint help{190, 495};
inline constexpr QPoint play{20, 435};
} // namespace page_place

// A left click where the user points on `page`: the widget under the point gets the press and release.
// Returns that widget (null, with a failure, when nothing is there).
QWidget* ClickAt(QWidget* page, QPoint place);
// The centre of `row` of the page's task list, in page coordinates.
QPoint RowPlace(const CQuillonDlg& page, int row);
// What the task list shows in a cell.
QString CellText(const CQuillonDlg& page, int row, int column);
int RowCount(const CQuillonDlg& page);
// Calls `open`, which makes a menu pop up, and clicks the menu's item `action` (which must be enabled); false
// when no such item showed within five seconds (the menu is closed then). `open` is told whether the item
// was chosen already (a menu shown with exec() is over when the call that opened it returns).
bool ChooseFromMenu(const std::function<void(const bool& chosen)>& open, const QString& action);
// Opens the row menu of `row` with a right click and clicks its item `action` (which must be enabled).
void ChooseFromRowMenu(CQuillonDlg& page, int row, const QString& action);
// One item of a menu as the user sees it.
struct MenuItemSeen {
    bool enabled = false;
    QString tooltip; // what the item says when pointed at; its text when it has no tooltip of its own
};
// Opens the row menu of `row` with a right click, reads its items by their text and closes it unchosen.
std::map<QString, MenuItemSeen> RowMenuItems(CQuillonDlg& page, int row);

// A generated clip with picture and sound at `path`.
::testing::AssertionResult MakeClip(const std::string& path, double seconds, int width = 160,
                                    int height = 120);
// A file with an avi name that no demuxer opens.
std::string MakeBrokenFile(const TempFolder& folder, const std::string& name);

// Duration in seconds of the media at `path` as the engine's probe reads it; nothing when it cannot be
// opened or has no picture.
std::optional<double> ProbedVideoSeconds(const std::string& path);

// Drops local `paths` on `widget` at `place`, as a file manager would; returns whether the drag was
// accepted on entering.
bool DropFiles(QWidget* widget, const QStringList& paths, QPoint place = QPoint(100, 100));
bool DropUrls(QWidget* widget, const QList<QUrl>& urls, QPoint place = QPoint(100, 100));
