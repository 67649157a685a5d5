/*
 * Holds the choice of what the end of a run does, and carries it out. The constructor restores the
 * remembered choice, builds the when-done menu from action_texts, and ties the shut-down box to
 * the choice both ways: ticking the box chooses power off, and choosing anything else unticks it.
 * A finished run goes through TakeOverRunEnd. It drops a choice not kept, then opens a countdown
 * box whose end calls DoRunEndAction; for power off it calls ShutDownComputer instead, whose
 * countdown calls PowerOff. Callbacks that can fire after this object is gone hold a QPointer and
 * return when it is null.
 */
#include "ui/run/when_done_commands.h"

#include "jobs/reports/when_done.h"
#include "jobs/run/conversion_driver.h"
#include "platform/power_off.h"
#include "shell/window_settings.h"
#include "ui/page/page_controls.h"
#include "ui/run/countdown_box.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

namespace {

// The length of both countdowns in seconds: the shut-down's and the one before the other actions.
constexpr int countdown_seconds = 60;

// One row per WhenDone value: the menu item's text, the countdown box's caption, the start of its
// sentence, and the text of its button that acts at once.
struct ActionTexts {
    WhenDone action;
    const char* menu;
    const char* caption;
    const char* will; // completes "Converting finished. ..."
    const char* now;
};

constexpr ActionTexts action_texts[] = {
    {WhenDone::nothing, "Do nothing", "", "", ""},
    {WhenDone::quit, "Quit Quillon", "Quit", "Quillon will quit", "Quit Now"},
    {WhenDone::suspend, "Suspend the computer", "Suspend", "The computer will suspend", "Suspend Now"},
    {WhenDone::power_off, "Shut down the computer", "Shut Down", "The computer will shut down",
     "Shut Down Now"},
    {WhenDone::command, "Run a command\u2026", "Run Command", "Your command will run", "Run Now"},
};

// Searches the rows by the enum's int value. An int that matches no row falls back to the first
// row, the do-nothing one, so callers always get texts.
const ActionTexts& TextsOf(int action) {
    for (const ActionTexts& texts : action_texts)
        if (int(texts.action) == action) return texts;
    return action_texts[0];
}

// Called again with the seconds left. For quit at 60 it reads "Converting finished. Quillon will
// quit in 60 seconds." followed by the hint.
QString CountdownText(int action, int seconds) {
    return QString("Converting finished. %1 in %2 seconds.\n\nSave your work in other programs, or cancel.")
        .arg(TextsOf(action).will)
        .arg(seconds);
}

QString ShutdownCountdownText(int seconds) {
    return QString("Converting finished. The computer will shut down in %1 seconds.\n\n"
                   "Save your work in other programs, or cancel the shut-down.")
        .arg(seconds);
}

void ShowCannotShutDown(QWidget* parent) {
    QMessageBox::critical(parent, "Warning",
                          QString::fromStdString(CenterMessageText("Your computer cannot shutdown")));
}

} // namespace

WhenDoneCommands::WhenDoneCommands(QWidget& page, const PageControls& controls,
                                   std::unique_ptr<PowerOffAction> power_off)
    : QObject(&page), m_page(page), c(controls), m_power_off(std::move(power_off)) {
    // Set before anything follows the box: the remembered state is no new choice. A choice not kept for later
    // runs was for the run of an earlier session, so this one starts with nothing to do.
    m_keep = RememberedKeepWhenDone();
    c.shutdown->setChecked(m_keep && WindowSettings().ShutDown());
    m_when_done = int(RememberedWhenDone());
    m_when_done_command = RememberedWhenDoneCommand();
    // The box was remembered on its own before this choice existed: it decides whether the choice is power
    // off.
    if (c.shutdown->isChecked())
        m_when_done = int(WhenDone::power_off);
    else if (m_when_done == int(WhenDone::power_off))
        m_when_done = int(WhenDone::nothing);
    // The button owns the menu. Each item carries its WhenDone as data so the current one can be
    // ticked, and the action group keeps only one item ticked.
    auto* menu = new QMenu(c.when_done);
    menu->setObjectName("when done menu");
    auto* group = new QActionGroup(menu);
    for (const ActionTexts& texts : action_texts) {
        QAction* item = menu->addAction(texts.menu);
        item->setCheckable(true);
        item->setData(int(texts.action));
        group->addAction(item);
        connect(item, &QAction::triggered, this, [this, action = int(texts.action)] { Choose(action); });
    }
    menu->addSeparator();
    QAction* keep = menu->addAction("Keep this choice for later runs");
    keep->setCheckable(true);
    // Saves the current choice again with the new keep flag. The box's remembered state is saved
    // as ticked only while the choice is kept.
    connect(keep, &QAction::toggled, this, [this](bool checked) {
        m_keep = checked;
        RememberWhenDone(WhenDone(m_when_done), m_when_done_command, m_keep);
        WindowSettings().SetShutDown(m_keep && c.shutdown->isChecked());
        ShowChoice();
    });
    // Ticks are refreshed each time the menu opens, because the choice also changes through the
    // box and through TakeOverRunEnd without touching the menu.
    connect(menu, &QMenu::aboutToShow, this, [this, group, keep] {
        for (QAction* item : group->actions())
            item->setChecked(item->data().toInt() == m_when_done);
        keep->setChecked(m_keep);
    });
    c.when_done->setMenu(menu);
    ShowChoice();
    // Box to choice. When Choose has just set the box to match the choice, the early return ends
    // the round trip. Unticking the box while power off is chosen sets the choice to nothing.
    connect(c.shutdown, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked == (m_when_done == int(WhenDone::power_off))) return;
        m_when_done = int(checked ? WhenDone::power_off : WhenDone::nothing);
        RememberWhenDone(WhenDone(m_when_done), m_when_done_command, m_keep);
        ShowChoice();
    });
    // Connected after the lambda above, so Qt runs it second, with the choice already updated. It
    // saves the box state and asks whether the machine can power off.
    connect(c.shutdown, &QCheckBox::toggled, this, &WhenDoneCommands::OnShutdownToggled);
}

WhenDoneCommands::~WhenDoneCommands() = default;

void WhenDoneCommands::ShowChoice() {
    QString tip = QString("When converting finishes: %1").arg(TextsOf(m_when_done).menu);
    // For example, Suspend not kept gives "When converting finishes: Suspend the computer (the
    // next run only)".
    if (m_when_done != int(WhenDone::nothing) && !m_keep) tip += " (the next run only)";
    c.when_done->setToolTip(tip);
}

void WhenDoneCommands::Choose(int action) {
    // For a command, the text is asked for first. Cancel or a blank text leaves both the choice
    // and the command unchanged; the menu's tick is set right again the next time it opens.
    if (action == int(WhenDone::command)) {
        bool ok = false;
        const QString typed =
            QInputDialog::getText(&m_page, "Run a command",
                                  "The command to run when converting finishes\n"
                                  "(QUILLON_FINISHED and QUILLON_FAILED in its environment give the counts):",
                                  QLineEdit::Normal, m_when_done_command, &ok);
        if (!ok || typed.trimmed().isEmpty()) return; // the earlier choice stays
        m_when_done_command = typed.trimmed();
    }
    m_when_done = action;
    RememberWhenDone(WhenDone(action), m_when_done_command, m_keep);
    // Keeps the box in step. Its toggled slots see the choice already set and leave it alone.
    c.shutdown->setChecked(action == int(WhenDone::power_off));
    ShowChoice();
}

bool WhenDoneCommands::TakeOverRunEnd(const RunSummary& summary) {
    // WhenDoneApplies decides from the run's summary. False leaves the run's end to the caller.
    if (!WhenDoneApplies(WhenDone(m_when_done), summary)) return false;
    // Copied first, because Choose below can reset m_when_done to nothing.
    const int action = m_when_done;
    // A choice not kept was for this run: the next one, cancelled countdown or not, does nothing unless
    // asked again.
    if (!m_keep) Choose(int(WhenDone::nothing));
    if (action == int(WhenDone::power_off))
        ShutDownComputer();
    else
        StartRunEndCountdown(action, summary);
    return true;
}

void WhenDoneCommands::ShutDownComputer() {
    // A power-off closes every program of the session: the user gets a minute to keep their work, and the
    // run's end stays cancellable.
    auto power_off = [self = QPointer<WhenDoneCommands>(this)] {
        if (!self) return;
        self->m_power_off->PowerOff([self](bool ok, const QString& reason) {
            if (ok || !self) return;
            ShowCannotShutDown(&self->m_page);
            emit self->ShutdownRefused(reason);
        });
    };
    OpenCountdownBox(&m_page, {"shutdown countdown", "Shut Down", "Shut Down Now"}, countdown_seconds,
                     ShutdownCountdownText, power_off);
}

void WhenDoneCommands::OnShutdownToggled(bool checked) {
    WindowSettings().SetShutDown(m_keep && checked);
    if (!checked) return;
    // Told now rather than after a long run: a machine that cannot go off unticks the box.
    m_power_off->CanPowerOff([self = QPointer<WhenDoneCommands>(this)](bool ok, const QString& reason) {
        // The answer can arrive after the user has unticked the box again; it is then ignored.
        if (ok || !self || !self->c.shutdown->isChecked()) return;
        self->c.shutdown->setChecked(false);
        ShowCannotShutDown(&self->m_page);
        emit self->ShutdownRefused(reason);
    });
}

void WhenDoneCommands::StartRunEndCountdown(int action, const RunSummary& summary) {
    // Whatever ends the session or this program gives the user a minute to keep their work, and stays
    // cancellable; so does a command, which may do as much.
    const ActionTexts& texts = TextsOf(action);
    // Only the box's object name depends on the action here; power off keeps the shut-down
    // countdown's name.
    const QString name = action == int(WhenDone::power_off) ? "shutdown countdown" : "run end countdown";
    OpenCountdownBox(
        &m_page, {name, texts.caption, texts.now}, countdown_seconds,
        [action](int seconds) { return CountdownText(action, seconds); },
        [self = QPointer<WhenDoneCommands>(this), action, summary] {
            if (self) self->DoRunEndAction(action, summary);
        });
}

void WhenDoneCommands::DoRunEndAction(int action, const RunSummary& summary) {
    const QString what = WhenDoneName(WhenDone(action));
    // Reports the asynchronous suspend. A failure shows a warning with the reason; on success
    // RunEndActionDone carries an empty problem.
    auto told = [self = QPointer<WhenDoneCommands>(this), what](bool ok, const QString& reason) {
        if (!self) return;
        if (!ok)
            QMessageBox::warning(&self->m_page, "Warning",
                                 QString("The computer could not %1: %2").arg(what, reason));
        emit self->RunEndActionDone(what, ok ? QString() : reason);
    };
    switch (WhenDone(action)) {
    case WhenDone::suspend:
        m_power_off->Suspend(told);
        return;
    case WhenDone::quit:
        // Emitted before the window closes, while the page still exists.
        emit RunEndActionDone(what, {});
        m_page.window()->close();
        return;
    case WhenDone::command: {
        // An empty result means the command started; otherwise it is the reason it did not, shown
        // and passed on.
        const QString problem = StartWhenDoneCommand(m_when_done_command, summary);
        if (!problem.isEmpty())
            QMessageBox::warning(&m_page, "Warning", QString("The command could not run: %1").arg(problem));
        emit RunEndActionDone(what, problem);
        return;
    }
    case WhenDone::power_off: // the shut-down's own countdown (ShutDownComputer)
    case WhenDone::nothing:
        return;
    }
}
