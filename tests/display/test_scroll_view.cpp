/*
 * Checks how a ScrollView turns touches into an offset of its content, and how it shares those
 * touches with the rows inside it and the objects beneath it. The offset is 0 at the start and
 * grows negative towards the end, down to the box length minus the content length. The fixture
 * builds a vertical or horizontal list and records scroll events as short words, and the tests
 * drag, tap or scroll by call and then read the offset.
 */
#include <QStringList>

#include "display/rect.h"
#include "display/scroll_view.h"
#include "stage_fixture.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// A list 300 × 400 centred at (600, 400), so spanning x 450…750 and y 200…600, with ten rows
// of 60 in its content: 600 tall, so it scrolls 200.
class ScrollViewTest : public StageTest {
protected:
    void build(ScrollView::Orientation orientation = ScrollView::Orientation::Vertical) {
        view = stage.root().add<ScrollView>(600, 400, 300, 400, orientation);
        for (int i = 0; i < 10; ++i) {
            const bool vertical = orientation == ScrollView::Orientation::Vertical;
            // Positions are centres in content coordinates, so the first row fills 0 to 60 and the
            // last one ends at 600. Lying sideways, the 300 wide box leaves 300 to scroll.
            Rect* row = vertical ? view->add<Rect>(150, 30 + 60 * i, 280, 60)
                                 : view->add<Rect>(30 + 60 * i, 200, 60, 380);
            rows.push_back(row);
        }
        view->addScrollListener([this](const ScrollEvent& event) {
            // Indexed by the numeric value of the phase, so the order must match the enum's.
            static const char* names[] = {"began", "moved", "ended"};
            QString entry = names[static_cast<int>(event.phase)];
            if (event.limitReached) entry += " limit " + event.direction;
            // Equal neighbours are merged, so the expected lists do not depend on how many moves a
            // drag is split into.
            if (events.isEmpty() || events.last() != entry) events << entry;
        });
    }

    double offset() const {
        return view->orientation() == ScrollView::Orientation::Vertical ? view->contentOffset().y()
                                                                        : view->contentOffset().x();
    }

    ScrollView* view = nullptr;
    std::vector<Rect*> rows;
    QStringList events;
};

TEST_F(ScrollViewTest, DragScrollsTheContent) {
    build();
    EXPECT_EQ(view->contentLength(), 600);
    // A box of 400 less content of 600 gives -200.
    EXPECT_EQ(view->minOffset(), -200);
    EXPECT_EQ(rows[0]->contentBounds().top(), 200);
    touch.drag({600, 500}, {600, 400});
    EXPECT_EQ(offset(), -100);
    EXPECT_EQ(rows[0]->contentBounds().top(), 100);
    EXPECT_EQ(events, QStringList({"began", "moved", "ended"}));
    // Across the axis nothing moves.
    touch.drag({600, 400}, {300, 400});
    EXPECT_EQ(offset(), -100);
}

TEST_F(ScrollViewTest, PulledPastTheEndItResistsAndSpringsBack) {
    build();
    touch.drag({600, 590}, {600, 190});  // 400 up: 200 to the end, then 200 at half
    // The first 200 count in full and the other 200 at half: -200 - 100 = -300.
    EXPECT_EQ(offset(), -300);
    EXPECT_EQ(events, QStringList({"began", "moved", "moved limit up", "moved", "ended"}));
    step(ScrollView::kSpringBackMs / 2);
    // The overshoot is 100, so halfway through the spring 50 of it is left.
    EXPECT_DOUBLE_EQ(offset(), -250);
    step(ScrollView::kSpringBackMs / 2);
    EXPECT_EQ(offset(), -200);
}

struct LimitCase {
    ScrollView::Orientation orientation;
    QPointF from;
    QPointF to;
    const char* direction;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.direction;
}

class ScrollLimits : public ScrollViewTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(ScrollLimits, DirectionOfTheLimitReached) {
    const LimitCase c = GetParam();
    build(c.orientation);
    touch.drag(c.from, c.to);
    // The limit is named after the way the finger moves, not the end it uncovers. Dragging down at
    // the start overshoots at once, while "up" needs more than 200 of travel and "left" more than
    // 300.
    EXPECT_TRUE(events.contains(QString("moved limit ") + c.direction))
        << events.join(", ").toStdString();
    step(ScrollView::kSpringBackMs);
    EXPECT_TRUE(offset() == 0 || offset() == view->minOffset());
}

INSTANTIATE_TEST_SUITE_P(
    Ends, ScrollLimits,
    ::testing::Values(
        LimitCase{ScrollView::Orientation::Vertical, {600, 300}, {600, 350}, "down"},
        LimitCase{ScrollView::Orientation::Vertical, {600, 590}, {600, 210}, "up"},
        LimitCase{ScrollView::Orientation::Horizontal, {500, 400}, {550, 400}, "right"},
        LimitCase{ScrollView::Orientation::Horizontal, {740, 400}, {300, 400}, "left"}),
    [](const auto& info) {
        return test::testName(QString(info.param.orientation == ScrollView::Orientation::Vertical
                                          ? "vertical "
                                          : "horizontal ") +
                              info.param.direction);
    });

TEST_F(ScrollViewTest, TapReachesTheContentWithoutScrolling) {
    build();
    int tapped = -1;
    for (int i = 0; i < 10; ++i) {
        // The row number is captured by value because the loop variable is gone by the time a tap
        // arrives.
        rows[static_cast<std::size_t>(i)]->addTapListener([&tapped, i](const TapEvent&) {
            tapped = i;
            return true;
        });
    }
    // Row 2 spans y 320 to 380 on the stage, and 350 is its middle.
    touch.tapAt(600, 200 + 60 * 2 + 30);
    EXPECT_EQ(tapped, 2);
    EXPECT_EQ(offset(), 0);
    // A row scrolled out of the box is not touched where it would lie.
    tapped = -1;
    // Row 6 would span y 560 to 620, but the box ends at 600, so this point is on the row and
    // outside the view.
    touch.tapAt(600, 610);
    EXPECT_EQ(tapped, -1);
}

TEST_F(ScrollViewTest, ContentHandsTheTouchOverWhenItSeesADrag) {
    build();
    int rowEnded = 0;
    rows[1]->addTouchListener([&](const TouchEvent& event) {
        // With the focus set, later moves go to the row even though the view would scroll on them.
        if (event.phase == TouchPhase::Began) stage.setFocus(rows[1]);
        if (event.phase == TouchPhase::Moved && std::abs(event.y - event.yStart) > 10) {
            view->takeFocus(event);
        }
        if (event.phase == TouchPhase::Ended) ++rowEnded;
        return true;
    });
    touch.drag({600, 300}, {600, 200}, 10);  // moves of 10: handed over at y = 280
    // At y = 290 the distance is exactly 10, which is not enough. The view counts from the
    // handover at 280, so the remaining 80 up to 200 scroll it.
    EXPECT_EQ(offset(), -80);
    // Once the view has taken the focus, the end of the touch goes there and not to the row.
    EXPECT_EQ(rowEnded, 0);
}

TEST_F(ScrollViewTest, LockedViewPassesTheTouchOn) {
    build();
    view->toBack();
    int beneath = 0;
    Rect* under = stage.root().add<Rect>(600, 400, 1200, 800);
    // Sent back after the view was, so the rectangle lies beneath it and can hear a touch that the
    // view lets through.
    under->toBack();
    under->addTouchListener([&](const TouchEvent& event) {
        beneath += event.phase == TouchPhase::Began;
        return true;
    });
    view->setLocked(true);
    touch.drag({600, 500}, {600, 400});
    EXPECT_EQ(offset(), 0);
    EXPECT_EQ(beneath, 1);
}

TEST_F(ScrollViewTest, ScrollToAndOffsetsBeyondTheEnds) {
    build();
    view->scrollToEnd(100);
    step(50);
    EXPECT_DOUBLE_EQ(offset(), -100);
    step(50);
    EXPECT_EQ(offset(), -200);
    // Offsets set directly are not held to the range from minOffset to 0.
    view->setContentOffset(QPointF(0, 40));  // a screen may pull it past the top itself
    EXPECT_EQ(offset(), 40);
    view->scrollToStart();
    EXPECT_EQ(offset(), 0);
    view->setScrollLength(1000);
    // The length set by hand replaces the 600 measured from the rows: 400 - 1000 = -600.
    EXPECT_EQ(view->minOffset(), -600);
}

}  // namespace
}  // namespace orvex
