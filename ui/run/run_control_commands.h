// The commands a user has over a run while it goes on: Pause and Resume (the button under the Simultaneous
// conversions box) and "Stop after the current tasks" (its menu, which also takes it back); and the
// Simultaneous conversions box itself, remembered from one start to the next, which a run keeps as it started
// with.
#pragma once

#include <QObject>

class ConversionDriver;
struct PageControls;

class RunControlCommands : public QObject {
    Q_OBJECT
  public:
    // Fills the Simultaneous conversions box of `controls` with the remembered number and gives it to
    // `driver`; a child of `parent`.
    RunControlCommands(const PageControls& controls, ConversionDriver& driver, QObject* parent);

    // The page shows a run (`run_shown`) or not: the Pause button shows only then, with the run's state.
    void ShowRunShown(bool run_shown);

  private:
    void SetUpSimultaneousBox();
    void TogglePause();
    // Asks for the run to end after its current tasks, or takes that back.
    void ToggleStopAfterCurrent();
    void ShowState();

    const PageControls& c;
    ConversionDriver& m_driver;
    bool m_run_shown = false;
};
