/*
 * Checks frame callbacks, timers and tweens against exact times on the clock. The plain tests own
 * a FrameClock and move it with advance(), so frame counts and timer times follow from the
 * milliseconds passed in. The ClockOnStage tests register the same kinds of work through display
 * objects and move time with step() and frames(), which shows that the work ends with the object,
 * or with a group around it.
 */
#include <QStringList>

#include "display/group.h"
#include "display/rect.h"
#include "stage_fixture.h"

namespace orvex {
namespace {

TEST(FrameClock, SixtyFramesASecondOnAFixedGrid) {
    FrameClock clock;
    int frames = 0;
    clock.addFrameCallback([&] { ++frames; });
    clock.advance(1000);
    // Whole-millisecond frames would give 62 frames at 16 ms or 58 at 17 ms, so 60 needs the finer
    // grid.
    EXPECT_EQ(frames, 60);
    // Steps shorter than a frame still land on the grid.
    for (int i = 0; i < 100; ++i) clock.advance(5);
    // The 100 steps add 500 ms, which is 30 more frames.
    EXPECT_EQ(frames, 90);
    EXPECT_EQ(clock.frameCount(), 90);
}

TEST(FrameClock, CallbacksRunInRegistrationOrderAndMayRemoveThemselves) {
    FrameClock clock;
    QStringList log;
    // Declared ahead of the callback, which captures it by reference and reads the id when it
    // runs.
    FrameClock::Id second = 0;
    clock.addFrameCallback([&] { log << "a"; });
    second = clock.addFrameCallback([&] {
        log << "b";
        clock.cancel(second);
    });
    clock.addFrameCallback([&] {
        log << "c";
        clock.addFrameCallback([&] { log << "late"; });  // from the next frame on
    });
    clock.advance(2 * FrameClock::kFrameMs);
    // Frame one runs a, b and c; b cancels itself and c registers "late". Frame two runs a, c and
    // that "late".
    EXPECT_EQ(log, QStringList({"a", "b", "c", "a", "c", "late"}));
}

TEST(FrameClock, OneShotAndRepeatingTimersFireAtTheirTimes) {
    FrameClock clock;
    QStringList log;
    clock.addTimer(500, [&] { log << QString("once@%1").arg(clock.now()); });
    clock.addTimer(
        150, [&] { log << QString("rep@%1").arg(clock.now()); }, 3);
    clock.advance(499);
    EXPECT_EQ(log, QStringList({"rep@150", "rep@300", "rep@450"}));
    clock.advance(1);
    EXPECT_EQ(log.last(), "once@500");
    clock.advance(1000);
    // Three repeats and one single shot; both timers are used up.
    EXPECT_EQ(log.size(), 4);
}

TEST(FrameClock, PausedTimerKeepsItsRemainingTime) {
    FrameClock clock;
    int fired = 0;
    const FrameClock::Id timer = clock.addTimer(500, [&] { ++fired; });
    clock.advance(200);
    clock.pause(timer);
    EXPECT_TRUE(clock.isPaused(timer));
    clock.advance(1000);
    EXPECT_EQ(fired, 0);
    clock.resume(timer);
    // 200 of the 500 ms had passed before the pause, so 300 remain and 299 falls one short.
    clock.advance(299);
    EXPECT_EQ(fired, 0);
    clock.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(clock.isActive(timer));
}

TEST(FrameClock, RepeatingTimerWithoutEndUntilCancelled) {
    FrameClock clock;
    int fired = 0;
    FrameClock::Id timer = 0;
    timer = clock.addTimer(
        100,
        [&] {
            if (++fired == 4) clock.cancel(timer);
        },
        0);
    // A count of 0 sets no end. Without the cancel at 400 ms this would give 10 runs.
    clock.advance(1000);
    EXPECT_EQ(fired, 4);
}

class ClockOnStage : public StageTest {};

TEST_F(ClockOnStage, TweenReachesItsEndValuesExactly) {
    Rect* rect = stage.root().add<Rect>(0, 0, 10, 10);
    int completed = 0;
    rect->transitionTo({.x = 300,
                        .y = 100,
                        .width = 110,
                        .height = 20,
                        .opacity = 0,
                        .timeMs = 300,
                        .onComplete = [&] { ++completed; }});
    // Half of the 300 ms: x goes from 0 to 150, width from 10 to 60, opacity from 1 to 0.5.
    step(150);
    EXPECT_DOUBLE_EQ(rect->x(), 150);
    EXPECT_DOUBLE_EQ(rect->y(), 50);
    EXPECT_DOUBLE_EQ(rect->width(), 60);
    EXPECT_DOUBLE_EQ(rect->opacity(), 0.5);
    EXPECT_EQ(completed, 0);
    step(150);
    EXPECT_EQ(rect->position(), QPointF(300, 100));
    EXPECT_EQ(rect->width(), 110);
    EXPECT_EQ(rect->height(), 20);
    EXPECT_EQ(rect->opacity(), 0);
    EXPECT_EQ(completed, 1);
    step(500);
    EXPECT_EQ(completed, 1);
}

TEST_F(ClockOnStage, RemovingAGroupRemovesTheClockWorkOfEverythingInIt) {
    Group* screen = stage.root().add<Group>();
    Rect* tile = screen->add<Group>()->add<Rect>(0, 0, 10, 10);
    Rect* survivor = stage.root().add<Rect>(0, 0, 10, 10);
    QStringList log;
    survivor->onEveryFrame([&] { log << "survivor"; });
    screen->onEveryFrame([&] { log << "screen"; });
    tile->onEveryFrame([&] { log << "tile"; });
    tile->after(50, [&] { log << "timer"; });
    tile->transitionTo({.x = 100, .timeMs = 100, .onComplete = [&] { log << "tween"; }});

    frames(1);
    // Registration order decides, not the place in the tree, where survivor comes after screen.
    EXPECT_EQ(log, QStringList({"survivor", "screen", "tile"}));
    log.clear();
    screen->removeSelf();
    step(1000);
    EXPECT_EQ(log.size(), 60);
    EXPECT_EQ(log.count("survivor"), 60);
}

TEST_F(ClockOnStage, GroupRemovedByItsOwnCallbackStopsAtOnce) {
    Group* screen = stage.root().add<Group>();
    int runs = 0;
    screen->onEveryFrame([&] {
        ++runs;
        screen->removeSelf();
    });
    screen->add<Rect>(0, 0, 1, 1)->onEveryFrame([&] { ADD_FAILURE() << "ran after removal"; });
    frames(3);
    EXPECT_EQ(runs, 1);
    settle();  // the memory goes once the event is over
    EXPECT_EQ(stage.root().numChildren(), 0);
}

}  // namespace
}  // namespace orvex
