/*
 * Draws a connected run of segments through a stored list of points. localBounds() and paint()
 * both read that list, so changes to it are announced with aboutToChangeGeometry() first.
 */
#include "display/polyline.h"

#include <QPainter>

namespace orvex {

Polyline::Polyline(std::vector<QPointF> points)
    : Shape(Paint::none(), Color(0, 0, 0), 1), points_(std::move(points)) {}

Polyline::Polyline(QPointF from, QPointF to) : Polyline(std::vector<QPointF>{from, to}) {}

void Polyline::setPoints(std::vector<QPointF> points) {
    if (points == points_) return;
    // Announced while localBounds() still answers for the old points.
    aboutToChangeGeometry();
    points_ = std::move(points);
}

void Polyline::append(QPointF point) {
    aboutToChangeGeometry();
    points_.push_back(point);
}

QRectF Polyline::localBounds() const {
    if (points_.empty()) return {};
    double left = points_.front().x();
    double right = left;
    double top = points_.front().y();
    double bottom = top;
    for (const QPointF& p : points_) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    // With a stroke margin of 0.5, points (0, 0) and (10, 0) give a box from (-1, -1) to (11, 1),
    // so a flat line still has height.
    const double m = strokeMargin() + 0.5;
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-m, -m, m, m);
}

void Polyline::paint(QPainter& painter) {
    if (points_.empty()) return;
    painter.setPen(pen(painter, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    // drawPolyline() draws nothing for fewer than two points.
    if (points_.size() == 1) {
        painter.drawPoint(points_.front());
        return;
    }
    painter.drawPolyline(points_.data(), static_cast<int>(points_.size()));
}

}  // namespace orvex
