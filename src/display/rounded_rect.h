#pragma once

#include "display/rect.h"

namespace orvex {

// A rectangle with rounded corners of the given radius.
class RoundedRect : public Rect {
public:
    RoundedRect(double x, double y, double width, double height, double cornerRadius);

    double cornerRadius() const { return radius_; }
    void setCornerRadius(double radius);

protected:
    void paint(QPainter& painter) override;
    bool cachesPaint() const override { return true; }

private:
    double radius_;
};

}  // namespace orvex
