/*
 * Draws a named picture into a box, asking ImageLibrary at each paint for a bitmap that matches
 * the box in device pixels. The size is settled in the constructor and then changes only through
 * setSize(), so another image name is drawn into the same box.
 */
#include "display/image.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/image_library.h"

namespace orvex {

Image::Image(const QString& name, double x, double y, double width, double height)
    : name_(name), width_(std::max(width, 0.0)), height_(std::max(height, 0.0)) {
    // A single given side fixes the other by the artwork's proportions: for artwork of 200 × 100,
    // a width of 50 gives a height of 25. When the artwork is missing, an ungiven side stays zero.
    if (width_ <= 0 || height_ <= 0) {
        const QSizeF natural = ImageLibrary::naturalSize(name);
        if (!natural.isEmpty()) {
            if (width_ > 0) {
                height_ = width_ * natural.height() / natural.width();
            } else if (height_ > 0) {
                width_ = height_ * natural.width() / natural.height();
            } else {
                width_ = natural.width();
                height_ = natural.height();
            }
        }
    }
    setPosition(x, y);
}

void Image::setImageName(const QString& name) {
    if (name_ == name) return;
    name_ = name;
    repaint();
}

void Image::setTint(Color tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    repaint();
}

void Image::clearTint() {
    if (!tint_) return;
    tint_.reset();
    repaint();
}

void Image::setSize(double width, double height) {
    changeBox(width_, height_, width, height);
}

void Image::paint(QPainter& painter) {
    const QRectF box = localBounds();
    const double scale = deviceScale(painter);
    const QSize pixels(static_cast<int>(std::ceil(box.width() * scale)),
                       static_cast<int>(std::ceil(box.height() * scale)));
    const QImage image = ImageLibrary::render(name_, pixels, tint_);
    if (image.isNull()) return;
    painter.drawImage(box, image);
}

}  // namespace orvex
