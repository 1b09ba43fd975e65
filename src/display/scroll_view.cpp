/*
 * Slides a content group along one axis inside a box. Drags, tweens and immediate jumps all write
 * offset_, which placeContent() turns into the group's position. The resting range runs from
 * minOffset() to 0; a drag may leave it, and its release tweens back. A new drag or scroll cancels
 * the running tween first, so that the two don't both drive offset_.
 */
#include "display/scroll_view.h"

#include <QGraphicsItem>
#include <algorithm>

#include "display/object_item.h"
#include "display/stage.h"

namespace orvex {

namespace {

// How far the content follows the finger beyond an end.
constexpr double kPullResistance = 0.5;

}  // namespace

ScrollView::ScrollView(double x, double y, double width, double height, Orientation orientation)
    : Container(x, y, width, height), orientation_(orientation) {
    // The group is attached to the box itself through adoptHere(), since insertionTarget() already
    // points into the group. The raw pointer is taken before ownership moves.
    auto owned = std::make_unique<Group>();
    content_ = owned.get();
    adoptHere(std::move(owned), -1);
    placeContent();
    addTouchListener([this](const TouchEvent& event) { return onTouch(event); });
}

QPointF ScrollView::offsetFor(double value) const {
    return orientation_ == Orientation::Vertical ? QPointF(0, value) : QPointF(value, 0);
}

QPointF ScrollView::contentOffset() const {
    return offsetFor(offset_);
}

void ScrollView::placeContent() {
    const QPointF corner = box().topLeft() + offsetFor(offset_);
    content_->setPosition(corner.x(), corner.y());
}

void ScrollView::setSize(double width, double height) {
    Container::setSize(width, height);
    // The content hangs from the box's top left corner, which can shift with the size.
    placeContent();
}

void ScrollView::setContentOffset(QPointF offset, double timeMs, std::function<void()> done) {
    const double target = along(offset);
    if (scrollTween_ && stage()) stage()->clock().cancel(scrollTween_);
    scrollTween_ = 0;
    // Without a stage there is no clock to animate by, so the content jumps and done runs before
    // this call returns.
    if (timeMs <= 0 || !stage() || isRemoved()) {
        offset_ = target;
        placeContent();
        if (done) done();
        return;
    }
    const double from = offset_;
    scrollTween_ = animate(
        timeMs,
        [this, from, target](double p) {
            offset_ = p >= 1.0 ? target : from + (target - from) * p;
            placeContent();
        },
        [this, done] {
            // Cleared before done runs, because done may start another scroll and its new id must
            // survive.
            scrollTween_ = 0;
            if (done) done();
        });
}

void ScrollView::scrollToStart(double timeMs) {
    setContentOffset(QPointF(0, 0), timeMs);
}

void ScrollView::scrollToEnd(double timeMs) {
    setContentOffset(offsetFor(minOffset()), timeMs);
}

void ScrollView::setScrollLength(double length) {
    // A negative length becomes 0, which makes contentLength() measure the children.
    scrollLength_ = std::max(length, 0.0);
}

double ScrollView::contentLength() const {
    if (scrollLength_ > 0) return scrollLength_;
    const QRectF extent = content_->childrenBounds();
    if (extent.isNull()) return 0;
    // The far edge counts, not the extent's own size: children from 20 to 300 give 300, keeping
    // the gap before the first one.
    return std::max(0.0, orientation_ == Orientation::Vertical ? extent.bottom() : extent.right());
}

double ScrollView::viewLength() const {
    return orientation_ == Orientation::Vertical ? height() : width();
}

double ScrollView::minOffset() const {
    // A view of 400 over content of 1000 gives -600; over content of 300 it gives 0.
    return std::min(0.0, viewLength() - contentLength());
}

int ScrollView::addScrollListener(std::function<void(const ScrollEvent&)> listener) {
    return listeners_.add(std::move(listener));
}

void ScrollView::removeScrollListener(int id) {
    listeners_.remove(id);
}

void ScrollView::takeFocus(const TouchEvent& event) {
    if (!stage() || isRemoved()) return;
    stage()->setFocus(this);
    beginDrag(event);
}

void ScrollView::beginDrag(const TouchEvent& event) {
    if (scrollTween_ && stage()) stage()->clock().cancel(scrollTween_);
    scrollTween_ = 0;
    dragging_ = true;
    limitSent_ = false;
    // Pointer and offset are recorded together, so a drag taken over midway goes on from the
    // current offset without a jump.
    dragStartPointer_ = along(QPointF(event.x, event.y));
    dragStartOffset_ = offset_;
    notify(ScrollEvent::Phase::Began);
}

bool ScrollView::onTouch(const TouchEvent& event) {
    switch (event.phase) {
        case TouchPhase::Began:
            if (locked_) return false;
            stage()->setFocus(this);
            beginDrag(event);
            return true;
        case TouchPhase::Moved: {
            if (!dragging_) return false;
            // Locking during a drag freezes the content but still consumes the moves; the release
            // ends the drag as usual.
            if (locked_) return true;
            // Measured from the start of the drag, not from the last event, so the resistance
            // below applies once to the whole pull instead of compounding.
            double next = dragStartOffset_ + along(QPointF(event.x, event.y)) - dragStartPointer_;
            const double low = minOffset();
            QString direction;
            if (next > 0) {
                next *= kPullResistance;
                direction = orientation_ == Orientation::Vertical ? "down" : "right";
            } else if (next < low) {
                // Only the part past the end is halved: with low at -600, -660 becomes -630.
                next = low + (next - low) * kPullResistance;
                direction = orientation_ == Orientation::Vertical ? "up" : "left";
            }
            offset_ = next;
            placeContent();
            if (!direction.isEmpty() && !limitSent_) {
                limitSent_ = true;
                notify(ScrollEvent::Phase::Moved, true, direction);
            } else {
                notify(ScrollEvent::Phase::Moved);
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!dragging_) return false;
            dragging_ = false;
            if (stage()->focus() == this) stage()->setFocus(nullptr);
            // minOffset() is never above 0, which keeps the clamp's limits in order.
            const double held = std::clamp(offset_, minOffset(), 0.0);
            // Started before listeners hear of the end, so one that scrolls elsewhere from its
            // callback replaces the spring back.
            if (held != offset_) setContentOffset(offsetFor(held), kSpringBackMs);
            notify(ScrollEvent::Phase::Ended);
            return true;
        }
    }
    return false;
}

void ScrollView::notify(ScrollEvent::Phase phase, bool limitReached, QString direction) {
    ScrollEvent event;
    event.phase = phase;
    event.limitReached = limitReached;
    event.direction = std::move(direction);
    listeners_.callAll(event);
}

}  // namespace orvex
