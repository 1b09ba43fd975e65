#pragma once

#include <functional>
#include <optional>

namespace orvex {

// A tweened transition of an object from where it is now to the values given, linear in time.
// Unset values stay as they are. Size applies to objects with a box (rectangles, images,
// containers, the wrap width of a text).
struct TweenOptions {
    std::optional<double> x = std::nullopt;
    std::optional<double> y = std::nullopt;
    std::optional<double> width = std::nullopt;
    std::optional<double> height = std::nullopt;
    std::optional<double> opacity = std::nullopt;
    std::optional<double> rotation = std::nullopt;
    double timeMs = 500;
    std::function<void()> onComplete = {};
};

}  // namespace orvex
