// What the end of a complete run does: the shut-down box and the small menu beside it (nothing, quit,
// suspend, power off, a command), the minute's countdown that lets the user keep their work or cancel, and
// the action itself. The shut-down box keeps its meaning: ticked is "Power off", and choosing another action
// unticks it. Both choices are remembered from one start to the next.
#pragma once

#include "jobs/run/run_summary.h"

#include <QObject>
#include <QString>

#include <memory>

class PowerOffAction;
class QWidget;
struct PageControls;

class WhenDoneCommands : public QObject {
    Q_OBJECT
  public:
    // A child of `page`, over whose window its questions and countdowns open; it sets the shut-down box and
    // the when-done button of `controls` to the remembered choice. `power_off` switches the computer off or
    // suspends it.
    WhenDoneCommands(QWidget& page, const PageControls& controls, std::unique_ptr<PowerOffAction> power_off);
    ~WhenDoneCommands() override;

    // What the end of a run does now (a WhenDone), and the command it would start.
    int Choice() const { return m_when_done; }
    QString Command() const { return m_when_done_command; }

    // The choice for the end of `summary`'s run, after its countdown; false when it does nothing at this end.
    bool TakeOverRunEnd(const RunSummary& summary);
    // The minute's countdown, then the power-off.
    void ShutDownComputer();

  signals:
    // A power-off was asked for and refused; the warning has been shown.
    void ShutdownRefused(const QString& reason);
    // The run's end did what was chosen: `what` is the action's setting word; `problem` empty when it went.
    void RunEndActionDone(const QString& what, const QString& problem);

  private:
    void ShowChoice();
    void Choose(int action);
    // Shut-down: whether the machine can, asked as the box is ticked.
    void OnShutdownToggled(bool checked);
    void StartRunEndCountdown(int action, const RunSummary& summary);
    void DoRunEndAction(int action, const RunSummary& summary);

    QWidget& m_page;
    const PageControls& c;
    std::unique_ptr<PowerOffAction> m_power_off;
    int m_when_done = 0;         // a WhenDone: what the end of a complete run does
    bool m_keep = false;         // the choice holds for later runs, not only the next one
    QString m_when_done_command; // the command a run's end starts, as the user typed it
};
