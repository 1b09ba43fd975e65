#pragma once

#include <QImage>
#include <QPoint>
#include <QTransform>

#include "display/display_object.h"

namespace orvex {

// What the stage draws of an object on its own (Stage::renderAlone): an image in device pixels,
// its corner's place among them, and the canvas's transform to them when it was drawn.
struct StagePicture {
    QImage image;
    QPoint origin;
    QTransform device;
};

// A still picture of part of the display, drawn over the whole canvas: a scene that fades is
// drawn once into one of these, and only the picture's opacity changes while it fades. While
// the view stands as it did when the picture was taken, it is copied pixel for pixel.
class Snapshot final : public DisplayObject {
public:
    Snapshot(StagePicture picture, QSizeF canvas);

    const QImage& image() const { return picture_.image; }

protected:
    QRectF localBounds() const override { return QRectF(QPointF(0, 0), canvas_); }
    void paint(QPainter& painter) override;
    bool hitsSelf(QPointF) const override { return false; }

private:
    StagePicture picture_;
    QSizeF canvas_;
};

}  // namespace orvex
