/*
 * Backs each displayed object with a graphics item that holds position, rotation, opacity and
 * visibility, while anchor, listeners and stage membership stay in the object itself. Joining a
 * stage runs down the tree from parent to child and makes the clock methods usable; before that,
 * and after removal, they return 0. Removal first detaches the whole subtree from clock, stage and
 * listeners, then takes the item out of the scene, and last passes ownership from the group to the
 * stage.
 */
#include "display/display_object.h"

#include <QGraphicsScene>
#include <algorithm>

#include "display/display_log.h"
#include "display/group.h"
#include "display/object_item.h"
#include "display/stage.h"

namespace orvex {

DisplayObject::DisplayObject() : item_(std::make_unique<ObjectItem>(*this)) {}

DisplayObject::~DisplayObject() {
    if (stage_) {
        // Clock entries hold callbacks made for this object. A removed object had them cancelled
        // in detachRecursively, so only one destroyed while still attached cancels here.
        if (ownsClockWork_ && !removed_) stage_->clock().cancelOwnedBy(this);
        stage_->forgetObject(this);
    }
}

double DisplayObject::x() const {
    return item_->x();
}
double DisplayObject::y() const {
    return item_->y();
}
QPointF DisplayObject::position() const {
    return item_->pos();
}

void DisplayObject::setX(double x) {
    setPosition(x, item_->y());
}
void DisplayObject::setY(double y) {
    setPosition(item_->x(), y);
}

void DisplayObject::setPosition(double x, double y) {
    if (item_->x() == x && item_->y() == y) return;
    item_->setPos(x, y);
}

double DisplayObject::rotation() const {
    return item_->rotation();
}

void DisplayObject::setRotation(double degrees) {
    if (item_->rotation() == degrees) return;
    item_->setRotation(degrees);
}

double DisplayObject::opacity() const {
    return item_->opacity();
}

void DisplayObject::setOpacity(double opacity) {
    // Clamping comes before the comparison, so 1.5 on an opaque object counts as no change.
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (item_->opacity() == opacity) return;
    item_->setOpacity(opacity);
}

bool DisplayObject::isVisible() const {
    return item_->isVisible();
}

void DisplayObject::setVisible(bool visible) {
    if (item_->isVisible() == visible) return;
    item_->setVisible(visible);
}

void DisplayObject::setAnchor(double ax, double ay) {
    if (anchorX_ == ax && anchorY_ == ay) return;
    // Must precede the assignments: Qt wants a geometry change announced while the old bounds
    // still hold.
    aboutToChangeGeometry();
    anchorX_ = ax;
    anchorY_ = ay;
}

double DisplayObject::width() const {
    QRectF r = localBounds();
    // Children of a clipping object cannot show outside its box, so they widen the result only
    // when it does not clip.
    if (!clipsChildren()) r = r.united(item_->childrenBoundingRect());
    return r.width();
}

double DisplayObject::height() const {
    QRectF r = localBounds();
    if (!clipsChildren()) r = r.united(item_->childrenBoundingRect());
    return r.height();
}

void DisplayObject::setSize(double width, double height) {
    Q_UNUSED(width);
    Q_UNUSED(height);
}

void DisplayObject::setHitWhenTransparent(bool hit) {
    hitWhenTransparent_ = hit;
}

int DisplayObject::addTouchListener(TouchListener listener) {
    return touchListeners_.add(std::move(listener));
}

void DisplayObject::removeTouchListener(int id) {
    touchListeners_.remove(id);
}

int DisplayObject::addTapListener(TapListener listener) {
    return tapListeners_.add(std::move(listener));
}

void DisplayObject::removeTapListener(int id) {
    tapListeners_.remove(id);
}

void DisplayObject::removeAllListeners() {
    touchListeners_.clear();
    tapListeners_.clear();
}

QRectF DisplayObject::childrenBounds() const {
    return item_->childrenBoundingRect();
}

QRectF DisplayObject::contentBounds() const {
    QRectF r = localBounds();
    if (!clipsChildren()) r = r.united(item_->childrenBoundingRect());
    // A rotated object gives the upright rectangle around its corners: a 100 × 100 box turned by
    // 45 degrees measures about 141 × 141.
    return item_->sceneTransform().mapRect(r);
}

QPointF DisplayObject::contentToLocal(QPointF content) const {
    // QTransform::inverted() gives the identity when there is no inverse, and the point then comes
    // back unchanged.
    return item_->sceneTransform().inverted().map(content);
}

QPointF DisplayObject::localToContent(QPointF local) const {
    return item_->sceneTransform().map(local);
}

void DisplayObject::removeSelf() {
    if (removed_ || !parent_) return;
    detachRecursively();
    item_->setParentItem(nullptr);
    // Clearing the parent leaves the item in the scene as a top-level item, so it has to be taken
    // out separately.
    if (QGraphicsScene* scene = item_->scene()) scene->removeItem(item_.get());
    // From here on this pointer keeps the object alive, which the reads of stage_ below depend on.
    std::unique_ptr<DisplayObject> owned = parent_->release(this);
    if (stage_) {
        stage_->bury(std::move(owned));
    }
    // Without a stage nothing can be running on this object, so it goes at once.
}

void DisplayObject::toFront() {
    if (parent_) parent_->insert(this, -1);
}

void DisplayObject::toBack() {
    if (parent_) parent_->insert(this, 0);
}

FrameClock* DisplayObject::clock() const {
    // Removal leaves stage_ set, so removed_ is tested too. Otherwise a removed object could
    // register new work, which its destructor would not cancel.
    if (!stage_ || removed_) return nullptr;
    return &stage_->clock();
}

FrameClock::Id DisplayObject::onEveryFrame(std::function<void()> callback) {
    FrameClock* frameClock = clock();
    if (!frameClock) return 0;
    // Lets removal and destruction skip the clock for objects that never registered anything.
    ownsClockWork_ = true;
    return frameClock->addFrameCallback(std::move(callback), this);
}

FrameClock::Id DisplayObject::after(double ms, std::function<void()> callback) {
    FrameClock* frameClock = clock();
    if (!frameClock) return 0;
    ownsClockWork_ = true;
    return frameClock->addTimer(ms, std::move(callback), 1, this);
}

FrameClock::Id DisplayObject::every(double ms, std::function<void()> callback, int iterations) {
    FrameClock* frameClock = clock();
    if (!frameClock) return 0;
    ownsClockWork_ = true;
    return frameClock->addTimer(ms, std::move(callback), iterations, this);
}

FrameClock::Id DisplayObject::transitionTo(TweenOptions options) {
    if (!clock()) return 0;
    struct From {
        double x, y, width, height, opacity, rotation;
    };
    // The start values are those at the time of the call, not at the first frame.
    const From from{x(), y(), width(), height(), opacity(), rotation()};
    // Taken out before options is copied into the step, so that only the clock entry holds the
    // completion callback.
    std::function<void()> done = std::move(options.onComplete);
    options.onComplete = nullptr;
    auto step = [this, from, options](double p) {
        // The last frame lands exactly on the target values.
        auto mix = [p](double a, double b) { return p >= 1.0 ? b : a + (b - a) * p; };
        // An axis without a target is read back on each frame, so other code may move it
        // meanwhile. With x going from 100 to 300, progress 0.25 gives 100 + 200 × 0.25 = 150.
        // Sizes below work the same way.
        if (options.x || options.y) {
            setPosition(options.x ? mix(from.x, *options.x) : x(),
                        options.y ? mix(from.y, *options.y) : y());
        }
        if (options.width || options.height) {
            setSize(options.width ? mix(from.width, *options.width) : width(),
                    options.height ? mix(from.height, *options.height) : height());
        }
        if (options.opacity) setOpacity(mix(from.opacity, *options.opacity));
        if (options.rotation) setRotation(mix(from.rotation, *options.rotation));
    };
    return animate(options.timeMs, std::move(step), std::move(done));
}

// A duration of zero or less still waits for the next frame, which calls step(1) and then done. If
// the step cancels the tween, done is not called.
FrameClock::Id DisplayObject::animate(double ms, std::function<void(double)> step,
                                      std::function<void()> done) {
    FrameClock* frameClock = clock();
    if (!frameClock) return 0;
    ownsClockWork_ = true;
    return frameClock->addTween(ms, std::move(step), std::move(done), this);
}

void DisplayObject::cancelClockWork() {
    if (stage_ && ownsClockWork_) stage_->clock().cancelOwnedBy(this);
}

QRectF DisplayObject::anchoredBox(double width, double height) const {
    // With the default anchor of 0.5, 0.5 a 200 × 100 box starts at (-100, -50); with anchor 0, 0
    // it starts at the object's position.
    return {-anchorX_ * width, -anchorY_ * height, width, height};
}

void DisplayObject::aboutToChangeGeometry() {
    item_->aboutToChangeGeometry();
}

void DisplayObject::repaint() {
    // The stored picture goes first, so that the update paints the new look instead of copying the
    // old one.
    item_->dropCache();
    item_->update();
}

void DisplayObject::setStageRecursively(Stage* stage) {
    // The same stage again is a no-op, so attachedToStage() does not run twice; a different one,
    // null included, is refused below with a warning.
    if (stage_ == stage) return;
    if (stage_) {
        qCWarning(lcDisplay) << "display object moved between stages";
        return;
    }
    // Set before the hook, so that attachedToStage() can already register clock work.
    stage_ = stage;
    attachedToStage();
    forEachChild([stage](DisplayObject& child) { child.setStageRecursively(stage); });
}

void DisplayObject::detachRecursively() {
    if (removed_) return;
    // Set before anything else, so that clock() returns null by the time detachedFromStage() runs
    // and the hook cannot add work after the cancel. It also makes a repeated call harmless.
    removed_ = true;
    if (stage_) {
        if (ownsClockWork_) stage_->clock().cancelOwnedBy(this);
        stage_->forgetObject(this);
    }
    touchListeners_.clear();
    tapListeners_.clear();
    detachedFromStage();
    // Children stay linked to their parent here; only the object removeSelf() was called on leaves
    // its group.
    forEachChild([](DisplayObject& child) { child.detachRecursively(); });
}

bool DisplayObject::deliverTouch(const TouchEvent& event) {
    // A copy, so that listeners see this object as the target while the caller's event stays as it
    // was.
    TouchEvent own = event;
    own.target = this;
    return touchListeners_.callAll(own);
}

bool DisplayObject::deliverTap(const TapEvent& event) {
    TapEvent own = event;
    own.target = this;
    return tapListeners_.callAll(own);
}

bool DisplayObject::changeBox(double& width, double& height, double newWidth, double newHeight) {
    // Clamped before the comparison, so -5 on a side that is already 0 causes no geometry change.
    newWidth = std::max(newWidth, 0.0);
    newHeight = std::max(newHeight, 0.0);
    if (width == newWidth && height == newHeight) return false;
    // The references are the caller's own size fields, from which its bounds are computed, so the
    // announcement has to come before they are written.
    aboutToChangeGeometry();
    width = newWidth;
    height = newHeight;
    return true;
}

}  // namespace orvex
