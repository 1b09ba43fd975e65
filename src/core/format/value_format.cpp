#include "core/format/value_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "core/protocol/limits.h"

namespace orvex {

namespace {

// Unit names in UTF-8; "\302\265" is the micro sign (octal, so a following letter is safe).
struct Unit {
    const char* name;
    double divisor;
};
using Units = Unit[3];  // above 999999, above 999, otherwise

constexpr Units kTimeUnits = {{"s", 1000000}, {"ms", 1000}, {"\302\265s", 1}};
constexpr Units kAmpUnits = {{"A", 1000000}, {"mA", 1000}, {"\302\265A", 1}};
constexpr Units kVoltUnits = {{"V", 1000000}, {"mV", 1000}, {"\302\265V", 1}};
constexpr Units kHertzUnits = {{"MHz", 1000000}, {"kHz", 1000}, {"Hz", 1}};

// As printf's "%3.<decimals>f" in the C locale: "." whatever the process's locale, padded to
// three characters. A huge value prints all its digits (up to 309 before the point).
QString printNumber(double value, int decimals) {
    char text[400];
    const auto result =
        std::to_chars(std::begin(text), std::end(text), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) return {};
    const QString number = QString::fromLatin1(text, result.ptr - text);
    return number.rightJustified(3, QLatin1Char(' '));
}

// The unit is chosen from `compared`; the number is `value` over the unit's divisor. The
// smallest unit prints the value with no decimals, unless `decimalsEverywhere`.
QString display(double value, double compared, const Units& units, bool decimalsEverywhere) {
    if (!std::isfinite(value)) return QStringLiteral("--- ") + QString::fromUtf8(units[2].name);
    value += 0.0;  // no "-0" for a negative zero
    const int index = compared > 999999 ? 0 : compared > 999 ? 1 : 2;
    const Unit& unit = units[index];
    const QString number = index == 2 && !decimalsEverywhere ? printNumber(value, 0)
                                                             : printNumber(value / unit.divisor, 3);
    return number + QLatin1Char(' ') + QString::fromUtf8(unit.name);
}

// Numeric text as the model would hold it; anything else is not a number.
double readNumber(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : std::numeric_limits<double>::quiet_NaN();
}

QString amplitude(double value, const Units& units) {
    return display(value, std::fabs(value), units, false);
}

// Nearest whole number, halves towards positive infinity (2.5 -> 3, -2.5 -> -2). Written with
// floor and the exact fraction, since floor(x + 0.5) misrounds 0.49999999999999994.
double roundHalfUp(double x) {
    const double down = std::floor(x);
    return x - down >= 0.5 ? down + 1 : down;
}

double snapDrag(double first, double second, double current, double scale, double step, double low,
                double high) {
    double result = current;
    const double shown = (second - first) / scale;
    if (scale != 0 && std::isfinite(shown)) {
        result = shown;
        if (step != 0 && std::isfinite(step)) {
            // Move by whole steps, keeping whatever remainder the value had.
            const double size = std::fabs(step);
            result = current + size * roundHalfUp((shown - current) / size);
        }
    }
    if (std::isnan(result)) return 0;
    return roundHalfUp(std::clamp(result, low, high));
}

}  // namespace

QString calcDisplayTime(double timeUs) {
    // Times are compared as they are: a negative time stays in µs.
    return display(timeUs, timeUs, kTimeUnits, false);
}

QString calcDisplayTime(const QString& timeUs) {
    return calcDisplayTime(readNumber(timeUs));
}

QString calcDisplayFreq(double periodUs) {
    const double hertz = 1 / (std::fabs(periodUs) / 1000000);
    return display(hertz, hertz, kHertzUnits, true);
}

QString calcDisplayFreq(const QString& periodUs) {
    return calcDisplayFreq(readNumber(periodUs));
}

QString calcDisplayAmps(double currentUa) {
    return amplitude(currentUa, kAmpUnits);
}

QString calcDisplayAmps(const QString& currentUa) {
    return calcDisplayAmps(readNumber(currentUa));
}

QString calcDisplayVolts(double voltageUv) {
    return amplitude(voltageUv, kVoltUnits);
}

QString calcDisplayVolts(const QString& voltageUv) {
    return calcDisplayVolts(readNumber(voltageUv));
}

double calcTime(double first, double second, double currentUs, const DragSnap& snap) {
    return snapDrag(first, second, currentUs, snap.scale, snap.step, 0, limits::kMaxTime);
}

double calcAmplitude(double first, double second, double current, const DragSnap& snap) {
    return snapDrag(first, second, current, snap.scale, snap.step, -limits::kMaxVoltage,
                    limits::kMaxVoltage);
}

}  // namespace orvex
