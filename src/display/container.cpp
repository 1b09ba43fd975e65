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
    width = std::max(width, 0.0);
    height = std::max(height, 0.0);
    if (width_ == width && height_ == height) return;
    aboutToChangeGeometry();
    width_ = width;
    height_ = height;
}

}  // namespace orvex
