#pragma once

namespace orvex {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One step of a touch, in content units. The mouse's left button arrives as touch id 0.
struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0;
    double y = 0;
    double xStart = 0;  // where the touch began
    double yStart = 0;
    int id = 0;
    double time = 0;                  // ms on the stage's clock
    DisplayObject* target = nullptr;  // the object whose listener is called
};

// A touch that ended close to where it began.
struct TapEvent {
    double x = 0;
    double y = 0;
    double time = 0;
    DisplayObject* target = nullptr;
};

}  // namespace orvex
