#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>

#include "display/frame_clock.h"
#include "display/handler_list.h"
#include "display/touch_event.h"
#include "display/tween.h"

class QPainter;

namespace orvex {

class Group;
class ObjectItem;
class Stage;

// Anything drawn on the stage. Positions are in content units in the parent's coordinates, y
// down. Boxed objects (rectangles, texts, images, containers) sit with their anchor point at
// (x, y) — the centre unless set otherwise — and rotate about it.
//
// Objects are made and owned by their group (Group::add) and go with it. removeSelf() takes an
// object and everything in it off the display at once, with their listeners, per-frame
// callbacks, timers and tweens; the memory itself is released once the current event is over,
// so an object may remove itself from inside its own listener.
//
// Every setter returns early when the value does not change, so that screens may set their
// whole state on every frame without causing a repaint.
class DisplayObject {
public:
    using TouchListener = std::function<bool(const TouchEvent&)>;
    using TapListener = std::function<bool(const TapEvent&)>;

    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;
    virtual ~DisplayObject();

    double x() const;
    double y() const;
    QPointF position() const;
    void setX(double x);
    void setY(double y);
    void setPosition(double x, double y);
    void setPosition(QPointF position) { setPosition(position.x(), position.y()); }

    double rotation() const;
    void setRotation(double degrees);
    double opacity() const;
    void setOpacity(double opacity);
    bool isVisible() const;
    void setVisible(bool visible);

    QPointF anchor() const { return {anchorX_, anchorY_}; }
    void setAnchor(double ax, double ay);

    // The box of boxed objects; the extent of the children for groups.
    virtual double width() const;
    virtual double height() const;
    // Ignored by objects without a box of their own (groups, lines).
    virtual void setSize(double width, double height);

    // A fully transparent or hidden-by-opacity object takes touches only when this is set.
    void setHitWhenTransparent(bool hit);
    bool hitWhenTransparent() const { return hitWhenTransparent_; }
    // When off, neither this object nor anything in it takes touches.
    void setTouchEnabled(bool enabled) { touchEnabled_ = enabled; }
    bool touchEnabled() const { return touchEnabled_; }

    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }

    // A touch listener returns true when it consumed the touch; otherwise the touch goes on to
    // the object beneath. Every listener of one object is called.
    int addTouchListener(TouchListener listener);
    void removeTouchListener(int id);
    int addTapListener(TapListener listener);
    void removeTapListener(int id);
    void removeAllListeners();
    bool hasTouchListeners() const { return !touchListeners_.empty(); }
    bool hasTapListeners() const { return !tapListeners_.empty(); }

    // The object's area on the canvas, and conversions between the canvas and the object.
    QRectF contentBounds() const;
    // The extent of everything inside, in this object's own coordinates.
    QRectF childrenBounds() const;
    QPointF contentToLocal(QPointF content) const;
    QPointF localToContent(QPointF local) const;

    Group* parent() const { return parent_; }
    Stage* stage() const { return stage_; }
    bool isRemoved() const { return removed_; }
    void removeSelf();
    void toFront();
    void toBack();

    // Registered on the stage's clock and owned by this object.
    FrameClock::Id onEveryFrame(std::function<void()> callback);
    FrameClock::Id after(double ms, std::function<void()> callback);
    FrameClock::Id every(double ms, std::function<void()> callback, int iterations = 0);
    FrameClock::Id transitionTo(TweenOptions options);
    // A tween of anything: step(progress) on every frame for ms, then done.
    FrameClock::Id animate(double ms, std::function<void(double progress)> step,
                           std::function<void()> done = {});
    // Stops this object's tweens, timers and per-frame callbacks.
    void cancelClockWork();

protected:
    DisplayObject();

    // The object's own drawn area in local coordinates.
    virtual QRectF localBounds() const { return {}; }
    virtual void paint(QPainter& painter) { Q_UNUSED(painter); }
    virtual bool hitsSelf(QPointF local) const { return localBounds().contains(local); }
    virtual bool clipsChildren() const { return false; }
    // Whether the object is drawn from a picture of itself while its look stays the same (see
    // ObjectItem): for what costs more to paint than to copy.
    virtual bool cachesPaint() const { return false; }
    virtual void forEachChild(const std::function<void(DisplayObject&)>& fn) const { Q_UNUSED(fn); }
    // The object has just been put on a stage (once), or taken off the display.
    virtual void attachedToStage() {}
    virtual void detachedFromStage() {}

    // A box of this size placed by the anchor.
    QRectF anchoredBox(double width, double height) const;
    void aboutToChangeGeometry();
    // Sets a box size (never negative) when it differs; returns whether it changed.
    bool changeBox(double& width, double& height, double newWidth, double newHeight);
    void repaint();
    ObjectItem& item() const { return *item_; }
    FrameClock* clock() const;

private:
    friend class Group;
    friend class Stage;
    friend class ObjectItem;

    void setStageRecursively(Stage* stage);
    void detachRecursively();
    bool deliverTouch(const TouchEvent& event);
    bool deliverTap(const TapEvent& event);

    std::unique_ptr<ObjectItem> item_;
    Group* parent_ = nullptr;
    Stage* stage_ = nullptr;
    bool removed_ = false;
    bool ownsClockWork_ = false;
    bool hitWhenTransparent_ = false;
    bool touchEnabled_ = true;
    double anchorX_ = 0.5;
    double anchorY_ = 0.5;
    QString name_;
    HandlerList<bool(const TouchEvent&)> touchListeners_;
    HandlerList<bool(const TapEvent&)> tapListeners_;
};

}  // namespace orvex
