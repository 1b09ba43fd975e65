#pragma once

#include <QColor>
#include <algorithm>

namespace orvex {

// A colour as the screens give it: red, green, blue and opacity, each from 0 to 1.
struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    constexpr Color() = default;
    constexpr Color(double red, double green, double blue, double alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color gray(double level, double alpha = 1) {
        return {level, level, level, alpha};
    }

    QColor toQColor() const {
        auto unit = [](double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); };
        return QColor::fromRgbF(unit(r), unit(g), unit(b), unit(a));
    }

    friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace orvex
