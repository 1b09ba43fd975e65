#include "display/snapshot.h"

#include <QPainter>

namespace orvex {

Snapshot::Snapshot(QImage image, QSizeF canvas) : image_(std::move(image)), canvas_(canvas) {
    setTouchEnabled(false);
}

void Snapshot::paint(QPainter& painter) {
    painter.drawImage(localBounds(), image_);
}

}  // namespace orvex
