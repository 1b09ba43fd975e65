#pragma once

#include <QCoreApplication>

namespace orvex::fuzz {

// The event-loop object that sockets and timers expect, made once for the whole run unless
// the caller (the replay program) made one already.
inline void ensureApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

}  // namespace orvex::fuzz
