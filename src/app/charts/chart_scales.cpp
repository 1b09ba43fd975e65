/*
 * Derives the chart's scales and axis labels from an event. PulseValues::of picks out the drawn
 * values, shownSpan decides how much time the width covers, and timeScaleFor and fittedAmpScale
 * turn sizes into scales. timeLabels and ampLabels first format each value the usual way, then
 * pass texts and values to distinct, which rewrites the whole axis if neighbours read alike. The
 * functions keep no state.
 */
#include "app/charts/chart_scales.h"

#include <algorithm>
#include <cmath>

#include "core/format/value_format.h"

namespace orvex {

PulseType pulseTypeOf(const Event& event) {
    const QString type = event.Type.value_or(QString());
    // The comparison is case-sensitive, so "Ramp" would be drawn as biphasic.
    if (type == "monophasic") return PulseType::Monophasic;
    if (type == "asymm") return PulseType::Asymm;
    if (type == "ramp") return PulseType::Ramp;
    return PulseType::Biphasic;
}

PulseValues PulseValues::of(const Event& event) {
    // Filled by position: the order must follow the struct's fields, and the compiler would not
    // notice two swapped numbers.
    return {pulseTypeOf(event), event.Period, event.Dur1, event.Intr,
            event.Dur2,         event.Amp1,   event.Amp2};
}

double pulseSpan(const PulseValues& pulse) {
    switch (pulse.type) {
        case PulseType::Monophasic:
            return pulse.Dur1;
        case PulseType::Biphasic:
            // Dur2 is ignored: D1 = 100 and I = 40 give 240.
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
    // A period shorter than the pulse still counts, and the pulse then runs past the right edge.
    if (pulse.Period > 0) return pulse.Period;
    return std::max(pulseSpan(pulse), 1.0);
}

double timeScaleFor(const PulseValues& pulse, double width) {
    return width / shownSpan(pulse);
}

double fittedAmpScale(double largest, double height, double ampScale) {
    const double half = height / 2;
    // Tested first, because the limits below divide by the scale.
    if (ampScale <= 0) return height / std::max(largest, 1.0) / 4;
    // With height 400 and scale 1, amplitudes from 10 to 190 keep the scale. 300 gives 400 / 300 /
    // 4, about 0.33, and so reaches 100 units.
    if (largest > 0.95 * half / ampScale) return height / largest / 4;
    if (largest < 0.05 * half / ampScale) return height / std::max(largest, 1.0) / 4;
    return ampScale;
}

QString timeLabel(int i, int n, double span) {
    return calcDisplayTime(n > 1 ? span * (i - 1) / (n - 1) : 0);
}

QString ampLabel(int i, int n, double height, double ampScale, bool currentMode) {
    // With n = 5, height 400 and scale 2, the labels run 100, 50, 0, -50, -100.
    const double value = n > 1 ? ((n + 1) / 2.0 - i) * height / ampScale / (n - 1) : 0;
    return currentMode ? calcDisplayAmps(value) : calcDisplayVolts(value);
}

namespace {

bool allDistinct(const std::vector<QString>& texts) {
    // Comparing neighbours is enough, as the values run in one direction along the axis.
    for (size_t i = 1; i < texts.size(); ++i) {
        if (texts[i] == texts[i - 1]) return false;
    }
    return true;
}

// The texts as given, or, where two would read alike, each value of the smallest unit with the
// decimals that tell them apart and, up to three, write them exactly ("0.25 µs"); the smallest
// unit is where texts repeat.
std::vector<QString> distinct(std::vector<QString> texts, const std::vector<double>& values,
                              const QString& unit) {
    if (allDistinct(texts)) return texts;
    for (int decimals = 1; decimals <= 6; ++decimals) {
        bool exact = true;
        for (size_t i = 0; i < values.size(); ++i) {
            // Adding 0.0 turns a negative zero into 0, which keeps "-0" off the axis.
            QString number = QString::number(values[i] + 0.0, 'f', decimals);
            exact = exact && std::abs(number.toDouble() - values[i]) <= 1e-9;
            // Trailing zeros say nothing: "0.50" reads "0.5", "0.00" reads "0".
            while (number.contains('.') && (number.endsWith('0') || number.endsWith('.')))
                number.chop(1);
            texts[i] = number + ' ' + unit;
        }
        // Quarters of 1 stop at two decimals, where they are exact; thirds never are, so they stop
        // at three.
        if (allDistinct(texts) && (exact || decimals >= 3)) break;
    }
    return texts;
}

}  // namespace

std::vector<QString> timeLabels(int n, double span) {
    std::vector<QString> texts;
    std::vector<double> values;
    for (int i = 1; i <= n; ++i) {
        // The same formula as timeLabel, so value i belongs to text i.
        values.push_back(n > 1 ? span * (i - 1) / (n - 1) : 0);
        texts.push_back(timeLabel(i, n, span));
    }
    return distinct(std::move(texts), values, QString::fromUtf8("\u00b5s"));
}

std::vector<QString> ampLabels(int n, double height, double ampScale, bool currentMode) {
    std::vector<QString> texts;
    std::vector<double> values;
    for (int i = 1; i <= n; ++i) {
        values.push_back(n > 1 ? ((n + 1) / 2.0 - i) * height / ampScale / (n - 1) : 0);
        texts.push_back(ampLabel(i, n, height, ampScale, currentMode));
    }
    return distinct(std::move(texts), values,
                    QString::fromUtf8(currentMode ? "\u00b5A" : "\u00b5V"));
}

}  // namespace orvex
