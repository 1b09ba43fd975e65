#pragma once

#include "display/color.h"

namespace orvex::panelStyle {

// The colour behind the top menu bar, the banner and the tab bar.
inline constexpr Color kPanel = Color(0.94, 0.94, 0.95);
inline constexpr Color kBorder = Color(0, 0, 0, 0.8);
inline constexpr double kBorderWidth = 3;
inline constexpr Color kResting = Color(0, 0, 0);  // black: resting
// Yellow: the active choice, a healthy link. Deep enough to stand 3:1 against the panel.
inline constexpr Color kActive = Color(0.7, 0.5, 0);
inline constexpr Color kDanger = Color(1, 0, 0);  // red: danger or an error
// Text that warns or names an error: amber and red deep enough to stand 4.5:1 against the
// panel and against white.
inline constexpr Color kWarningText = Color(0.55, 0.35, 0);
inline constexpr Color kDangerText = Color(0.75, 0, 0);
inline constexpr double kUnreachableOpacity = 0.25;  // a command that cannot reach an instrument

}  // namespace orvex::panelStyle
