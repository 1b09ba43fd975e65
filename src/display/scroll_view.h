#pragma once

#include <QPointF>
#include <QString>
#include <functional>

#include "display/container.h"
#include "display/handler_list.h"
#include "display/touch_event.h"

namespace orvex {

struct ScrollEvent {
    enum class Phase { Began, Moved, Ended };
    Phase phase = Phase::Began;
    // Set once per drag when the content is pulled past an end; direction is the way the
    // content moves: "up" past the bottom, "down" past the top, "left" past the right end,
    // "right" past the left end.
    bool limitReached = false;
    QString direction = {};
};

// A box that scrolls its content along one axis, by dragging or by scrolling to an offset;
// add() and insert() put children into content(). Content
// coordinates start at the box's top left corner. The content offset is (0, 0) at rest and
// turns negative as the content scrolls up (or left). A drag may pull the content past either
// end with resistance; on release it springs back. Touches go to the content first: a tap
// reaches it, and a content object that sees a drag may hand the touch over (takeFocus).
class ScrollView : public Container {
public:
    enum class Orientation { Vertical, Horizontal };
    static constexpr double kSpringBackMs = 200;

    ScrollView(double x, double y, double width, double height,
               Orientation orientation = Orientation::Vertical);

    Group& content() const { return *content_; }
    Orientation orientation() const { return orientation_; }

    QPointF contentOffset() const;
    // Moves the content to this offset, at once or over timeMs; it is not held within the ends.
    void setContentOffset(QPointF offset, double timeMs = 0, std::function<void()> done = {});
    void scrollToStart(double timeMs = 0);  // top, or left
    void scrollToEnd(double timeMs = 0);    // bottom, or right

    // Length of the content along the axis: set, or (when 0) from the content's extent.
    void setScrollLength(double length);
    double contentLength() const;
    double viewLength() const;
    // The lowest offset along the axis: 0 when the content fits.
    double minOffset() const;

    void setLocked(bool locked) { locked_ = locked; }
    bool isLocked() const { return locked_; }

    int addScrollListener(std::function<void(const ScrollEvent&)> listener);
    void removeScrollListener(int id);
    // Takes over the current touch from a content object, from the event's position on.
    void takeFocus(const TouchEvent& event);

    void setSize(double width, double height) override;

protected:
    Group& insertionTarget() override { return *content_; }

private:
    double along(QPointF p) const { return orientation_ == Orientation::Vertical ? p.y() : p.x(); }
    QPointF offsetFor(double value) const;
    void placeContent();
    bool onTouch(const TouchEvent& event);
    void beginDrag(const TouchEvent& event);
    void notify(ScrollEvent::Phase phase, bool limitReached = false, QString direction = {});

    Orientation orientation_;
    Group* content_ = nullptr;
    double offset_ = 0;
    double scrollLength_ = 0;
    bool locked_ = false;
    bool dragging_ = false;
    bool limitSent_ = false;
    double dragStartPointer_ = 0;
    double dragStartOffset_ = 0;
    FrameClock::Id scrollTween_ = 0;
    HandlerList<void(const ScrollEvent&)> listeners_;
};

}  // namespace orvex
