/*
 * Joins a tree of display objects to a Qt graphics scene and view, routes input to the tree and
 * draws parts of it off screen. A pointer event goes to the mouse handlers first, then becomes a
 * touch that is sent to the focused object or along the hit chain, and a short enough touch ends
 * in a tap. Pictures and paint caches use the same device transform. Objects passed to bury() are
 * destroyed later from the event loop, never while the dispatch counter is above zero, so
 * listeners may remove objects during delivery.
 */
#include "display/stage.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "display/alert.h"
#include "display/group.h"
#include "display/object_item.h"
#include "display/snapshot.h"
#include "display/stage_view.h"
#include "display/steady_frames.h"
#include "display/text_field.h"

namespace orvex {

Stage::Stage(QSize canvas) : canvas_(canvas) {
    tuneProcessForSteadyFrames();
    scene_ = std::make_unique<QGraphicsScene>(0, 0, canvas.width(), canvas.height());
    // Objects move all the time and the stage does its own hit testing.
    scene_->setItemIndexMethod(QGraphicsScene::NoIndex);
    view_ = std::make_unique<StageView>(*this, scene_.get());
    root_ = std::make_unique<Group>();
    root_->stage_ = this;
    scene_->addItem(&root_->item());
}

// The focus pointers do not own their objects, so they are cleared before the tree goes. The root
// must go before the scene, because a QGraphicsScene deletes the items still in it. Destroying the
// view also cancels a pending release timer, which has the view as its context.
Stage::~Stage() {
    clock_.stopRealTime();
    alerts_.clear();
    keyboardFocus_ = nullptr;
    focus_ = nullptr;
    root_.reset();
    buried_.clear();
    view_.reset();
    scene_.reset();
}

QGraphicsView* Stage::view() const {
    return view_.get();
}

double Stage::viewScale() const {
    return view_->viewScale();
}

double Stage::contentScale() const {
    return view_->viewScale() * view_->devicePixelRatioF();
}

void Stage::setLetterboxColor(Color color) {
    view_->setLetterboxColor(color.toQColor());
}

void Stage::setBackgroundColor(Color color) {
    view_->setCanvasColor(color.toQColor());
}

QPointF Stage::toViewport(QPointF content) const {
    return view_->toViewport(content);
}

QPointF Stage::toContent(QPointF viewportPixel) const {
    return view_->toContent(viewportPixel);
}

// Qt applies the left factor first: content to viewport, then viewport to device pixels. At ratio
// 2, viewport point (10, 20) becomes (20, 40).
QTransform Stage::deviceTransform() const {
    const double ratio = view_->devicePixelRatioF();
    return view_->viewportTransform() * QTransform::fromScale(ratio, ratio);
}

StagePicture Stage::blankPicture() const {
    const QTransform device = deviceTransform();
    // Rounds outward so that partly covered edge pixels are kept: a span from 10.4 to 110.6
    // becomes 10 to 111, 101 pixels wide. The minimum of 1x1 avoids a null image, which cannot be
    // painted on.
    const QRect box = device.mapRect(QRectF(QPointF(0, 0), QSizeF(canvas_))).toAlignedRect();
    QImage image(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return {std::move(image), box.topLeft(), device};
}

// Draws the tree as the scene would, in stacking order, with each object on the pixels the view
// shows it on, so that its paint picture serves both.
void Stage::drawInto(StagePicture& picture, DisplayObject& object, int top, int bottom) {
    QPainter painter(&picture.image);
    painter.setRenderHints(view_->renderHints());
    // The origin is a whole pixel, so subtracting it moves objects without changing how they fall
    // on the pixel grid.
    const QTransform toImage =
        picture.device * QTransform::fromTranslate(-picture.origin.x(), -picture.origin.y());
    const QStyleOptionGraphicsItem option;
    const ObjectItem& rootItem = object.item();
    // Opacity and clip are passed by value, so what one branch narrows does not reach its
    // siblings.
    std::function<void(DisplayObject&, double, QRectF)> draw = [&](DisplayObject& at,
                                                                   double opacity, QRectF clip) {
        ObjectItem& item = at.item();
        // The object itself is drawn shown and opaque, whatever it is now.
        if (&item != &rootItem) {
            // Asks only whether the item itself is hidden. isVisible() would be false for
            // everything below a hidden top object, and the picture would come out empty.
            if (!item.isVisibleTo(item.parentItem())) return;
            opacity *= item.opacity();
            if (opacity <= 0) return;
        }
        const QTransform toDevice = item.sceneTransform() * toImage;
        const QRectF box = toDevice.mapRect(item.boundingRect());
        // An object outside the clip is skipped alone; its children are still walked, as they may
        // lie outside its box.
        if (!(item.flags() & QGraphicsItem::ItemHasNoContents) && box.intersects(clip)) {
            painter.save();
            // The clip is in image pixels, so it must be set before the object's transform;
            // restore() brings the painter back to image pixels for the next object.
            painter.setClipRect(clip);
            painter.setTransform(toDevice);
            painter.setOpacity(opacity);
            item.paint(&painter, &option, nullptr);
            painter.restore();
        }
        if (at.clipsChildren()) clip = clip.intersected(box);
        if (clip.isEmpty()) return;
        at.forEachChild([&](DisplayObject& child) { draw(child, opacity, clip); });
    };
    // The bottom row is excluded: 0 to 160 draws rows 0 to 159, and the next band starts at 160.
    // Overlapping bands would blend translucent pixels twice. An empty or reversed range draws
    // nothing.
    const QRectF rows(0, top, picture.image.width(), std::max(bottom - top, 0));
    draw(object, 1, rows);
}

StagePicture Stage::renderAlone(DisplayObject& object) {
    StagePicture picture = blankPicture();
    drawInto(picture, object, 0, picture.image.height());
    return picture;
}

// Returns true only if the whole tree was walked within the budget. No position is kept, so the
// next call starts again from the top. Time is checked after each object, so even a zero budget
// handles one, and a call can overrun by the time that one takes.
bool Stage::warmPaintCaches(DisplayObject& object, qint64 budgetNs) {
    QElapsedTimer clock;
    clock.start();
    const QTransform device = deviceTransform();
    const QPainter::RenderHints hints = view_->renderHints();
    const QRectF shown = device.mapRect(QRectF(QPointF(0, 0), QSizeF(canvas_)));
    // Depth first, in drawing order; what is hidden, transparent or clipped away is not drawn.
    bool done = true;
    const ObjectItem& top = object.item();
    std::function<void(DisplayObject&, QRectF)> visit = [&](DisplayObject& at, QRectF clip) {
        // forEachChild() is not told to stop, so once the budget is spent the remaining visits
        // return here.
        if (!done) return;
        ObjectItem& item = at.item();
        // The object itself may be hidden while it waits to be shown.
        if (&item != &top && (!item.isVisibleTo(item.parentItem()) || item.opacity() <= 0)) return;
        const QTransform toDevice = item.sceneTransform() * device;
        const QRectF box = toDevice.mapRect(item.boundingRect());
        if (at.clipsChildren()) clip = clip.intersected(box);
        if (clip.isEmpty()) return;
        if (box.intersects(clip)) item.warmCache(toDevice, hints);
        if (clock.nsecsElapsed() > budgetNs) {
            done = false;
            return;
        }
        at.forEachChild([&](DisplayObject& child) { visit(child, clip); });
    };
    visit(object, shown);
    return done;
}

int Stage::paintCount() const {
    return view_->paintCount();
}

qint64 Stage::paintNanoseconds() const {
    return view_->paintNanoseconds();
}

// The focused object gets the rest of the touch wherever the pointer goes, until release or
// cancel. Null, a removed object or one of another stage clears the focus.
void Stage::setFocus(DisplayObject* object) {
    focus_ = object && !object->isRemoved() && object->stage() == this ? object : nullptr;
}

int Stage::addKeyHandler(std::function<bool(const KeyEvent&)> handler) {
    return keyHandlers_.add(std::move(handler));
}

void Stage::removeKeyHandler(int id) {
    keyHandlers_.remove(id);
}

bool Stage::dispatchKey(const KeyEvent& event) {
    if (keyboardFocus_ && !TextField::passesKey(event.keyName)) return false;
    // A counter rather than a flag, because dispatches can nest, as when a handler calls
    // cancelTouch(); the inner one ending must not let buried objects be released.
    ++dispatching_;
    const bool handled = keyHandlers_.callUntilHandled(true, event);
    --dispatching_;
    return handled;
}

int Stage::addMouseHandler(std::function<bool(const MouseEvent&)> handler) {
    return mouseHandlers_.add(std::move(handler));
}

void Stage::removeMouseHandler(int id) {
    mouseHandlers_.remove(id);
}

void Stage::handlePointer(Pointer kind, QPointF content, Qt::MouseButton button,
                          Qt::MouseButtons buttons) {
    ++dispatching_;
    MouseEvent mouse;
    mouse.x = content.x();
    mouse.y = content.y();
    mouse.time = clock_.now();
    mouse.primaryButtonDown = buttons.testFlag(Qt::LeftButton);
    mouse.secondaryButtonDown = buttons.testFlag(Qt::RightButton);
    mouse.middleButtonDown = buttons.testFlag(Qt::MiddleButton);
    // The result is not used: touch handling goes on whatever the handlers return.
    mouseHandlers_.callUntilHandled(false, mouse);

    if (kind == Pointer::Press && button == Qt::LeftButton && !touch_.active) {
        touch_ = {true, content.x(), content.y(), content.x(), content.y(), 0};
        dispatchTouch(TouchPhase::Began, content);
    } else if (kind == Pointer::Move && touch_.active) {
        touch_.x = content.x();
        touch_.y = content.y();
        // Keeps the greatest distance, not the last. A touch from (100, 100) that visits (130,
        // 140) keeps 50 even if released where it began, so a drag out and back is judged by its
        // reach.
        touch_.farthest = std::max(
            touch_.farthest, std::hypot(content.x() - touch_.xStart, content.y() - touch_.yStart));
        dispatchTouch(TouchPhase::Moved, content);
    } else if (kind == Pointer::Release && button == Qt::LeftButton && touch_.active) {
        touch_.x = content.x();
        touch_.y = content.y();
        touch_.farthest = std::max(
            touch_.farthest, std::hypot(content.x() - touch_.xStart, content.y() - touch_.yStart));
        dispatchTouch(TouchPhase::Ended, content);
        const bool tap = touch_.farthest <= kTapSlop;
        // Cleared after Ended, which the focused object must still receive, and before the tap,
        // which goes by position and not by focus.
        touch_.active = false;
        focus_ = nullptr;
        if (tap) dispatchTap(content);
    }
    --dispatching_;
}

// Reports the last known position and gives no tap. Later moves and the release are not sent as
// touches, since a new press is needed to start one.
void Stage::cancelTouch() {
    if (!touch_.active) return;
    ++dispatching_;
    dispatchTouch(TouchPhase::Cancelled, QPointF(touch_.x, touch_.y));
    touch_.active = false;
    focus_ = nullptr;
    --dispatching_;
}

void Stage::dispatchTouch(TouchPhase phase, QPointF content) {
    TouchEvent event;
    event.phase = phase;
    event.x = content.x();
    event.y = content.y();
    event.xStart = touch_.xStart;
    event.yStart = touch_.yStart;
    event.time = clock_.now();
    if (focus_) {
        focus_->deliverTouch(event);
        return;
    }
    for (DisplayObject* object : hitChain(content)) {
        // The chain was collected before any listener ran, so an earlier listener may have removed
        // this object.
        if (object->isRemoved() || !object->hasTouchListeners()) continue;
        // Taking the focus ends the walk as handling does, so objects beneath do not also see the
        // event.
        if (object->deliverTouch(event) || focus_) return;
    }
}

void Stage::dispatchTap(QPointF content) {
    TapEvent event;
    event.x = content.x();
    event.y = content.y();
    event.time = clock_.now();
    for (DisplayObject* object : hitChain(content)) {
        if (object->isRemoved() || !object->hasTapListeners()) continue;
        if (object->deliverTap(event)) return;
    }
}

// Objects under the point, topmost first; a group counts as under the point when one of its
// children does, and comes after them.
bool Stage::collectHits(const DisplayObject& object, QPointF content,
                        std::vector<DisplayObject*>& hits) {
    if (!object.touchEnabled_ || !object.item_->isVisible()) return false;
    const QPointF local = object.contentToLocal(content);
    if (object.clipsChildren() && !object.localBounds().contains(local)) return false;
    std::vector<DisplayObject*> children;
    object.forEachChild([&children](DisplayObject& child) { children.push_back(&child); });
    bool hit = false;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        // The recursive call stands first so that it runs for every child; the other way round,
        // the first hit would leave out the siblings beneath it.
        hit = collectHits(**it, content, hits) || hit;
    }
    if (!hit) {
        // Effective opacity includes the ancestors, so a fully faded group hides its children from
        // touches, except those marked to be hit when transparent.
        const bool seen = object.item_->effectiveOpacity() > 0 || object.hitWhenTransparent_;
        hit = seen && object.hitsSelf(local);
    }
    if (hit) hits.push_back(const_cast<DisplayObject*>(&object));
    return hit;
}

std::vector<DisplayObject*> Stage::hitChain(QPointF content) const {
    std::vector<DisplayObject*> hits;
    collectHits(*root_, content, hits);
    return hits;
}

void Stage::forgetObject(DisplayObject* object) {
    if (focus_ == object) focus_ = nullptr;
    if (keyboardFocus_ == object) keyboardFocus_ = nullptr;
}

// Takes ownership and puts off destruction, so an object can be removed from within its own
// listener. One timer serves all objects buried before it fires.
void Stage::bury(std::unique_ptr<DisplayObject> object) {
    if (!object) return;
    buried_.push_back(std::move(object));
    if (releaseScheduled_) return;
    releaseScheduled_ = true;
    QTimer::singleShot(0, view_.get(), [this] { releaseBuried(); });
}

void Stage::releaseBuried() {
    releaseScheduled_ = false;
    // A nested event loop, such as a dialog opened by a handler, can fire the timer in
    // mid-dispatch, so the release is tried again later.
    if (dispatching_ > 0 || clock_.isBusy()) {
        releaseScheduled_ = true;
        QTimer::singleShot(0, view_.get(), [this] { releaseBuried(); });
        return;
    }
    while (!buried_.empty()) {
        // Destructors may bury further objects. Moving the batch out lets those join buried_
        // without changing the vector being destroyed, and the loop then takes them too.
        auto batch = std::move(buried_);
        buried_.clear();
    }
}

// The stage owns the alert, and the reference holds only until alertAnswered() erases it. Adding
// more alerts does not move it.
Alert& Stage::showAlert(const QString& title, const QString& message, const QStringList& buttons,
                        std::function<void(int)> listener) {
    alerts_.push_back(std::make_unique<Alert>(*this, title, message, buttons, std::move(listener)));
    return *alerts_.back();
}

std::vector<Alert*> Stage::pendingAlerts() const {
    std::vector<Alert*> pending;
    for (const auto& alert : alerts_) pending.push_back(alert.get());
    return pending;
}

// Erasing destroys the alert, so the pointer must not be used after this call.
void Stage::alertAnswered(Alert* alert) {
    std::erase_if(alerts_, [alert](const auto& owned) { return owned.get() == alert; });
}

void Stage::setKeyboardFocus(TextField* field) {
    if (field && (field->isRemoved() || field->stage() != this)) field = nullptr;
    if (keyboardFocus_ == field) return;
    TextField* previous = keyboardFocus_;
    // The new owner is recorded before either field is told, so code run by endEditing() already
    // sees it.
    keyboardFocus_ = field;
    if (previous) previous->endEditing();
    if (field) {
        field->beginEditing();
    } else {
        view_->setFocus(Qt::OtherFocusReason);
    }
}

}  // namespace orvex
