/*
 * Adds a corner radius to the rectangle, clamped to 0 or more when stored and limited to the box
 * when painted.
 */
#include "display/rounded_rect.h"

#include <QPainter>
#include <algorithm>

namespace orvex {

RoundedRect::RoundedRect(double x, double y, double width, double height, double cornerRadius)
    : Rect(x, y, width, height), radius_(std::max(cornerRadius, 0.0)) {}

void RoundedRect::setCornerRadius(double radius) {
    radius = std::max(radius, 0.0);
    if (radius_ == radius) return;
    radius_ = radius;
    repaint();
}

void RoundedRect::paint(QPainter& painter) {
    const QRectF r = box();
    // Radius 30 on a 100 × 40 box draws as 20; radius_ keeps 30 for a larger box.
    const double radius = std::min({radius_, r.width() / 2, r.height() / 2});
    painter.setPen(pen(painter, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(brush(painter));
    painter.drawRoundedRect(r, radius, radius);
}

}  // namespace orvex
