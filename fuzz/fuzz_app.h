#pragma once

#include <QCoreApplication>

namespace orvex::fuzz {

// The event-loop object that sockets and timers expect, made once for the whole run.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

}  // namespace orvex::fuzz
