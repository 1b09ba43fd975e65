#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace orvex::test {

// Runs the event loop until done() holds or the time is up; returns whether done() held.
template <typename Done>
bool waitUntil(Done done, int timeoutMs = 10000) {
    const QDeadlineTimer deadline(timeoutMs);
    QTimer tick;  // wakes the loop so that the deadline is seen
    tick.start(10);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace orvex::test
