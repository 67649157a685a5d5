#include "platform/desktop_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

bool OpenOnDesktop(const QUrl& url, QObject* context, std::function<void(const QUrl&)> failed_later) {
    // Qt's own services start the same program but never learn how it went.
    const QString opener = QStandardPaths::findExecutable("xdg-open");
    if (opener.isEmpty() || !url.isLocalFile()) return QDesktopServices::openUrl(url);
    auto* process = new QProcess(context);
    process->setProgram(opener);
    // A local path is absolute: it can never be taken for an option.
    process->setArguments({url.toLocalFile()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process,
                     [process, url, failed_later](int code, QProcess::ExitStatus status) {
                         if (status != QProcess::NormalExit || code != 0) failed_later(url);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url, failed_later](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        failed_later(url);
        process->deleteLater();
    });
    process->start();
    return true;
}
