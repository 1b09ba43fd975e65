/*
 * Counts milliseconds from its own first call, which starts the timer and returns about 0.
 */
#include "core/util/app_clock.h"

#include <QElapsedTimer>

namespace orvex {

qint64 appClockMs() {
    static QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.elapsed();
}

}  // namespace orvex
