/*
 * Keeps and applies the action taken at the end of a run. RememberWhenDone writes the three
 * settings in one settings object and saves them. RememberedWhenDone reads the action only when
 * the keep flag is set. Names go to and from the enum through WhenDoneName and WhenDoneFromName,
 * and an unknown name becomes nothing. WhenDoneApplies decides whether the action follows a run,
 * and StartWhenDoneCommand starts the user's command.
 */
#include "jobs/reports/when_done.h"

#include "jobs/settings/remembered_setting.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

const RememberedSetting<QString> action_name{"Conversion/When Done"};
const RememberedSetting<QString> command_text{"Conversion/When Done Command"};
const RememberedSetting<bool> keep_choice{"Conversion/Keep When Done", false};

} // namespace

QString WhenDoneName(WhenDone action) {
    switch (action) {
    case WhenDone::quit:
        return "quit";
    case WhenDone::suspend:
        return "suspend";
    case WhenDone::power_off:
        return "power-off";
    case WhenDone::command:
        return "command";
    case WhenDone::nothing:
        break;
    }
    // WhenDone::nothing, and any value outside the enum, give "nothing".
    return "nothing";
}

WhenDone WhenDoneFromName(const QString& name) {
    // nothing is left out of the loop because a name that matches no action already returns it.
    for (WhenDone action : {WhenDone::quit, WhenDone::suspend, WhenDone::power_off, WhenDone::command})
        if (WhenDoneName(action) == name) return action;
    return WhenDone::nothing;
}

WhenDone RememberedWhenDone() {
    return RememberedKeepWhenDone() ? WhenDoneFromName(action_name.Read()) : WhenDone::nothing;
}

bool RememberedKeepWhenDone() {
    return keep_choice.Read();
}

QString RememberedWhenDoneCommand() {
    return command_text.Read();
}

bool RememberWhenDone(WhenDone action, const QString& command, bool keep) {
    QSettings settings = ProgramSettings();
    // A choice that is not kept is stored as "nothing", and the command is stored either way.
    action_name.Put(settings, WhenDoneName(keep ? action : WhenDone::nothing));
    keep_choice.Put(settings, keep);
    command_text.Put(settings, command);
    return SaveSettings(settings);
}

bool WhenDoneApplies(WhenDone action, const RunSummary& summary) {
    if (action == WhenDone::nothing || summary.stop_requested) return false;
    if (action == WhenDone::command) return true;
    // With 5 tasks, 4 finished and 1 skipped is done. One failed or stopped task means the action
    // does not follow.
    return summary.finished + summary.skipped == summary.task_count; // a file skipped as there is done
}

QString StartWhenDoneCommand(const QString& command_line, const RunSummary& summary) {
    // splitCommand honours quotes; a blank or empty line gives no words and is refused.
    QStringList words = QProcess::splitCommand(command_line);
    if (words.isEmpty()) return "no command was given";
    QProcess process;
    process.setProgram(words.takeFirst());
    process.setArguments(words);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLON_FINISHED", QString::number(summary.finished));
    environment.insert("QUILLON_FAILED", QString::number(summary.failed));
    process.setProcessEnvironment(environment);
    // Standard input is the null device, so a command that reads input gets end of file instead of
    // waiting.
    process.setStandardInputFile(QProcess::nullDevice());
    // startDetached lets the command go on after Quillon quits.
    if (!process.startDetached()) return "cannot start " + process.program() + ": " + process.errorString();
    return {};
}
