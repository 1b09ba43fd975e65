#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsView>

#include "display/stage.h"
#include "display/touch_driver.h"
#include "qt_print.h"
#include "support/wait_until.h"

namespace orvex {

using test::waitUntil;

// Lets posted events (repaints, deferred deletes) run out.
inline void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A 1200 × 800 canvas shown 1:1 in an offscreen window, with a touch driver and a hand-stepped
// clock.
class StageTest : public ::testing::Test {
protected:
    explicit StageTest(QSize window = QSize(1200, 800)) : stage(QSize(1200, 800)), touch(stage) {
        stage.view()->resize(window);
        stage.view()->show();
    }

    void step(double ms) { stage.clock().advance(ms); }
    void frames(int count) { stage.clock().advance(count * FrameClock::kFrameMs); }

    Stage stage;
    TouchDriver touch;
};

}  // namespace orvex
