#pragma once

#include <QString>

#include "display/color.h"

namespace orvex {

class Instrument;

// Whether an instrument's output runs, as every screen shows it: resting, lit while it runs,
// red while the instrument calls what it generates dangerous.
enum class OutputState { Stopped, Running, Dangerous };

OutputState outputStateOf(const Instrument& instrument);
// Both the wording the bar has always looked for and the one the instrument reports.
bool isDangerousActivity(const QString& active);
Color colorOf(OutputState state);

}  // namespace orvex
