#pragma once

#include <algorithm>

namespace orvex::limits {

inline constexpr double kMaxTime = 93600000000.0;  // 26 hours in µs
inline constexpr double kMinPeriod = 1;
inline constexpr double kMaxVoltage = 200000000;  // µV
inline constexpr double kMaxCurrent = 100000;     // µA
inline constexpr double kMaxEventQuantity = 99999;
// Magnitudes above which an Orvex Q7 asks for a confirmation before it starts.
inline constexpr double kDangerousVoltage = 30000000;  // µV, 30 V
inline constexpr double kDangerousCurrent = 10000;     // µA, 10 mA

inline double clampTime(double value) {
    return std::clamp(value, 0.0, kMaxTime);
}
inline double clampPeriod(double value) {
    return std::clamp(value, kMinPeriod, kMaxTime);
}
inline double clampAmplitude(double value, bool currentMode) {
    const double limit = currentMode ? kMaxCurrent : kMaxVoltage;
    return std::clamp(value, -limit, limit);
}

}  // namespace orvex::limits
