#pragma once

#include <QGraphicsItem>

namespace orvex {

class DisplayObject;

// The one graphics item behind every display object: bounds and painting come from the object.
class ObjectItem final : public QGraphicsItem {
public:
    explicit ObjectItem(DisplayObject& owner) : owner_(owner) {}

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Must run before the object's bounds change.
    void aboutToChangeGeometry() { prepareGeometryChange(); }
    DisplayObject& owner() const { return owner_; }

private:
    DisplayObject& owner_;
};

}  // namespace orvex
