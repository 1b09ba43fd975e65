#pragma once

#include <optional>

namespace orvex {

// What the event screen's invisible strips make of a drag. x0 and y0 are where the touch
// began, x and y where it is now, in content units; steps are the editing steps.

// The delay grows in proportion to x / x0, in whole time steps; a drag to the right from a delay
// of 0 gives one step.
double draggedDelay(double startDelay, double x0, double x, double timeStep);

// The period shrinks in proportion to x0 / x, in whole time steps, never below the pulse's span
// nor below the least period.
double draggedPeriod(double startPeriod, double x0, double x, double timeStep, double span);

// The amplitude scale for a quarter of a chart `chartHeight` high to show y / y0 × `shown`
// (rounded to amplitude steps, at least the event's `largest`). None when that rounds to 0: the
// scale then stays as it was.
std::optional<double> draggedAmpScale(double y0, double y, double shown, double ampStep,
                                      double largest, double chartHeight);

}  // namespace orvex
