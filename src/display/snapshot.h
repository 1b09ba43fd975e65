#pragma once

#include <QImage>

#include "display/display_object.h"

namespace orvex {

// A still picture of part of the display, drawn over the whole canvas: a scene that fades is
// drawn once into one of these, and only the picture's opacity changes while it fades.
class Snapshot final : public DisplayObject {
public:
    Snapshot(QImage image, QSizeF canvas);

    const QImage& image() const { return image_; }

protected:
    QRectF localBounds() const override { return QRectF(QPointF(0, 0), canvas_); }
    void paint(QPainter& painter) override;
    bool hitsSelf(QPointF) const override { return false; }

private:
    QImage image_;
    QSizeF canvas_;
};

}  // namespace orvex
