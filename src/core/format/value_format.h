#pragma once

#include <QString>

namespace orvex {

// Texts with units for stored values: "<number> <unit>", the unit stepping up above 999 and
// above 999999. A value that is not a finite number (text that does not read as one, or the
// frequency of a zero period) is shown as "---" with the base unit, e.g. "--- Hz", so the
// screen never claims a value the model does not hold.
QString calcDisplayTime(double timeUs);
QString calcDisplayTime(const QString& timeUs);
QString calcDisplayFreq(double periodUs);
QString calcDisplayFreq(const QString& periodUs);
QString calcDisplayAmps(double currentUa);
QString calcDisplayAmps(const QString& currentUa);
QString calcDisplayVolts(double voltageUv);
QString calcDisplayVolts(const QString& voltageUv);

// How a chart axis turns content units into stored values: `scale` content units per unit,
// and the editing step that a drag moves in.
struct DragSnap {
    double scale = 1;
    double step = 0;
};

// A drag on the stimulus chart from `first` to `second` (content units) turned back into a
// stored value that moves from `current` in whole editing steps, clamped and rounded to a
// whole number. A zero step means no snapping; a zero chart scale keeps `current`.
double calcTime(double first, double second, double currentUs, const DragSnap& snap);
double calcAmplitude(double first, double second, double current, const DragSnap& snap);

}  // namespace orvex
