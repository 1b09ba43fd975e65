#include "app/charts/chart_scales.h"

#include <algorithm>
#include <cmath>

#include "core/format/value_format.h"

namespace orvex {

PulseType pulseTypeOf(const Event& event) {
    const QString type = event.Type.value_or(QString());
    if (type == "monophasic") return PulseType::Monophasic;
    if (type == "asymm") return PulseType::Asymm;
    if (type == "ramp") return PulseType::Ramp;
    return PulseType::Biphasic;
}

PulseValues PulseValues::of(const Event& event) {
    return {pulseTypeOf(event), event.Period, event.Dur1, event.Intr,
            event.Dur2,         event.Amp1,   event.Amp2};
}

double pulseSpan(const PulseValues& pulse) {
    switch (pulse.type) {
        case PulseType::Monophasic:
            return pulse.Dur1;
        case PulseType::Biphasic:
            return 2 * pulse.Dur1 + pulse.Intr;
        case PulseType::Asymm:
        case PulseType::Ramp:
            break;
    }
    return pulse.Dur1 + pulse.Intr + pulse.Dur2;
}

double largestAmplitude(const PulseValues& pulse) {
    if (pulse.type == PulseType::Monophasic || pulse.type == PulseType::Biphasic) {
        return std::abs(pulse.Amp1);
    }
    return std::max(std::abs(pulse.Amp1), std::abs(pulse.Amp2));
}

double shownSpan(const PulseValues& pulse) {
    if (pulse.Period > 0) return pulse.Period;
    return std::max(pulseSpan(pulse), 1.0);
}

double timeScaleFor(const PulseValues& pulse, double width) {
    return width / shownSpan(pulse);
}

double fittedAmpScale(double largest, double height, double ampScale) {
    const double half = height / 2;
    if (ampScale <= 0) return height / std::max(largest, 1.0) / 4;
    if (largest > 0.95 * half / ampScale) return height / largest / 4;
    if (largest < 0.05 * half / ampScale) return height / std::max(largest, 1.0) / 4;
    return ampScale;
}

QString timeLabel(int i, int n, double span) {
    return calcDisplayTime(n > 1 ? span * (i - 1) / (n - 1) : 0);
}

QString ampLabel(int i, int n, double height, double ampScale, bool currentMode) {
    const double value = n > 1 ? ((n + 1) / 2.0 - i) * height / ampScale / (n - 1) : 0;
    return currentMode ? calcDisplayAmps(value) : calcDisplayVolts(value);
}

}  // namespace orvex
