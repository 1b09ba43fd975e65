#pragma once

#include <QPointF>
#include <vector>

#include "display/shape.h"

namespace orvex {

// A line through points given in the object's own coordinates, so that moving the object moves
// the whole line. Black, 1 wide, with round joins, until told otherwise; the stroke may be an
// image paint. A polyline has no fill.
class Polyline : public Shape {
public:
    explicit Polyline(std::vector<QPointF> points = {});
    Polyline(QPointF from, QPointF to);

    const std::vector<QPointF>& points() const { return points_; }
    void setPoints(std::vector<QPointF> points);
    void append(QPointF point);

protected:
    QRectF localBounds() const override;
    void paint(QPainter& painter) override;
    bool cachesPaint() const override { return true; }

private:
    std::vector<QPointF> points_;
};

}  // namespace orvex
