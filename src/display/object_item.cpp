/*
 * Paints a display object either directly or from a kept picture of it. paint() compares the key
 * of the current transform with that of the picture and of the last direct paint, and build()
 * makes a picture when the same key comes twice running. All items share one list and one byte
 * count, through which keepWithinBudget() takes pictures from the items drawn longest ago.
 */
#include "display/object_item.h"

#include <cmath>

#include "display/display_object.h"

namespace orvex {

namespace {

// A picture larger than this on a side is not kept: the object is painted instead.
constexpr int kMaxCacheSide = 2048;
// Room around the bounds for antialiasing that spills over them.
constexpr int kMarginPixels = 1;
constexpr double kFractionSlack = 1e-6;

struct Budget {
    std::list<ObjectItem*> recent;  // the most recently drawn first
    // The sum over the items in the list; build() and forget() must change both together.
    qint64 bytes = 0;
    qint64 limit = ObjectItem::kDefaultCacheBudget;
};

Budget& budget() {
    static Budget shared;
    return shared;
}

}  // namespace

bool ObjectItem::Key::operator==(const Key& other) const {
    // The scale must match exactly, while the fraction has a tolerance for rounding errors left by
    // subtracting large origins.
    return m11 == other.m11 && m12 == other.m12 && m21 == other.m21 && m22 == other.m22 &&
           std::abs(fraction.x() - other.fraction.x()) < kFractionSlack &&
           std::abs(fraction.y() - other.fraction.y()) < kFractionSlack;
}

ObjectItem::ObjectItem(DisplayObject& owner) : owner_(owner) {}

ObjectItem::~ObjectItem() {
    forget();
}

QRectF ObjectItem::boundingRect() const {
    return owner_.localBounds();
}

std::optional<ObjectItem::Key> ObjectItem::keyFor(const QTransform& device) {
    // Rotated or sheared drawing is painted as it is.
    if (device.type() > QTransform::TxScale || device.m11() <= 0 || device.m22() <= 0)
        return std::nullopt;
    const QPointF origin(device.dx(), device.dy());
    // Only the part within a pixel is kept, so whole-pixel moves match: origins at 12.25 and -3.75
    // both give 0.25.
    return Key{device.m11(), device.m12(), device.m21(), device.m22(),
               QPointF(origin.x() - std::floor(origin.x()), origin.y() - std::floor(origin.y()))};
}

void ObjectItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) {
    Q_UNUSED(option);
    Q_UNUSED(widget);
    if (!owner_.cachesPaint() || budget().limit <= 0) {
        owner_.paint(*painter);
        return;
    }
    const QTransform device = painter->deviceTransform();
    const std::optional<Key> key = keyFor(device);
    if (key && hasCache() && cache_.key == *key && drawCache(*painter, device)) return;
    // The second paint alike. build() may leave no picture, for empty or oversized bounds, and
    // then the object is painted below.
    if (key && seen_ && *seen_ == *key) {
        build(device, *key, painter->renderHints());
        if (drawCache(*painter, device)) return;
    }
    // The picture fits another transform; dropping it now frees its share of the budget while the
    // object moves or scales.
    if (hasCache()) forget();
    seen_ = key;
    owner_.paint(*painter);
}

bool ObjectItem::warmCache(const QTransform& device, QPainter::RenderHints hints) {
    if (!owner_.cachesPaint() || budget().limit <= 0) return false;
    const std::optional<Key> key = keyFor(device);
    if (!key || (hasCache() && cache_.key == *key)) return false;
    build(device, *key, hints);
    return hasCache();
}

void ObjectItem::build(const QTransform& device, const Key& key, QPainter::RenderHints hints) {
    forget();
    const QRectF bounds = boundingRect();
    if (bounds.isEmpty()) return;
    // Taking off whole pixels makes the picture independent of where the item stands. At scale 1
    // with origin 100.25, bounds from 0 to 10 map to 0.25 to 10.25, align to 0 to 11 and with the
    // margin span -1 to 12; the offset is then -1.
    const QPointF base(std::floor(device.dx()), std::floor(device.dy()));
    const QRect box = device.mapRect(bounds).translated(-base).toAlignedRect().adjusted(
        -kMarginPixels, -kMarginPixels, kMarginPixels, kMarginPixels);
    if (box.width() > kMaxCacheSide || box.height() > kMaxCacheSide) return;
    QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(hints);
        // Shifts the box's corner to the image's (0, 0) and keeps the fraction, so edges fall on
        // the pixels as in a direct paint.
        painter.setTransform(device *
                             QTransform::fromTranslate(-base.x() - box.x(), -base.y() - box.y()));
        owner_.paint(painter);
    }
    cache_ = Cache{std::move(image), key, box.topLeft()};
    Budget& b = budget();
    b.recent.push_front(this);
    recent_ = b.recent.begin();
    listed_ = true;
    b.bytes += cache_.image.sizeInBytes();
    keepWithinBudget(this);
}

bool ObjectItem::drawCache(QPainter& painter, const QTransform& device) {
    if (!hasCache()) return false;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1;
    if (cache_.image.devicePixelRatio() != ratio) cache_.image.setDevicePixelRatio(ratio);
    const QPoint at =
        QPoint(int(std::floor(device.dx())), int(std::floor(device.dy()))) + cache_.offset;
    painter.save();
    // In device pixels, where the picture was drawn; the clip and the opacity stay.
    painter.resetTransform();
    // With the transform reset, the painter still counts in logical units, so device pixel 100 at
    // ratio 2 is drawn at 50.
    painter.drawImage(QPointF(at) / ratio, cache_.image);
    painter.restore();
    Budget& b = budget();
    // Splicing moves the node to the front without invalidating recent_.
    b.recent.splice(b.recent.begin(), b.recent, recent_);
    return true;
}

void ObjectItem::aboutToChangeGeometry() {
    dropCache();
    prepareGeometryChange();
}

void ObjectItem::dropCache() {
    forget();
    // Unlike forget() alone, this also makes the next paint count as the first of its look.
    seen_.reset();
}

void ObjectItem::forget() {
    if (listed_) {
        Budget& b = budget();
        // The size is read from the image, so this must come before the cache is reset.
        b.bytes -= cache_.image.sizeInBytes();
        b.recent.erase(recent_);
        listed_ = false;
    }
    cache_ = Cache{};
}

void ObjectItem::keepWithinBudget(const ObjectItem* spared) {
    Budget& b = budget();
    // A picture just built is at the front, so it is at the back only when alone; it then stays
    // even if it exceeds the limit by itself.
    while (b.bytes > b.limit && !b.recent.empty() && b.recent.back() != spared) {
        ObjectItem* oldest = b.recent.back();
        // It stood still: the next paint may make its picture again at once.
        oldest->seen_ = oldest->cache_.key;
        oldest->forget();
    }
}

void ObjectItem::setCacheBudget(qint64 bytes) {
    budget().limit = std::max<qint64>(bytes, 0);
    // Nothing is spared here, so a limit of zero drops every picture.
    keepWithinBudget(nullptr);
}

qint64 ObjectItem::cachedBytes() {
    return budget().bytes;
}

}  // namespace orvex
