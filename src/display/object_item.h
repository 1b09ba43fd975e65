#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QTransform>
#include <list>
#include <optional>

namespace orvex {

class DisplayObject;

// The one graphics item behind every display object: bounds and painting come from the object.
//
// An object that asks for it (DisplayObject::cachesPaint) is drawn from a picture of itself in
// device pixels once it has been painted twice alike: the same look, the same scale and the
// same place within a pixel. A change of look (repaint, geometry) drops the picture, and moving
// by whole pixels or changing opacity keeps it, so an object that changes every frame is simply
// painted, and one that stands still costs a blit. warmCache() makes the picture ahead of the
// first paint. Pictures share a budget of memory, the least recently drawn going first.
class ObjectItem final : public QGraphicsItem {
public:
    explicit ObjectItem(DisplayObject& owner);
    ~ObjectItem() override;
    ObjectItem(const ObjectItem&) = delete;
    ObjectItem& operator=(const ObjectItem&) = delete;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Must run before the object's bounds change.
    void aboutToChangeGeometry();
    // The object's look changed: its picture, if any, is dropped.
    void dropCache();
    // Makes the picture for painting through `device` (the item's transform to device pixels)
    // unless it is there or the object is not drawn from one; returns whether it drew.
    bool warmCache(const QTransform& device, QPainter::RenderHints hints);
    bool hasCache() const { return !cache_.image.isNull(); }
    DisplayObject& owner() const { return owner_; }

    // The memory all pictures may take together; with none, everything is painted each time.
    static constexpr qint64 kDefaultCacheBudget = 48LL * 1024 * 1024;
    static void setCacheBudget(qint64 bytes);
    static qint64 cachedBytes();

private:
    // Where a picture fits: the linear part of the device transform and the place of the item's
    // origin within a device pixel.
    struct Key {
        double m11 = 0, m12 = 0, m21 = 0, m22 = 0;
        QPointF fraction;
        bool operator==(const Key& other) const;
    };
    struct Cache {
        QImage image;
        Key key;
        QPoint offset;  // of the picture's corner from the pixel that holds the origin
    };
    static std::optional<Key> keyFor(const QTransform& device);
    bool drawCache(QPainter& painter, const QTransform& device);
    void build(const QTransform& device, const Key& key, QPainter::RenderHints hints);
    void forget();
    static void keepWithinBudget(const ObjectItem* spared);

    DisplayObject& owner_;
    Cache cache_;
    // The key of the last paint without a picture, while the look has not changed since.
    std::optional<Key> seen_;
    std::list<ObjectItem*>::iterator recent_;
    bool listed_ = false;
};

}  // namespace orvex
