#pragma once

#include <optional>

namespace orvex {

class Group;
class Image;
class Rect;

inline constexpr double kLogoAspect = 0.41148325358851673;  // height / width of the logo

struct BackgroundOptions {
    std::optional<double> x, y, w, h;  // centre and size; the screen's centre and width
    double alpha = 0.1;
};

// White over the whole screen, under everything else.
Rect* drawWhiteBackground(Group& parent);

// The faint logo behind every working screen.
Image* drawBackground(Group& parent, const BackgroundOptions& options = {});

// What the working screens draw first: centred at 0.365 of the width, 1.8 × 0.365 wide.
Image* drawScreenBackground(Group& parent);

}  // namespace orvex
