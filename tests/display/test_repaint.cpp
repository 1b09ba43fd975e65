/*
 * Checks that the stage repaints when something visible changes and stays idle otherwise. The
 * fixture builds one object of several kinds and sets their properties again on every frame,
 * mostly to the values they already have. The tests then compare the stage's paint count before
 * and after running frames, so a setter that asks for a repaint without a real change makes them
 * fail.
 */
#include "display/group.h"
#include "display/image.h"
#include "display/image_library.h"
#include "display/polyline.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "stage_fixture.h"

namespace orvex {
namespace {

class RepaintTest : public StageTest {
protected:
    void SetUp() override {
        ImageLibrary::setSearchPath(ORVEXQ7_IMAGES_DIR);
        label = stage.root().add<Text>("Orvex Q7", 600, 100, TextStyle{.size = 21});
        box = stage.root().add<RoundedRect>(600, 400, 200, 100, 10);
        icon = stage.root().add<Image>("images/upload.png", 100, 100, 54, 54);
        line = stage.root().add<Polyline>(std::vector<QPointF>{{0, 0}, {100, 50}, {200, 0}});
        // What a screen's per-frame update does: set everything, changed or not.
        stage.root().onEveryFrame([this] {
            // Text and fill come from fixture fields, so a test changes the picture by assigning a
            // field and running a frame.
            label->setText(text);
            label->setColor(Color(0, 0, 0, 0.75));
            box->setFill(fill);
            box->setPosition(600, 400);
            box->setOpacity(1);
            icon->setTint(Color(0, 0, 0));
            icon->setRotation(0);
            line->setPoints({{0, 0}, {100, 50}, {200, 0}});
            line->setStrokeWidth(3);
        });
        frames(1);
        // The first paint has to be over before a test reads its baseline, or it would be counted
        // as a repaint.
        ASSERT_TRUE(waitUntil([this] { return stage.paintCount() > 0; }));
        settle();
    }

    Text* label = nullptr;
    RoundedRect* box = nullptr;
    Image* icon = nullptr;
    Polyline* line = nullptr;
    QString text = "Orvex Q7";
    Color fill = Color(1, 1, 1);
};

TEST_F(RepaintTest, IdleStageRepaintsNothing) {
    const int before = stage.paintCount();
    frames(30);
    settle();
    EXPECT_EQ(stage.paintCount(), before);
}

TEST_F(RepaintTest, ARealChangeRepaints) {
    const int before = stage.paintCount();
    fill = Color(1, 1, 0);
    frames(30);
    EXPECT_TRUE(waitUntil([&] { return stage.paintCount() > before; }));
    settle();
    // The new fill is still being set on each frame, but it now equals the current one, so the
    // count must stay put.
    const int after = stage.paintCount();
    frames(30);
    settle();
    EXPECT_EQ(stage.paintCount(), after);

    text = "BAD PIN";
    frames(1);
    EXPECT_TRUE(waitUntil([&] { return stage.paintCount() > after; }));
}

}  // namespace
}  // namespace orvex
