/*
 * Renders a Stage to an image and compares single pixels or counts of matching pixels with what
 * the scene should show. LetterboxTest uses a window of another shape than the canvas, so its
 * positions go through a scale and an offset, for drawing and for touches alike. The demo screen
 * is shown 1:1, so there canvas coordinates are also pixel coordinates in the grabbed image.
 */
#include <QDir>
#include <QImage>

#include "display/container.h"
#include "display/group.h"
#include "display/image.h"
#include "display/image_library.h"
#include "display/polyline.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "stage_fixture.h"

namespace orvex {
namespace {

QImage grab(Stage& stage) {
    return stage.view()->grab().toImage();
}

class LetterboxTest : public StageTest {
protected:
    LetterboxTest() : StageTest(QSize(600, 600)) {}
};

TEST_F(LetterboxTest, CanvasKeepsItsAspectBetweenBars) {
    stage.setLetterboxColor(Color(0, 0, 0));
    stage.setBackgroundColor(Color(1, 1, 1));
    // The scale is the smaller of 600 / 1200 and 600 / 800. The canvas then takes 600 by 400
    // pixels, which leaves bars of (600 - 400) / 2 = 100 above and below.
    EXPECT_DOUBLE_EQ(stage.viewScale(), 0.5);
    EXPECT_EQ(stage.toViewport(QPointF(0, 0)), QPointF(0, 100));
    EXPECT_EQ(stage.toViewport(QPointF(1200, 800)), QPointF(600, 500));
    // Something drawn past the canvas edge stays under the bar.
    stage.root().add<Rect>(600, 0, 400, 100)->setFill(Color(1, 0, 0));
    const QImage shot = grab(stage);
    EXPECT_EQ(shot.pixelColor(300, 50), QColor(Qt::black));
    // Viewport y 110 is canvas y (110 - 100) / 0.5 = 20, inside the red rectangle, which is
    // centred on y 0 and reaches down to 50.
    EXPECT_EQ(shot.pixelColor(300, 110), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(300, 300), QColor(Qt::white));

    // Touches map back through the scale.
    Rect* target = stage.root().add<Rect>(900, 600, 100, 100);
    int began = 0;
    target->addTouchListener([&](const TouchEvent& event) {
        // Listeners get canvas coordinates, although this point lies at (450, 400) in the window.
        EXPECT_EQ(QPointF(event.x, event.y), QPointF(900, 600));
        began += event.phase == TouchPhase::Began;
        return true;
    });
    touch.tapAt(900, 600);
    EXPECT_EQ(began, 1);
}

// A screen of the kind the app draws, saved for a look and checked in a few places.
TEST_F(StageTest, DemoScreenDrawsWhatItSays) {
    // Set before any image is added, since the names below are relative to this folder.
    ImageLibrary::setSearchPath(ORVEXQ7_IMAGES_DIR);
    Group& root = stage.root();
    const Color panel(0.9, 0.9, 0.92);
    root.add<Image>("images/orvexlogo.png", 438, 400, 788, 324)->setOpacity(0.1);
    auto* bar = root.add<Rect>(600, 40, 1200, 80);
    bar->setFill(panel);
    auto* line = root.add<Polyline>(QPointF(0, 80), QPointF(1200, 80));
    line->setStroke(Color(0, 0, 0, 0.8));
    line->setStrokeWidth(3);
    const char* icons[] = {"upload", "download",     "refresh57", "warning9",
                           "bnc",    "loop-arrow-1", "repeat",    "delete-button",
                           "home4",  "train4",       "ecg2"};
    for (int i = 0; i < 11; ++i) {
        auto* icon =
            root.add<Image>(QString("images/%1.png").arg(icons[i]), 60 + i * 100.0, 40, 54, 54);
        // Only icon 9 is yellow. It is centred on x = 60 + 9 * 100 = 960 and 54 wide, so it starts
        // at 933, where the `train` area below begins.
        icon->setTint(i == 9 ? Color(1, 0.85, 0) : Color(0, 0, 0));
    }
    root.add<Text>(
        "Orvex Q7", 600, 130,
        TextStyle{
            .size = 21, .color = Color(0, 0, 0, 0.75), .width = 252, .align = TextAlign::Center});
    for (int i = 0; i < 10; ++i) {
        auto* tile = root.add<RoundedRect>(120 + i * 86.0, 260, 78, 78, 7.8);
        tile->setFill(Color(1, 1, 1));
        tile->setStroke(Color(0, 0, 0));
        tile->setStrokeWidth(2);
        root.add<Text>(QString::number(i + 1), 90 + i * 86.0, 232, TextStyle{.size = 14});
        // The points are relative to the position set next, so one shape serves all ten tiles.
        auto* wave = root.add<Polyline>(std::vector<QPointF>{
            {-30, 10}, {-10, 10}, {-10, -10}, {5, -10}, {5, 25}, {15, 25}, {15, 10}, {30, 10}});
        wave->setPosition(120 + i * 86.0, 275);
        wave->setStroke(Paint::image("images/Picture5.png"));
        wave->setStrokeWidth(5);
    }
    auto* clip = root.add<Container>(300, 600, 300, 200);
    // The child is centred in the container and wider than it: it would span x 50 to 550, but the
    // container shows only 150 to 450. The pixels at 300 and 460 below lie on either side of that
    // edge.
    clip->add<Rect>(0, 0, 500, 80)->setFill(Color(0.2, 0.4, 0.9));
    root.add<Image>("images/not-there.png", 900, 600, 50, 50);  // draws nothing

    const QImage shot = grab(stage);
    // For a person to look at, only when asked: tests write nowhere else.
    if (const QString folder = qEnvironmentVariable("ORVEXQ7_SCREENSHOT_DIR"); !folder.isEmpty())
        shot.save(QDir(folder).filePath("display_demo.png"), "PNG");
    EXPECT_EQ(shot.pixelColor(600, 10).rgb(), panel.toQColor().rgb());
    auto count = [&shot](QRect area, auto pred) {
        int n = 0;
        // QRect's bottom() and right() are the last row and column inside it, hence the <=.
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) n += pred(shot.pixelColor(x, y));
        }
        return n;
    };
    auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 150 && c.blue() < 60; };
    auto black = [](QColor c) { return c.value() < 40; };
    const QRect train(933, 13, 54, 54);
    const QRect home(833, 13, 54, 54);
    EXPECT_GT(count(train, yellow), 100);  // tinted silhouettes
    // No black may remain: the tint replaces the picture's own colours and does not mix with them.
    EXPECT_EQ(count(train, black), 0);
    EXPECT_GT(count(home, black), 300);
    // On the first wave's opening stretch, which runs from x 90 to 110 at y 275 + 10 = 285.
    EXPECT_EQ(shot.pixelColor(120 - 30 + 5, 285), QColor(0x26, 0x26, 0x26));  // image stroke
    EXPECT_EQ(shot.pixelColor(300, 600), QColor(51, 102, 230));
    EXPECT_EQ(shot.pixelColor(460, 600), QColor(Qt::white));  // clipped off
    EXPECT_GT(count(QRect(540, 120, 120, 20), [](QColor c) { return c.value() < 128; }), 40);
}

}  // namespace
}  // namespace orvex
