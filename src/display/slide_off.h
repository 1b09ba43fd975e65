#pragma once

namespace orvex {

class DisplayObject;
struct TouchEvent;

// Whether a touch lies more than half the object's width or height from its centre: the
// distance at which a drawn button gives up its press.
bool slidOff(const DisplayObject& object, const TouchEvent& event);

}  // namespace orvex
