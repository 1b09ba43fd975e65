/*
 * Checks the life of scenes under SceneManager: creation, fades, overlays, queued changes and the
 * Back key. Each LoggedScene writes its phases to a log owned by the fixture and counts itself
 * while alive, so the tests can compare the exact order of calls and see when scenes are freed.
 * Time moves only when a test calls step or frames, which makes opacities in mid-fade predictable.
 * Entry parameters travel in a SceneParams record that a scene reads back by type.
 */
#include <QStringList>

#include "display/group.h"
#include "display/rect.h"
#include "display/scene_manager.h"
#include "stage_fixture.h"

namespace orvex {
namespace {

// The record the scenes of these tests are entered with.
struct Tag {
    QString id;
};

SceneParams tagged(const char* id) {
    return SceneParams(Tag{id});
}

// A scene that logs its phases as "<name>.<phase>" and remembers what it was given.
class LoggedScene : public Scene {
public:
    // Both references point into the fixture, which therefore has to outlive the scene.
    LoggedScene(QStringList& log, int& alive) : log_(log), alive_(alive) { ++alive_; }
    ~LoggedScene() override { --alive_; }

protected:
    void create(const SceneParams& params) override {
        // A scene entered without a Tag gets null here and logs plain "create" with no suffix.
        const Tag* tag = params.get<Tag>();
        log_ << name() + ".create" + (tag ? " " + tag->id : "");
        // Covers the whole stage as child 0, so tests can attach a touch listener to it and tap
        // anywhere.
        view().add<Rect>(600, 400, 1200, 800);
    }
    void show(Phase phase, const SceneParams&) override {
        log_ << name() + (phase == Phase::Will ? ".show.will" : ".show.did");
    }
    void hide(Phase phase) override {
        log_ << name() + (phase == Phase::Will ? ".hide.will" : ".hide.did");
    }
    void destroy() override { log_ << name() + ".destroy"; }

private:
    QStringList& log_;
    int& alive_;
};

class SceneTest : public StageTest {
protected:
    SceneTest() : scenes(stage) {
        for (const char* name : {"scene_a", "scene_b", "scene_c", "scene_keyboard"}) {
            // The factory runs on each entry, so going back to a scene builds a new object.
            scenes.registerScene(name,
                                 [this] { return std::make_unique<LoggedScene>(log, alive); });
        }
    }

    // Goes to scene_a and lets the change complete.
    void startOnA() {
        // A change of time zero still needs one frame to complete. The log is cleared after it, so
        // a test's entries start at index 0.
        scenes.gotoScene("scene_a", {.effect = "", .timeMs = 0});
        frames(1);
        log.clear();
    }

    double opacityOf(Scene* scene) { return scene->view().opacity(); }

    // Members are destroyed in reverse order. The manager stays last so that its scenes, which
    // write to the log and the count, are gone before those are.
    QStringList log;
    int alive = 0;
    SceneManager scenes;
};

TEST_F(SceneTest, FadeOutThenInOverFourHundredMilliseconds) {
    startOnA();
    Scene* a = scenes.currentScene();
    ASSERT_TRUE(scenes.gotoScene("scene_b"));
    // The new scene is current as soon as gotoScene returns, although its fade has not started to
    // show it.
    Scene* b = scenes.currentScene();
    // These three calls run inside gotoScene, before any frame: the new scene is built first, then
    // the old one is told it will hide.
    EXPECT_EQ(log, QStringList({"scene_b.create", "scene_a.hide.will", "scene_b.show.will"}));
    EXPECT_EQ(alive, 2);

    step(100);
    // Each half of the 400 ms takes 200 ms, so 100 ms brings the old scene to 0.5. The new one
    // stays at 0 until 200 ms and gets to 0.5 at 300 ms.
    EXPECT_DOUBLE_EQ(opacityOf(a), 0.5);
    EXPECT_DOUBLE_EQ(opacityOf(b), 0);
    step(100);  // halfway: the old scene is gone from sight, the new one about to appear
    EXPECT_DOUBLE_EQ(opacityOf(a), 0);
    EXPECT_DOUBLE_EQ(opacityOf(b), 0);
    step(100);
    EXPECT_DOUBLE_EQ(opacityOf(b), 0.5);
    // At 399 ms the change is still open and nothing has been added to the log; the next
    // millisecond completes it.
    step(99);
    EXPECT_EQ(log.size(), 3);
    EXPECT_TRUE(scenes.isChanging());
    step(1);
    // The old scene is hidden and destroyed before the new one hears that it is shown. From here
    // on the pointer to the old scene must not be used.
    EXPECT_EQ(log.mid(3), QStringList({"scene_a.hide.did", "scene_a.destroy", "scene_b.show.did"}));
    EXPECT_EQ(opacityOf(b), 1);
    EXPECT_FALSE(scenes.isChanging());
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(scenes.currentSceneName(), "scene_b");
    EXPECT_EQ(scenes.previousSceneName(), "scene_a");
}

// The frame that completes a fade shows the entering picture; the live scene, with its full
// paint and its touches, follows on the next frame.
TEST_F(SceneTest, LiveSceneReplacesItsPictureOnTheFrameAfterTheFade) {
    startOnA();
    scenes.gotoScene("scene_b");
    int touches = 0;
    scenes.currentScene()->view().child(0)->addTouchListener([&](const TouchEvent& event) {
        // Only the Began phase adds to the count, so one tap counts once even though it sends more
        // than one phase.
        touches += event.phase == TouchPhase::Began;
        return true;
    });
    step(400);
    ASSERT_FALSE(scenes.isChanging());
    EXPECT_EQ(log.last(), "scene_b.show.did");
    EXPECT_FALSE(scenes.currentScene()->view().isVisible());
    touch.tapAt(600, 400);
    EXPECT_EQ(touches, 0);

    frames(1);
    EXPECT_TRUE(scenes.currentScene()->view().isVisible());
    touch.tapAt(600, 400);
    EXPECT_EQ(touches, 1);
}

TEST_F(SceneTest, CrossFadeRunsBothAtOnce) {
    startOnA();
    Scene* a = scenes.currentScene();
    scenes.gotoScene("scene_b", {.effect = "crossFade", .timeMs = 200});
    step(100);
    // Both scenes run over the full 200 ms here, one falling and one rising, so they meet at 0.5
    // halfway.
    EXPECT_DOUBLE_EQ(opacityOf(a), 0.5);
    EXPECT_DOUBLE_EQ(opacityOf(scenes.currentScene()), 0.5);
    step(100);
    EXPECT_EQ(log.last(), "scene_b.show.did");
}

TEST_F(SceneTest, TimeZeroCompletesOnTheNextFrame) {
    startOnA();
    scenes.gotoScene("scene_b", {.effect = "crossFade", .timeMs = 0});
    EXPECT_TRUE(scenes.isChanging());
    frames(1);
    EXPECT_FALSE(scenes.isChanging());
    EXPECT_EQ(log.last(), "scene_b.show.did");
}

TEST_F(SceneTest, ParamsReachTheSceneAndEachEntryBuildsItAfresh) {
    scenes.gotoScene("scene_a", {.effect = "", .timeMs = 0, .params = tagged("first")});
    frames(1);
    // This reference belongs to the current scene, so it is read before the next change destroys
    // that scene.
    const SceneParams& params = scenes.currentScene()->params();
    ASSERT_NE(params.get<Tag>(), nullptr);
    EXPECT_EQ(params.get<Tag>()->id, "first");
    EXPECT_EQ(params.get<QString>(), nullptr);  // a record of another type reads as absent
    scenes.gotoScene("scene_b");
    step(400);
    scenes.gotoScene("scene_a", {.params = tagged("again")});
    step(400);
    EXPECT_EQ(log.count("scene_a.create first"), 1);
    EXPECT_EQ(log.count("scene_a.create again"), 1);
    // One scene_a was destroyed on leaving; the second is the scene still alive.
    EXPECT_EQ(log.count("scene_a.destroy"), 1);
    EXPECT_EQ(alive, 1);
}

TEST_F(SceneTest, GoingToTheSceneShownOrAnUnknownOneDoesNothing) {
    startOnA();
    EXPECT_FALSE(scenes.gotoScene("scene_a"));
    EXPECT_FALSE(scenes.gotoScene("scene_missing"));
    frames(30);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(SceneTest, ChangeAskedForDuringAChangeWaitsForIt) {
    startOnA();
    scenes.gotoScene("scene_b");
    step(200);
    scenes.gotoScene("scene_c", {.effect = "", .timeMs = 0});
    // The request made halfway through the fade is kept, and scene_b stays current until its own
    // change is complete.
    EXPECT_EQ(scenes.currentSceneName(), "scene_b");
    step(200);
    // The step that ends the first fade also starts the waiting change, so scene_c is already
    // current. Its time of zero then needs one more frame.
    EXPECT_EQ(scenes.currentSceneName(), "scene_c");
    frames(1);
    EXPECT_EQ(log.last(), "scene_c.show.did");
    EXPECT_EQ(scenes.previousSceneName(), "scene_b");
}

TEST_F(SceneTest, OutgoingSceneTakesNoTouches) {
    startOnA();
    int touches = 0;
    scenes.currentScene()->view().child(0)->addTouchListener([&](const TouchEvent& event) {
        touches += event.phase == TouchPhase::Began;
        return true;
    });
    touch.tapAt(600, 400);
    EXPECT_EQ(touches, 1);
    scenes.gotoScene("scene_c", {.effect = "crossFade", .timeMs = 400});
    // A quarter of the way through, the old scene is still partly visible under the tap, yet its
    // listener must not hear it.
    step(100);
    touch.tapAt(600, 400);
    EXPECT_EQ(touches, 1);
}

TEST_F(SceneTest, OverlayFadesInOverTheSceneAndBlocksItsTouches) {
    startOnA();
    int sceneTouches = 0;
    scenes.currentScene()->view().child(0)->addTouchListener([&](const TouchEvent& event) {
        sceneTouches += event.phase == TouchPhase::Began;
        return true;
    });
    ASSERT_TRUE(scenes.showOverlay("scene_keyboard", {.timeMs = 200, .params = tagged("Dur 1")}));
    Scene* overlay = scenes.overlay();
    ASSERT_NE(overlay, nullptr);
    // The scene beneath gets no hide call, since an overlay does not replace it.
    EXPECT_EQ(log, QStringList({"scene_keyboard.create Dur 1", "scene_keyboard.show.will"}));
    EXPECT_EQ(scenes.currentSceneName(), "scene_a");
    step(100);
    // The fade is applied to the parent that holds the overlay's view, not to the view itself.
    EXPECT_DOUBLE_EQ(overlay->view().parent()->opacity(), 0.5);
    step(100);
    EXPECT_EQ(log.last(), "scene_keyboard.show.did");

    // Touches outside the overlay's own objects stop at it.
    overlay->view().child(0)->setVisible(false);
    // The overlay's full-size rectangle is hidden, so none of its own objects is hit. The tap must
    // still not get through to the scene.
    touch.tapAt(600, 400);
    EXPECT_EQ(sceneTouches, 0);

    scenes.hideOverlay("fade", 200);
    EXPECT_EQ(log.last(), "scene_keyboard.hide.will");
    step(200);
    EXPECT_EQ(log.mid(log.size() - 2),
              QStringList({"scene_keyboard.hide.did", "scene_keyboard.destroy"}));
    EXPECT_EQ(scenes.overlay(), nullptr);
    // The count is read one frame after the destroy phase, which leaves room for the object itself
    // to be freed later than that call.
    frames(1);
    EXPECT_EQ(alive, 1);
    touch.tapAt(600, 400);
    EXPECT_EQ(sceneTouches, 1);
}

TEST_F(SceneTest, ChangingSceneDropsTheOverlayAtOnce) {
    startOnA();
    scenes.showOverlay("scene_keyboard");
    step(400);
    scenes.gotoScene("scene_b");
    // The overlay's create, show.will and show.did fill the first three places. Its whole teardown
    // comes next, ahead of anything scene_b logs and without a fade.
    EXPECT_EQ(log.mid(3, 3), QStringList({"scene_keyboard.hide.will", "scene_keyboard.hide.did",
                                          "scene_keyboard.destroy"}));
    EXPECT_EQ(scenes.overlay(), nullptr);
}

TEST_F(SceneTest, BackKeyGoesToThePreviousScene) {
    touch.keyPress(Qt::Key_Back);  // nowhere to go yet
    frames(30);
    EXPECT_TRUE(log.isEmpty());

    startOnA();
    scenes.gotoScene("scene_b");
    step(400);
    // The press and the release are sent apart to show which of them starts the change.
    touch.keyDown(Qt::Key_Back);
    EXPECT_FALSE(scenes.isChanging());  // on release only
    touch.keyUp(Qt::Key_Back);
    EXPECT_TRUE(scenes.isChanging());
    step(400);
    EXPECT_EQ(scenes.currentSceneName(), "scene_a");
    // Going back is an ordinary change, so the scene just left becomes the previous one.
    EXPECT_EQ(scenes.previousSceneName(), "scene_b");
}

}  // namespace
}  // namespace orvex
