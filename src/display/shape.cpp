/*
 * Turns a shape's fill and stroke paints into the Qt brush and pen to draw with, built afresh on
 * each call because an image paint's texture depends on the painter's device scale.
 */
#include "display/shape.h"

#include <QPainter>

#include "display/image_library.h"

namespace orvex {

namespace {

QBrush brushFor(const Paint& paint, const QPainter& painter) {
    if (paint.isColor()) return QBrush(paint.color().toQColor());
    if (paint.isImage()) return ImageLibrary::textureBrush(paint.imageName(), deviceScale(painter));
    return Qt::NoBrush;
}

}  // namespace

Shape::Shape(Paint fill, Paint stroke, double strokeWidth)
    : fill_(std::move(fill)), stroke_(std::move(stroke)), strokeWidth_(strokeWidth) {}

void Shape::setFill(const Paint& fill) {
    if (fill_ == fill) return;
    fill_ = fill;
    repaint();
}

void Shape::setStroke(const Paint& stroke) {
    if (stroke_ == stroke) return;
    // Announced before the assignment, since strokeMargin() changes when a stroke appears or goes.
    aboutToChangeGeometry();
    stroke_ = stroke;
}

void Shape::setStrokeWidth(double width) {
    // A negative width counts as 0, which hasStroke() treats as no stroke.
    width = std::max(width, 0.0);
    if (strokeWidth_ == width) return;
    aboutToChangeGeometry();
    strokeWidth_ = width;
}

QPen Shape::pen(const QPainter& painter, Qt::PenCapStyle cap, Qt::PenJoinStyle join) const {
    if (!hasStroke()) return Qt::NoPen;
    return QPen(brushFor(stroke_, painter), strokeWidth_, Qt::SolidLine, cap, join);
}

QBrush Shape::brush(const QPainter& painter) const {
    return brushFor(fill_, painter);
}

}  // namespace orvex
