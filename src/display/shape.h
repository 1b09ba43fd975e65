#pragma once

#include <QBrush>
#include <QPen>

#include "display/display_object.h"
#include "display/paint.h"

namespace orvex {

// A drawn shape with a fill and a stroke, each a colour, an image paint or nothing. The stroke
// is centred on the outline.
class Shape : public DisplayObject {
public:
    const Paint& fill() const { return fill_; }
    void setFill(const Paint& fill);
    const Paint& stroke() const { return stroke_; }
    void setStroke(const Paint& stroke);
    double strokeWidth() const { return strokeWidth_; }
    void setStrokeWidth(double width);

protected:
    Shape(Paint fill, Paint stroke, double strokeWidth);

    bool hasStroke() const { return !stroke_.isNone() && strokeWidth_ > 0; }
    double strokeMargin() const { return hasStroke() ? strokeWidth_ / 2 : 0; }
    QPen pen(const QPainter& painter, Qt::PenCapStyle cap, Qt::PenJoinStyle join) const;
    QBrush brush(const QPainter& painter) const;

private:
    Paint fill_;
    Paint stroke_;
    double strokeWidth_;
};

}  // namespace orvex
