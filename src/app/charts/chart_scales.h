#pragma once

#include <QString>
#include <vector>

#include "core/model/event.h"

namespace orvex {

// The pulse shapes an event can take; anything unknown is drawn as biphasic, the block's
// default.
enum class PulseType { Monophasic, Biphasic, Asymm, Ramp };

PulseType pulseTypeOf(const Event& event);

// The times and amplitudes of one event that the chart draws, in stored units.
struct PulseValues {
    PulseType type = PulseType::Biphasic;
    double Period = 0;
    double Dur1 = 0;
    double Intr = 0;
    double Dur2 = 0;
    double Amp1 = 0;
    double Amp2 = 0;

    static PulseValues of(const Event& event);
    bool operator==(const PulseValues&) const = default;
};

// How long the pulse itself lasts: D1, 2 D1 + I, or D1 + I + D2.
double pulseSpan(const PulseValues& pulse);
// The largest magnitude the pulse reaches.
double largestAmplitude(const PulseValues& pulse);
// The time the chart spans: the period, or the pulse's own span when the period is 0 (then at
// least 1 µs, so the scale stays finite).
double shownSpan(const PulseValues& pulse);

// Content units per µs for a chart `width` wide.
double timeScaleFor(const PulseValues& pulse, double width);
// The amplitude scale for a box `height` high: kept while the largest amplitude lies between 5 %
// and 95 % of the half-height, otherwise set so that it reaches a quarter of the height.
double fittedAmpScale(double largest, double height, double ampScale);

// Label i (1-based) of n along each axis: times from 0 to `span`; amplitudes from +H/2 to
// -H/2 in stored units, in volts or in amperes.
QString timeLabel(int i, int n, double span);
QString ampLabel(int i, int n, double height, double ampScale, bool currentMode);
// All n labels of an axis, never two alike: where the usual texts would repeat (a span of a
// few µs), the values are written with as many decimals as tell them apart.
std::vector<QString> timeLabels(int n, double span);
std::vector<QString> ampLabels(int n, double height, double ampScale, bool currentMode);

}  // namespace orvex
