/*
 * Records each logind and screen-saver call as a string, and answers with an error instead
 * whenever a refusal is set.
 */
#include "tests/platform/fake_services.h"

#include <unistd.h>

FakeLoginManager::~FakeLoginManager() {
    if (inhibitor_reader >= 0) close(inhibitor_reader);
}

void FakeLoginManager::PowerOff(bool interactive) {
    calls << QString("PowerOff(%1)").arg(interactive ? "true" : "false");
    // The error reply takes the place of the normal answer to this call.
    if (!refusal.isEmpty()) sendErrorReply(refusal, "refused by the test");
}

void FakeLoginManager::Suspend(bool interactive) {
    calls << QString("Suspend(%1)").arg(interactive ? "true" : "false");
    if (!refusal.isEmpty()) sendErrorReply(refusal, "refused by the test");
}

QString FakeLoginManager::CanPowerOff() {
    calls << "CanPowerOff()";
    if (!refusal.isEmpty()) sendErrorReply(refusal, "refused by the test");
    return can_power_off;
}

QDBusUnixFileDescriptor FakeLoginManager::Inhibit(const QString& what, const QString& who, const QString& why,
                                                  const QString& mode) {
    calls << QString("Inhibit(%1,%2,%3,%4)").arg(what, who, why, mode);
    if (!refusal.isEmpty()) {
        sendErrorReply(refusal, "refused by the test");
        return {};
    }
    // A pipe: the fake keeps the read end and hands out the write end, whose duplicate travels
    // over the bus; the reader sees end of file only once every copy of the writer is closed.
    int ends[2];
    if (pipe(ends) != 0) return {};
    inhibitor_reader = ends[0];
    QDBusUnixFileDescriptor handed_out(ends[1]); // keeps a duplicate
    close(ends[1]);
    return handed_out;
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString& reason) {
    calls << QString("Inhibit(%1,%2)").arg(application, reason);
    // A fixed cookie, which the tests expect back in UnInhibit.
    return 42;
}

void FakeScreenSaver::UnInhibit(uint cookie) {
    calls << QString("UnInhibit(%1)").arg(cookie);
}
