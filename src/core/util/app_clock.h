#pragma once

#include <QtGlobal>

namespace orvex {

// Milliseconds since the application started.
qint64 appClockMs();

}  // namespace orvex
