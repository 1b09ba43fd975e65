/*
 * Tests each axis separately against half the box, so a touch exactly on the edge has not slid
 * off.
 */
#include "display/slide_off.h"

#include <cmath>

#include "display/display_object.h"
#include "display/touch_event.h"

namespace orvex {

bool slidOff(const DisplayObject& object, const TouchEvent& event) {
    const QRectF box = object.contentBounds();
    return std::abs(event.x - box.center().x()) > box.width() / 2 ||
           std::abs(event.y - box.center().y()) > box.height() / 2;
}

}  // namespace orvex
