/*
 * Builds and resizes a clipping group whose sides never go below zero; Qt clips the children
 * through the flag on its item.
 */
#include "display/container.h"

#include <algorithm>

#include "display/object_item.h"

namespace orvex {

Container::Container(double x, double y, double width, double height)
    : width_(std::max(width, 0.0)), height_(std::max(height, 0.0)) {
    item().setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    setPosition(x, y);
}

void Container::setSize(double width, double height) {
    changeBox(width_, height_, width, height);
}

}  // namespace orvex
