// What happens when a run has converted everything it was asked to: nothing, Quillon quits, the computer
// suspends or powers off, or a command the user typed runs. The choice is for the next run only, unless the
// person asks to keep it for later runs (QSettings, organisation and application "Quillon", keys
// "Conversion/When Done", "Conversion/Keep When Done" and "Conversion/When Done Command"): a power-off chosen
// for tonight's queue must not switch the machine off after tomorrow's.
#pragma once

#include "jobs/run/run_summary.h"

#include <QString>
#include <QStringList>

enum class WhenDone { nothing, quit, suspend, power_off, command };

// The remembered choice and command; nothing and an empty command when none was ever stored, or the stored
// name is not one of ours, or the choice was not to be kept.
WhenDone RememberedWhenDone();
QString RememberedWhenDoneCommand();
// Whether the person asked to keep the choice for later runs.
bool RememberedKeepWhenDone();
// Remembers the command, whether to `keep` the choice, and the choice itself only when it is kept; false
// when the settings file could not be written.
bool RememberWhenDone(WhenDone action, const QString& command, bool keep);

// The setting's word for `action` ("nothing", "quit", "suspend", "power-off", "command") and back.
QString WhenDoneName(WhenDone action);
WhenDone WhenDoneFromName(const QString& name);

// Whether `action` follows the run `summary` describes. A command follows every run the user did not stop
// (its environment tells how it went); quitting, suspending and powering off only a run that finished every
// task, so a failure is seen in the morning.
bool WhenDoneApplies(WhenDone action, const RunSummary& summary);

// Starts `command_line` (split as a shell would split words, but never run by a shell: no file name or
// variable is expanded in it) detached from Quillon, with QUILLON_FINISHED and QUILLON_FAILED (the run's
// counts) added to its environment. Returns the reason it could not start, or an empty text.
QString StartWhenDoneCommand(const QString& command_line, const RunSummary& summary);
