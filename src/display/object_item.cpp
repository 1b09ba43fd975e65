#include "display/object_item.h"

#include "display/display_object.h"

namespace orvex {

QRectF ObjectItem::boundingRect() const {
    return owner_.localBounds();
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option);
    Q_UNUSED(widget);
    owner_.paint(*painter);
}

}  // namespace orvex
