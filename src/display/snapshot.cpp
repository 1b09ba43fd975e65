/*
 * Draws a stored picture pixel for pixel while the painter's device transform matches the one it
 * was taken under, and stretched over the canvas otherwise.
 */
#include "display/snapshot.h"

#include <QPainter>

namespace orvex {

Snapshot::Snapshot(StagePicture picture, QSizeF canvas)
    : picture_(std::move(picture)), canvas_(canvas) {
    setTouchEnabled(false);
}

void Snapshot::paint(QPainter& painter) {
    QImage& image = picture_.image;
    if (image.isNull()) return;
    const QTransform device = painter.deviceTransform();
    if (!qFuzzyCompare(device, picture_.device)) {
        // The view changed since (a resize): the picture is stretched over the canvas.
        bool invertible = false;
        // Takes the picture's device rectangle back to canvas units, which the painter's present
        // transform then scales to the new view.
        const QTransform back = picture_.device.inverted(&invertible);
        if (invertible)
            painter.drawImage(back.mapRect(QRectF(picture_.origin, image.size())), image);
        return;
    }
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1;
    if (image.devicePixelRatio() != ratio) image.setDevicePixelRatio(ratio);
    painter.save();
    painter.resetTransform();
    // With the transform reset the painter works in logical pixels: a device origin of 30 at ratio
    // 2 is drawn at 15.
    painter.drawImage(QPointF(picture_.origin) / ratio, image);
    painter.restore();
}

}  // namespace orvex
