#pragma once

#include <QtGlobal>
#include <functional>

namespace orvex {

class DisplayObject;
class Instrument;

// Before the upload button sends an instrument's settings: when they cannot play as drawn,
// one alert lists the problems and asks. `send` runs at once when there are none; otherwise
// only after "Send", on the next frame of `owner`, and never once `owner` has gone. A press
// while the alert is open adds nothing.
void sendUnlessTimingRefused(DisplayObject& owner, const Instrument& instrument,
                             std::function<void()> send);

inline constexpr const char* kTimingAlertHeading =
    QT_TRANSLATE_NOOP("orvex::TimingAlert", "These settings cannot play as drawn:");

}  // namespace orvex
