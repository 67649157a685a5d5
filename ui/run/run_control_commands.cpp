#include "ui/run/run_control_commands.h"

#include "jobs/run/conversion_driver.h"
#include "jobs/settings/simultaneous_setting.h"
#include "ui/page/page_controls.h"
#include "ui/settings/combo_choice_box.h"

#include <QAction>
#include <QMenu>
#include <QThread>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr const char* stop_after_current_text = "Stop after the current tasks";
constexpr const char* go_on_text = "Go on with the waiting tasks";

} // namespace

RunControlCommands::RunControlCommands(const PageControls& controls, ConversionDriver& driver,
                                       QObject* parent)
    : QObject(parent), c(controls), m_driver(driver) {
    SetUpSimultaneousBox();
    auto* menu = new QMenu(c.run_control);
    menu->setObjectName("run menu");
    QAction* pause = menu->addAction("Pause");
    QAction* finish = menu->addAction(stop_after_current_text);
    connect(menu, &QMenu::aboutToShow, this, [this, pause, finish] {
        pause->setText(m_driver.Paused() ? "Resume" : "Pause");
        pause->setEnabled(!m_driver.StopRequested());
        finish->setText(m_driver.StoppingAfterCurrent() ? go_on_text : stop_after_current_text);
        finish->setEnabled(!m_driver.StopRequested());
    });
    connect(pause, &QAction::triggered, this, &RunControlCommands::TogglePause);
    connect(finish, &QAction::triggered, this, &RunControlCommands::ToggleStopAfterCurrent);
    c.run_control->setMenu(menu);
    connect(c.run_control, &QToolButton::clicked, this, &RunControlCommands::TogglePause);
    // A Stop comes from the page's own button; the run's next report greys Pause.
    connect(&m_driver, &ConversionDriver::RunProgressed, this, &RunControlCommands::ShowState);
}

void RunControlCommands::SetUpSimultaneousBox() {
    ComboChoiceBox* box = c.simultaneous;
    box->AddItem("Auto");
    const int cores = std::max(1, QThread::idealThreadCount());
    for (int n = 1; n <= std::min(cores, max_simultaneous_conversions); ++n)
        box->AddItem(std::to_string(n));
    // A number remembered on a bigger machine becomes the most this one offers.
    const int remembered = std::min(RememberedSimultaneousConversions(), box->ItemCount() - 1);
    box->SetSelectedIndex(remembered);
    m_driver.SetSimultaneousConversions(remembered);
    connect(box, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        m_driver.SetSimultaneousConversions(index);
        RememberSimultaneousConversions(index);
    });
}

void RunControlCommands::ShowRunShown(bool run_shown) {
    m_run_shown = run_shown;
    ShowState();
}

void RunControlCommands::TogglePause() {
    if (!m_driver.Converting()) return;
    if (m_driver.Paused())
        m_driver.ResumeRun();
    else
        m_driver.PauseRun();
    ShowState();
}

void RunControlCommands::ToggleStopAfterCurrent() {
    if (!m_driver.Converting()) return;
    if (m_driver.StoppingAfterCurrent())
        m_driver.GoOnAfterCurrentTasks();
    else
        m_driver.StopAfterCurrentTasks();
    ShowState();
}

void RunControlCommands::ShowState() {
    c.run_control->setVisible(m_run_shown);
    c.run_control->setText(m_driver.Paused() ? "Resume" : "Pause");
    // While the run ends after its current tasks the button stays usable: its menu takes that back, and the
    // tasks still converting may be paused. After a Stop nothing here changes the run any more.
    c.run_control->setEnabled(!m_driver.StopRequested());
}
