/*
 * Checks how a press, move and release on the stage reach display objects. A touch is offered to
 * the topmost object under the point and goes on to those beneath until a listener returns true.
 * An object that takes the focus gets the rest of the touch wherever the pointer goes, until the
 * focus is given up, the touch ends or the object is removed. Most tests build rectangles whose
 * listeners write to a shared log, then compare the log with the expected order.
 */
#include <QGraphicsView>
#include <QStringList>
#include <cmath>

#include "display/container.h"
#include "display/group.h"
#include "display/rect.h"
#include "stage_fixture.h"
#include "support/test_name.h"

namespace orvex {
namespace {

class TouchTest : public StageTest {
protected:
    // Gives the phases short names so that whole event sequences can be compared as string lists.
    QString phaseName(TouchPhase phase) {
        switch (phase) {
            case TouchPhase::Began:
                return "began";
            case TouchPhase::Moved:
                return "moved";
            case TouchPhase::Ended:
                return "ended";
            case TouchPhase::Cancelled:
                return "cancelled";
        }
        // Reached for a value outside the enumerators; the switch has no default.
        return {};
    }

    // A rectangle that logs "<name> <phase>" and consumes as told.
    Rect* logged(Group& parent, const QString& name, double x, double y, double w, double h,
                 bool consumes) {
        auto* rect = parent.add<Rect>(x, y, w, h);
        rect->setName(name);
        // The name is captured by value, since the parameter is a reference that may be gone when
        // the listener runs. The log is reached through the fixture, so one list keeps the order
        // across several objects.
        rect->addTouchListener([this, name, consumes](const TouchEvent& event) {
            log << name + " " + phaseName(event.phase);
            return consumes;
        });
        return rect;
    }

    QStringList log;
};

TEST_F(TouchTest, UnconsumedTouchGoesToTheObjectBeneath) {
    logged(stage.root(), "bottom", 600, 400, 200, 200, true);
    Group* layer = stage.root().add<Group>();
    logged(*layer, "top", 600, 400, 100, 100, false);

    touch.tapAt(600, 400);
    // The top rectangle declines both phases, and both are passed on. Declining the start of a
    // touch does not shut an object out of its end.
    EXPECT_EQ(log, QStringList({"top began", "bottom began", "top ended", "bottom ended"}));

    log.clear();
    // The top rectangle covers x 550 to 650 and the bottom one 500 to 700, so 680 hits the bottom
    // one alone.
    touch.tapAt(680, 400);  // beside the top rectangle
    EXPECT_EQ(log, QStringList({"bottom began", "bottom ended"}));
}

TEST_F(TouchTest, ConsumedTouchStopsAtTheTopmostObject) {
    logged(stage.root(), "bottom", 600, 400, 200, 200, true);
    Rect* top = logged(stage.root(), "top", 600, 400, 100, 100, true);
    touch.tapAt(600, 400);
    EXPECT_EQ(log, QStringList({"top began", "top ended"}));

    // Children order decides which is on top.
    log.clear();
    // Moves the rectangle to the start of the child list, beneath its sibling; the same tap now
    // meets the other one first.
    top->toBack();
    touch.tapAt(600, 400);
    EXPECT_EQ(log, QStringList({"bottom began", "bottom ended"}));
}

// One row of the table: the state the veil is put in, and whether the veil or the row beneath it
// should get the press.
struct HitCase {
    const char* label;
    double opacity;
    bool visible;
    bool hitWhenTransparent;
    bool touchEnabled;
    bool veilTakesTouch;
};

class VeilTable : public TouchTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(VeilTable, WhoTakesTheTouch) {
    const HitCase c = GetParam();
    logged(stage.root(), "row", 600, 400, 200, 50, true);
    // Added after the row at the same place and size, so the veil is asked first whenever it can
    // be hit.
    Rect* veil = logged(stage.root(), "veil", 600, 400, 200, 50, true);
    veil->setOpacity(c.opacity);
    veil->setVisible(c.visible);
    veil->setHitWhenTransparent(c.hitWhenTransparent);
    veil->setTouchEnabled(c.touchEnabled);
    touch.pressAt(600, 400);
    // Checked between press and release, so the log holds a single entry that names the taker.
    EXPECT_EQ(log, QStringList(c.veilTakesTouch ? "veil began" : "row began")) << c.label;
    touch.releaseAt(600, 400);
}

// An opacity of 0 lets the touch through unless hitWhenTransparent is set. The hidden veil has
// that flag and full opacity and still gets nothing, so the flag does not override visibility. The
// last row shows the same for touchEnabled.
INSTANTIATE_TEST_SUITE_P(
    Veils, VeilTable,
    ::testing::Values(HitCase{"greying veil", 0.7, true, false, true, true},
                      HitCase{"clear veil", 0.0, true, false, true, false},
                      HitCase{"clear veil that takes touches", 0.0, true, true, true, true},
                      HitCase{"hidden veil", 1.0, false, true, true, false},
                      HitCase{"veil with touch off", 1.0, true, false, false, false}),
    [](const auto& info) { return test::testName(info.param.label); });

TEST_F(TouchTest, FocusedObjectReceivesTheRestOfTheTouch) {
    Rect* button = stage.root().add<Rect>(300, 300, 100, 100);
    logged(stage.root(), "elsewhere", 900, 300, 200, 200, true);
    QStringList seen;
    button->addTouchListener([&](const TouchEvent& event) {
        seen << phaseName(event.phase) + QString(" %1,%2").arg(event.x).arg(event.y);
        // From here on the touch skips the hit test. The move to (900, 300) lands on "elsewhere",
        // yet the button receives it.
        if (event.phase == TouchPhase::Began) stage.setFocus(button);
        return true;
    });

    touch.pressAt(300, 300);
    touch.moveTo(900, 300);
    touch.releaseAt(900, 310);
    EXPECT_EQ(seen, QStringList({"began 300,300", "moved 900,300", "ended 900,310"}));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(stage.focus(), nullptr);  // focus ends with the touch

    // The focus went with the last touch, so a new one is hit-tested afresh and finds "elsewhere".
    touch.tapAt(900, 300);
    EXPECT_EQ(log, QStringList({"elsewhere began", "elsewhere ended"}));
}

TEST_F(TouchTest, FocusHandedToACopyMidTouch) {
    // A library tile that, like the train screen's, makes a copy and hands it the touch.
    Group* library = stage.root().add<Group>();
    Group* dragLayer = stage.root().add<Group>();
    Rect* tile = library->add<Rect>(200, 200, 80, 80);
    Rect* copy = nullptr;
    QStringList tileSeen;
    QStringList copySeen;
    tile->addTouchListener([&](const TouchEvent& event) {
        tileSeen << phaseName(event.phase);
        // The copy is made on the first phase alone; without this check a later phase reaching the
        // tile would add another copy.
        if (event.phase != TouchPhase::Began) return true;
        copy = dragLayer->add<Rect>(tile->x(), tile->y(), 80, 80);
        copy->addTouchListener([&](const TouchEvent& moved) {
            copySeen << phaseName(moved.phase);
            if (moved.phase == TouchPhase::Moved) copy->setPosition(moved.x, moved.y);
            // The copy takes itself away inside its own listener, which still has to return
            // normally afterwards.
            if (moved.phase == TouchPhase::Ended) copy->removeSelf();
            return true;
        });
        // Hands over a touch that began on the tile. The copy therefore sees no "began", just the
        // moves and the release.
        stage.setFocus(copy);
        return true;
    });

    // Three steps give three moves, and the release follows at the end point.
    touch.drag({200, 200}, {500, 350}, 3);
    EXPECT_EQ(tileSeen, QStringList({"began"}));
    EXPECT_EQ(copySeen, QStringList({"moved", "moved", "moved", "ended"}));
    EXPECT_EQ(tile->position(), QPointF(200, 200));  // the library tile never moves
    EXPECT_EQ(dragLayer->numChildren(), 0);          // the copy removed itself on release
}

// A drawn button as the screens make them: takes the focus when a touch begins, gives the
// press up when the touch slides more than half its width or height from its centre, acts on
// release.
struct TestButton {
    TestButton(Stage& stage, Group& parent, double x, double y, double w, double h) {
        face = parent.add<Rect>(x, y, w, h);
        // The listener captures this, so a TestButton must stay where it was built for as long as
        // its face can receive touches.
        face->addTouchListener([this, &stage](const TouchEvent& event) {
            // Read before the switch changes the focus, so it tells whether the press was still
            // held when this event came in.
            const bool holding = stage.focus() == face;
            switch (event.phase) {
                case TouchPhase::Began:
                    stage.setFocus(face);
                    face->setOpacity(0.5);
                    return true;
                case TouchPhase::Moved:
                    // The limits are strict: a face 100 wide allows 50 to either side, so 49 keeps
                    // the press and 51 drops it.
                    if (holding && (std::abs(event.x - face->x()) > face->width() / 2 ||
                                    std::abs(event.y - face->y()) > face->height() / 2)) {
                        face->setOpacity(1);
                        // Giving up the focus is the whole record of an abandoned press. No other
                        // flag exists, and later phases see it through holding.
                        stage.setFocus(nullptr);
                    }
                    return true;
                case TouchPhase::Ended:
                case TouchPhase::Cancelled:
                    // After a slide off, the release is declined and adds no action.
                    if (!holding) return false;
                    face->setOpacity(1);
                    stage.setFocus(nullptr);
                    ++actions;
                    return true;
            }
            return false;
        });
    }
    Rect* face = nullptr;
    int actions = 0;
};

struct SlideCase {
    double dx;
    double dy;
    bool acts;
};

class ButtonSlide : public TouchTest, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(ButtonSlide, PressThatSlidesOffDoesNothing) {
    const SlideCase c = GetParam();
    TestButton button(stage, stage.root(), 400, 400, 100, 40);
    touch.pressAt(400, 400);
    touch.moveTo(400 + c.dx, 400 + c.dy);
    // With the focus gone, this move reaches the face by the hit test again, and the Moved branch
    // does not take the focus back.
    touch.moveTo(400, 400);  // coming back does not revive an abandoned press
    touch.releaseAt(400, 400);
    EXPECT_EQ(button.actions, c.acts ? 1 : 0) << c.dx << "," << c.dy;
    // Holds for both outcomes, because sliding off and releasing each restore the opacity.
    EXPECT_EQ(button.face->opacity(), 1.0);
}

// The face is 100 by 40, so the limits are 50 across and 20 up or down. Each is tried just inside
// and just outside, and the last case moves on both axes while staying within both.
INSTANTIATE_TEST_SUITE_P(
    Slides, ButtonSlide,
    ::testing::Values(SlideCase{0, 0, true}, SlideCase{49, 0, true}, SlideCase{51, 0, false},
                      SlideCase{-51, 0, false}, SlideCase{0, 19, true}, SlideCase{0, 21, false},
                      SlideCase{45, -15, true}),
    [](const auto& info) {
        // Test names must be unique and cannot hold a minus sign. Spelling it out keeps 51 and -51
        // apart.
        return test::testName(
            QString("by %1 and %2").arg(info.param.dx).arg(info.param.dy).replace("-", "minus "));
    });

TEST_F(TouchTest, TapNeedsTheTouchToStayNearItsStart) {
    Rect* rect = stage.root().add<Rect>(600, 400, 400, 400);
    int taps = 0;
    rect->addTapListener([&](const TapEvent& event) {
        EXPECT_EQ(event.target, rect);
        ++taps;
        return true;
    });
    touch.tapAt(600, 400);
    // Ends 5 units off on each axis, about 7 in a straight line, and still counts as a tap.
    touch.drag({600, 400}, {605, 405}, 2);
    EXPECT_EQ(taps, 2);
    // Moves of 50 across and 40 down stay on the 400-wide rectangle, so it is the distance and not
    // leaving the object that rules out the tap.
    touch.drag({600, 400}, {650, 400}, 2);
    touch.drag({600, 400}, {600, 440}, 2);
    EXPECT_EQ(taps, 2);
}

TEST_F(TouchTest, TapGoesBeneathUntilConsumed) {
    Rect* bottom = stage.root().add<Rect>(600, 400, 400, 400);
    Rect* top = stage.root().add<Rect>(600, 400, 100, 100);
    QStringList seen;
    bottom->addTapListener([&](const TapEvent&) {
        seen << "bottom";
        return true;
    });
    top->addTapListener([&](const TapEvent&) {
        seen << "top";
        // Leaves the tap unconsumed, so the bottom rectangle hears of it after the top one.
        return false;
    });
    touch.tapAt(600, 400);
    EXPECT_EQ(seen, QStringList({"top", "bottom"}));
}

TEST_F(TouchTest, ContainerChildrenOutsideItsBoxAreNotTouched) {
    auto* box = stage.root().add<Container>(600, 400, 200, 200);
    // Children sit relative to the container's centre; this one pokes out to the right.
    Rect* child = logged(*box, "child", 150, 0, 200, 50, true);
    // The centre is at 600 + 150 = 750 and the width 200, so the child spans x 650 to 850. The
    // container ends at 700.
    ASSERT_EQ(child->contentBounds(), QRectF(650, 375, 200, 50));
    touch.tapAt(680, 400);
    EXPECT_EQ(log, QStringList({"child began", "child ended"}));
    log.clear();
    touch.tapAt(780, 400);  // on the child, but outside the box
    EXPECT_TRUE(log.isEmpty());
}

// The first move goes to the focused rectangle, which removes itself. The rest of the touch falls
// back to the hit test, so "below" gets a move and an end for a touch whose start it did not see.
TEST_F(TouchTest, ObjectRemovedDuringTheTouchGetsNoMore) {
    Rect* below = logged(stage.root(), "below", 600, 400, 300, 300, true);
    Rect* gone = stage.root().add<Rect>(600, 400, 100, 100);
    gone->addTouchListener([&](const TouchEvent& event) {
        if (event.phase == TouchPhase::Began) {
            stage.setFocus(gone);
        } else {
            log << "gone " + phaseName(event.phase);
            gone->removeSelf();
        }
        return true;
    });
    touch.pressAt(600, 400);
    touch.moveTo(610, 400);
    touch.moveTo(620, 400);
    touch.releaseAt(620, 400);
    EXPECT_EQ(log, QStringList({"gone moved", "below moved", "below ended"}));
    EXPECT_EQ(stage.root().numChildren(), 1);
    EXPECT_EQ(stage.root().child(0), below);
}

TEST_F(TouchTest, CancelEndsTheTouch) {
    logged(stage.root(), "rect", 600, 400, 100, 100, true);
    touch.pressAt(600, 400);
    // The listener hears of the cancel in place of an end. The release that follows belongs to no
    // touch and logs nothing.
    stage.cancelTouch();
    touch.releaseAt(600, 400);
    EXPECT_EQ(log, QStringList({"rect began", "rect cancelled"}));
}

TEST_F(TouchTest, MouseHandlerSeesPointerAndButtons) {
    std::vector<MouseEvent> seen;
    stage.addMouseHandler([&](const MouseEvent& event) {
        seen.push_back(event);
        // Returning false lets the event go on, as the rectangle's "began" shows at the end.
        return false;
    });
    logged(stage.root(), "rect", 600, 400, 100, 100, true);

    touch.hoverTo(250, 125);
    touch.pressAt(600, 400, Qt::RightButton);
    touch.releaseAt(600, 400, Qt::RightButton);
    touch.pressAt(610, 410);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].name, "mouse");
    EXPECT_EQ(QPointF(seen[0].x, seen[0].y), QPointF(250, 125));
    EXPECT_FALSE(seen[0].primaryButtonDown || seen[0].secondaryButtonDown);
    // The flags give the state after the event: set once the right button is down, clear again in
    // the event for its release.
    EXPECT_TRUE(seen[1].secondaryButtonDown);
    EXPECT_FALSE(seen[2].secondaryButtonDown);
    EXPECT_TRUE(seen[3].primaryButtonDown);
    // Only the primary button makes touches.
    EXPECT_EQ(log, QStringList({"rect began"}));
    touch.releaseAt(610, 410);
}

}  // namespace
}  // namespace orvex
