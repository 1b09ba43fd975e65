#pragma once

#include "display/shape.h"

namespace orvex {

// A rectangle of w × h centred on (x, y) (or placed by its anchor). White, without a stroke,
// until told otherwise.
class Rect : public Shape {
public:
    Rect(double x, double y, double width, double height);

    double width() const override { return width_; }
    double height() const override { return height_; }
    void setSize(double width, double height) override;

protected:
    QRectF box() const { return anchoredBox(width_, height_); }
    QRectF localBounds() const override;
    bool hitsSelf(QPointF local) const override { return box().contains(local); }
    void paint(QPainter& painter) override;
    bool cachesPaint() const override { return hasStroke() || fill().isImage(); }

private:
    double width_;
    double height_;
};

}  // namespace orvex
