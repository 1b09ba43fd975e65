#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "display/group.h"
#include "display/image.h"
#include "display/image_library.h"
#include "display/object_item.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/scene_manager.h"
#include "display/text.h"
#include "stage_fixture.h"

namespace orvex {
namespace {

// Stands for an object that costs to draw: counts how often it is really drawn.
class Counted final : public DisplayObject {
public:
    Counted(double x, double y) { setPosition(x, y); }
    int paints = 0;
    void changeLook() { repaint(); }

protected:
    QRectF localBounds() const override { return {-20, -10, 40, 20}; }
    void paint(QPainter& painter) override {
        ++paints;
        painter.fillRect(localBounds(), Qt::red);
    }
    bool cachesPaint() const override { return true; }
};

class PaintCacheTest : public StageTest {
protected:
    ~PaintCacheTest() override { ObjectItem::setCacheBudget(ObjectItem::kDefaultCacheBudget); }

    // The whole view painted again, as an exposure would.
    void paintAll() {
        stage.view()->viewport()->update();
        settle();
    }
};

TEST_F(PaintCacheTest, WhatStandsStillIsDrawnTwiceThenCopiedUntilItsLookChanges) {
    auto* object = stage.root().add<Counted>(300, 200);
    for (int i = 0; i < 5; ++i) paintAll();
    // Painted once, then drawn into its picture.
    EXPECT_EQ(object->paints, 2);

    // Whole pixels and opacity move the picture; half a pixel draws it anew.
    object->setPosition(310, 201);
    object->setOpacity(0.5);
    paintAll();
    EXPECT_EQ(object->paints, 2);
    object->setPosition(310.5, 201);
    paintAll();
    EXPECT_EQ(object->paints, 3);

    object->changeLook();
    paintAll();
    EXPECT_EQ(object->paints, 4);
    paintAll();
    paintAll();
    EXPECT_EQ(object->paints, 5);
}

TEST_F(PaintCacheTest, APictureShowsWhatPaintingShows) {
    ImageLibrary::setSearchPath(ORVEXQ7_IMAGES_DIR);
    Group& root = stage.root();
    // Places between pixels, where a picture copied a pixel off would show.
    root.add<Text>("Orvex Q7 1.000 ms", 200.3, 100.6, TextStyle{.size = 21});
    auto* box = root.add<RoundedRect>(600.25, 300.7, 200, 100, 10);
    box->setStroke(Color(0, 0, 0));
    box->setStrokeWidth(3);
    auto* wave = root.add<Polyline>(std::vector<QPointF>{{100.4, 500}, {300, 450.5}, {500, 520}});
    wave->setStroke(Paint::image("images/Picture5.png"));
    wave->setStrokeWidth(5);
    root.add<Image>("images/orvexlogo.png", 800.5, 600.5, 300, 123)->setOpacity(0.4);
    for (int i = 0; i < 3; ++i) paintAll();
    ASSERT_GT(ObjectItem::cachedBytes(), 0);
    const QImage cached = stage.view()->grab().toImage();
    ObjectItem::setCacheBudget(0);
    const QImage painted = stage.view()->grab().toImage();
    ASSERT_EQ(cached.size(), painted.size());
    int worst = 0;
    for (int y = 0; y < cached.height(); ++y) {
        for (int x = 0; x < cached.width(); ++x) {
            const QRgb a = cached.pixel(x, y);
            const QRgb b = painted.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b))});
        }
    }
    // Only the rounding of blending twice where edges are half covered.
    EXPECT_LE(worst, 32);
}

TEST_F(PaintCacheTest, PicturesStayWithinTheirBudgetTheOldestGoingFirst) {
    ObjectItem::setCacheBudget(3 * 42 * 22 * 4);
    std::vector<Counted*> objects;
    for (int i = 0; i < 10; ++i) objects.push_back(stage.root().add<Counted>(50 + 60 * i, 100));
    for (int i = 0; i < 4; ++i) paintAll();
    EXPECT_LE(ObjectItem::cachedBytes(), 3 * 42 * 22 * 4);
    EXPECT_GT(ObjectItem::cachedBytes(), 0);
    // Everything is still drawn.
    const QImage shot = stage.view()->grab().toImage();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(shot.pixelColor(50 + 60 * i, 100), QColor(Qt::red)) << i;
}

// A scene holding one costly object, for the fades below.
class OneObjectScene : public Scene {
public:
    Counted* object = nullptr;

protected:
    void create(const SceneParams&) override {
        view().add<Rect>(600, 400, 1200, 800);
        object = view().add<Counted>(600, 400);
    }
};

class FadePaintTest : public PaintCacheTest {
protected:
    FadePaintTest() : scenes(stage) {
        for (const char* name : {"scene_a", "scene_b"})
            scenes.registerScene(name, [] { return std::make_unique<OneObjectScene>(); });
        scenes.gotoScene("scene_a", {.effect = "", .timeMs = 0});
        frame();
    }
    void frame() {
        frames(1);
        settle();
    }

    SceneManager scenes;
};

TEST_F(FadePaintTest, AFadeDrawsTheEnteringSceneOnceForItsPictureAndItsLivePaint) {
    scenes.gotoScene("scene_b");
    auto* entering = static_cast<OneObjectScene*>(scenes.currentScene());
    while (scenes.isChanging() || scenes.isRevealing()) frame();
    frame();
    ASSERT_TRUE(entering->view().isVisible());
    const QImage shot = stage.view()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(600, 400), QColor(Qt::red));
    EXPECT_EQ(entering->object->paints, 1);
}

TEST_F(FadePaintTest, TheLeavingSceneIsPicturedFromItsPaintPictures) {
    // The live scene's pictures are made in the frames after the change that showed it.
    auto* leaving = static_cast<OneObjectScene*>(scenes.currentScene());
    frame();
    const int before = leaving->object->paints;
    scenes.gotoScene("scene_b");
    EXPECT_EQ(leaving->object->paints, before);
}

}  // namespace
}  // namespace orvex
