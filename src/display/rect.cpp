/*
 * Draws a box whose constructor turns negative sizes into 0. Painting uses the bare box, while the
 * bounds widen it on each side by the stroke margin.
 */
#include "display/rect.h"

#include <QPainter>
#include <algorithm>

namespace orvex {

Rect::Rect(double x, double y, double width, double height)
    : Shape(Color(1, 1, 1), Paint::none(), 1),
      width_(std::max(width, 0.0)),
      height_(std::max(height, 0.0)) {
    setPosition(x, y);
}

void Rect::setSize(double width, double height) {
    changeBox(width_, height_, width, height);
}

QRectF Rect::localBounds() const {
    const double m = strokeMargin();
    return box().adjusted(-m, -m, m, m);
}

void Rect::paint(QPainter& painter) {
    painter.setPen(pen(painter, Qt::SquareCap, Qt::MiterJoin));
    // An absent fill and an image fill both go through brush().
    painter.setBrush(brush(painter));
    painter.drawRect(box());
}

}  // namespace orvex
