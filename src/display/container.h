#pragma once

#include "display/group.h"

namespace orvex {

// A group that shows its children only inside its box of w × h; children outside it are
// neither drawn nor touched. A touch anywhere in the box reaches the container's own listeners
// once its children pass it on. Children are positioned relative to the anchor point (the centre
// by default).
class Container : public Group {
public:
    Container(double x, double y, double width, double height);

    double width() const override { return width_; }
    double height() const override { return height_; }
    void setSize(double width, double height) override;

protected:
    QRectF box() const { return anchoredBox(width_, height_); }
    QRectF localBounds() const override { return box(); }
    bool clipsChildren() const override { return true; }
    // Unlike a plain group, the whole box counts as the container's own.
    bool hitsSelf(QPointF local) const override { return box().contains(local); }

private:
    double width_;
    double height_;
};

}  // namespace orvex
