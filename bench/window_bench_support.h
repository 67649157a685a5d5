// What the benchmarks that drive the real window share: a power-off that only counts, the process's resident
// memory, an event loop run until a condition holds, and a closer of the message boxes a run shows.
#pragma once

#include "platform/power_off.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double MsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// A power-off that only counts the requests: a benchmark never switches the machine off.
class RecordingPowerOff : public PowerOffAction {
  public:
    explicit RecordingPowerOff(int& requests) : m_requests(requests) {}
    void PowerOff(Done done) override {
        ++m_requests;
        done(true, QString());
    }
    void CanPowerOff(Done done) override { done(true, QString()); }
    void Suspend(Done done) override { done(false, QString("not in a benchmark")); }

  private:
    int& m_requests;
};

// This process's resident memory in MB ("VmRSS"), or its peak ("VmHWM").
inline double ResidentMb(const char* key = "VmRSS:") {
    std::ifstream status("/proc/self/status");
    std::string name;
    for (long value = 0; status >> name;) {
        if (name == key) {
            status >> value;
            return double(value) / 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

// Closes every message box as a user would with OK, and notes when the first came and what each said.
class MessageCloser : public QObject {
  public:
    Clock::time_point shown_at;
    QString text;      // the first box's
    QStringList texts; // every box's, in order
    bool shown = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                if (!shown) {
                    shown_at = Clock::now();
                    shown = true;
                    text = box->text().simplified();
                }
                texts << box->text().simplified();
                QTimer::singleShot(0, box, &QMessageBox::accept);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Handles events until `done` holds or `limit_ms` has passed.
template <typename Done> bool RunEventsUntil(Done done, int limit_ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limit_ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace bench
