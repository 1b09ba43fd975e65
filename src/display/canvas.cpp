/*
 * Derives a canvas from a screen's aspect ratio, long side over short, so that it always covers
 * 1200 by 800 and grows along one side only.
 */
#include "display/canvas.h"

#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

// Guards ceil() against an aspect like 4/3 that is not exact in binary.
constexpr double kSlack = 1e-9;

double ceilOf(double v) {
    return std::ceil(v - kSlack);
}

}  // namespace

Canvas Canvas::forAspect(double r) {
    // The negated test also catches NaN; such ratios give a square of 1200.
    if (!(r >= 1.0) || !std::isfinite(r)) r = 1.0;
    // A ratio of 4/3 keeps 1200 and widens 800 to 900.
    const double portraitWidth = r > 1.5 + kSlack ? 800.0 : ceilOf(1200.0 / r);
    const double portraitHeight = r < 1.5 - kSlack ? 1200.0 : ceilOf(800.0 * r);
    return {static_cast<int>(portraitHeight), static_cast<int>(portraitWidth)};
}

Canvas Canvas::forPixels(int pixelWidth, int pixelHeight) {
    // 64-bit, so that multiplying by 1200 cannot overflow.
    const long long longSide = std::max(pixelWidth, pixelHeight);
    const long long shortSide = std::min(pixelWidth, pixelHeight);
    if (shortSide <= 0) return forAspect(1.0);
    // r = long / short, compared and rounded up in whole numbers.
    const long long portraitWidth =
        2 * longSide > 3 * shortSide ? 800 : (1200 * shortSide + longSide - 1) / longSide;
    // Adding the divisor less one rounds up: 1920 by 1080 gives 1422.2, so 1423 by 800.
    const long long portraitHeight =
        2 * longSide < 3 * shortSide ? 1200 : (800 * longSide + shortSide - 1) / shortSide;
    return {static_cast<int>(portraitHeight), static_cast<int>(portraitWidth)};
}

QString Canvas::imageSuffix(double contentScale) {
    // Largest first: a scale of 3 takes @4x, 2 takes @2x and 1 no suffix.
    if (contentScale >= 3.0) return QStringLiteral("@4x");
    if (contentScale >= 1.5) return QStringLiteral("@2x");
    return {};
}

}  // namespace orvex
