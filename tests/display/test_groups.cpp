/*
 * Checks the display tree: the order of children, moves between groups, removal of a whole branch,
 * and the bounds that anchor, rotation and text give an object. Objects are made with add() on a
 * parent and placed relative to it, while contentBounds() answers in stage coordinates. Removal
 * detaches a branch at once, and settle() then lets the pending clean-up run.
 */
#include "display/group.h"
#include "display/rect.h"
#include "display/text.h"
#include "stage_fixture.h"
#include "support/test_name.h"

namespace orvex {
namespace {

class GroupTest : public StageTest {};

TEST_F(GroupTest, InsertKeepsOrderAndMovesBetweenGroups) {
    Group* a = stage.root().add<Group>();
    Group* b = stage.root().add<Group>();
    b->setPosition(100, 50);
    Rect* first = a->add<Rect>(10, 10, 4, 4);
    Rect* second = a->add<Rect>(20, 20, 4, 4);
    Rect* third = a->add<Rect>(30, 30, 4, 4);
    // Inserting a present child moves it instead of adding it twice: the order becomes third,
    // first, second.
    a->insert(third, 0);
    EXPECT_EQ(a->child(0), third);
    EXPECT_EQ(a->child(2), second);
    second->toBack();
    EXPECT_EQ(a->indexOf(second), 0);

    b->insert(first);
    EXPECT_EQ(a->numChildren(), 2);
    EXPECT_EQ(first->parent(), b);
    EXPECT_EQ(first->position(), QPointF(10, 10));                 // local values stay
    EXPECT_EQ(first->contentBounds().center(), QPointF(110, 60));  // now inside b

    a->insert(a);  // a group never goes into itself
    // The root already holds b, so this insert would close a loop; the tree stays as it was.
    b->insert(&stage.root());
    EXPECT_EQ(a->parent(), &stage.root());
    EXPECT_EQ(stage.root().numChildren(), 2);
}

TEST_F(GroupTest, RemovingAGroupTakesEverythingInIt) {
    Group* screen = stage.root().add<Group>();
    Group* row = screen->add<Group>();
    Rect* box = row->add<Rect>(0, 0, 10, 10);
    int touches = 0;
    box->addTouchListener([&](const TouchEvent&) {
        ++touches;
        return true;
    });
    screen->removeSelf();
    // The removed box is still read here, so settle() has to come last.
    EXPECT_TRUE(box->isRemoved());
    EXPECT_EQ(stage.root().numChildren(), 0);
    touch.tapAt(0, 0);
    EXPECT_EQ(touches, 0);
    settle();
}

struct BoundsCase {
    const char* label;
    double anchorX;
    double anchorY;
    double rotation;
    QRectF bounds;
};

// GoogleTest finds this by argument lookup and prints the label in place of the raw bytes.
void PrintTo(const BoundsCase& c, std::ostream* os) {
    *os << c.label;
}

class AnchorTable : public GroupTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(AnchorTable, AnchorPlacesTheBoxAndRotationTurnsAboutIt) {
    const BoundsCase c = GetParam();
    Rect* rect = stage.root().add<Rect>(200, 100, 40, 20);
    rect->setAnchor(c.anchorX, c.anchorY);
    rect->setRotation(c.rotation);
    const QRectF bounds = rect->contentBounds();
    // Compared with a tolerance because turning by 90 degrees goes through floating-point
    // arithmetic.
    EXPECT_NEAR(bounds.left(), c.bounds.left(), 1e-9);
    EXPECT_NEAR(bounds.top(), c.bounds.top(), 1e-9);
    EXPECT_NEAR(bounds.width(), c.bounds.width(), 1e-9);
    EXPECT_NEAR(bounds.height(), c.bounds.height(), 1e-9);
}

// For "top left turned" the box reaches 40 right and 20 down from its anchor. A clockwise quarter
// turn makes that 20 left and 40 down, so from (200, 100) it covers x 180 to 200 and y 100 to 140.
INSTANTIATE_TEST_SUITE_P(
    Boxes, AnchorTable,
    ::testing::Values(BoundsCase{"centre", 0.5, 0.5, 0, QRectF(180, 90, 40, 20)},
                      BoundsCase{"top left", 0, 0, 0, QRectF(200, 100, 40, 20)},
                      BoundsCase{"bottom right", 1, 1, 0, QRectF(160, 80, 40, 20)},
                      BoundsCase{"centre turned", 0.5, 0.5, 90, QRectF(190, 80, 20, 40)},
                      BoundsCase{"top left turned", 0, 0, 90, QRectF(180, 100, 20, 40)}),
    [](const auto& info) { return test::testName(info.param.label); });

TEST_F(GroupTest, TextBoxFollowsItsTextOrWraps) {
    Text* text = stage.root().add<Text>("Orvex Q7", 600, 400, TextStyle{.size = 20});
    const double oneLine = text->height();
    const double width = text->width();
    EXPECT_GT(width, 40);
    EXPECT_GT(oneLine, 15);
    text->setText("Orvex Q7 Orvex Q7");
    EXPECT_GT(text->width(), 1.8 * width);
    // Room for one copy of the text but not for two, so it wraps onto a second line.
    text->setWidth(width * 1.2);
    EXPECT_EQ(text->width(), width * 1.2);
    EXPECT_NEAR(text->height(), 2 * oneLine, 1);
    text->setText("Internal relay disengaged.\nToggle ENABLE button.");
    // Width 0 ends the wrapping, which leaves the newline as the one break and gives two lines.
    text->setWidth(0);
    EXPECT_NEAR(text->height(), 2 * oneLine, 1);
}

}  // namespace
}  // namespace orvex
