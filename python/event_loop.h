#pragma once

#include <QDeadlineTimer>
#include <functional>

namespace orvex::script {

// The module's Qt event loop, hidden inside each blocking call: a QCoreApplication is made on
// first use (unless the host made one), and a call runs a local event loop until it is done.
void ensureApplication();

// Throws, with a message that says so, when called from another thread than the one whose
// event loop the module runs (the one that imported it): Qt's sockets and timers live there.
void requireEventLoopThread();

// Runs a local event loop until `done` holds or the deadline passes; `wake` is set for the
// duration, for the callers' callbacks to ask for `done` to be looked at again. Returns
// whether `done` held.
bool runUntil(const std::function<bool()>& done, QDeadlineTimer deadline,
              std::function<void()>& wake);

}  // namespace orvex::script
