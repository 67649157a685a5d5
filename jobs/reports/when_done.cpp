#include "jobs/reports/when_done.h"

#include "jobs/settings/program_settings.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr const char* action_key = "Conversion/When Done";
constexpr const char* command_key = "Conversion/When Done Command";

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
    return "nothing";
}

WhenDone WhenDoneFromName(const QString& name) {
    for (WhenDone action : {WhenDone::quit, WhenDone::suspend, WhenDone::power_off, WhenDone::command})
        if (WhenDoneName(action) == name) return action;
    return WhenDone::nothing;
}

WhenDone RememberedWhenDone() {
    return WhenDoneFromName(ProgramSettings().value(action_key).toString());
}

QString RememberedWhenDoneCommand() {
    return ProgramSettings().value(command_key).toString();
}

bool RememberWhenDone(WhenDone action, const QString& command) {
    QSettings settings = ProgramSettings();
    settings.setValue(action_key, WhenDoneName(action));
    settings.setValue(command_key, command);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool WhenDoneApplies(WhenDone action, const RunSummary& summary) {
    if (action == WhenDone::nothing || summary.stop_requested) return false;
    if (action == WhenDone::command) return true;
    return summary.finished + summary.skipped == summary.task_count; // a file skipped as there is done
}

QString StartWhenDoneCommand(const QString& command_line, const RunSummary& summary) {
    QStringList words = QProcess::splitCommand(command_line);
    if (words.isEmpty()) return "no command was given";
    QProcess process;
    process.setProgram(words.takeFirst());
    process.setArguments(words);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QUILLON_FINISHED", QString::number(summary.finished));
    environment.insert("QUILLON_FAILED", QString::number(summary.failed));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) return "cannot start " + process.program() + ": " + process.errorString();
    return {};
}
