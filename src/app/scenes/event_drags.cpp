/*
 * Works out each drag from the touch's start and its current position alone, keeping no state
 * between moves, so the caller must pass the starting value again each time.
 */
#include "app/scenes/event_drags.h"

#include <algorithm>
#include <cmath>

#include "core/protocol/limits.h"

namespace orvex {

namespace {

// To the nearest multiple of the step, halves upward; a zero step leaves the value whole.
double toSteps(double value, double step) {
    if (step <= 0) return std::floor(value + 0.5);
    return std::floor(value / step + 0.5) * step;
}

}  // namespace

double draggedDelay(double startDelay, double x0, double x, double timeStep) {
    if (x0 == 0) return startDelay;
    double delay = toSteps(startDelay * x / x0, timeStep);
    // A product with 0 stays 0, so only this lets a delay leave 0.
    if (delay == 0 && x > x0) delay = std::max(timeStep, 1.0);
    return limits::clampTime(delay);
}

double draggedPeriod(double startPeriod, double x0, double x, double timeStep, double span) {
    if (x <= 0) return startPeriod;
    return limits::clampPeriod(std::max(toSteps(startPeriod * x0 / x, timeStep), span));
}

std::optional<double> draggedAmpScale(double y0, double y, double shown, double ampStep,
                                      double largest, double chartHeight) {
    if (y0 == 0) return std::nullopt;
    // Shown 40, y from 100 to 50, step 5: 20, so a chart 400 high gives scale 5.
    const double value = std::max(toSteps(y / y0 * shown, ampStep), largest);
    if (!(value > 0)) return std::nullopt;
    return chartHeight / value / 4;
}

}  // namespace orvex
