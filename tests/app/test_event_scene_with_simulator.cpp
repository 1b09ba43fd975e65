#include <gtest/gtest.h>

#include <QGraphicsView>

#include "app/app_data.h"
#include "app/banner/banner_rows.h"
#include "app/charts/stimulus_chart.h"
#include "app/keypad/keypad_write.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/image.h"
#include "display/rect.h"
#include "display/touch_driver.h"
#include "support/sim_process.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// The event screen on a real TCP link to the simulator.
class EventScreenWithSimulatorTest : public test::AppTest {
protected:
    void startConnected() {
        ASSERT_NE(sim.port(), 0);
        startLinkedTo(Endpoint{"127.0.0.1", sim.port()});
        step(2000);
        instrument = &myData().orvexMaster->current();
        ASSERT_TRUE(test::waitUntil([this] { return instrument->Revision == "M2,F1"; }));
    }
    // Frames and link passes until the instrument has answered everything.
    void settleLink() {
        ASSERT_TRUE(test::waitUntil([this] {
            step(FrameClock::kFrameMs);
            return instrument->connection.isIdle();
        }));
    }
    EventScene& scene() const { return dynamic_cast<EventScene&>(*app->scenes().currentScene()); }

    test::SimProcess sim;
    Instrument* instrument = nullptr;
};

TEST_F(EventScreenWithSimulatorTest, DraggedBiphasicCornerReachesTheInstrument) {
    startConnected();
    myData().settings.timeSteps = 10;
    Event& event = instrument->event(2);
    event.Type = "biphasic";
    event.Period = 720;  // one time step is 10 units across the 720-unit chart
    event.Dur1 = 150;
    event.Intr = 100;
    event.Dur2 = 150;
    event.Amp1 = 60000;
    event.Amp2 = -60000;
    instrument->LibID = 2;
    appData().screens.ampScale = 0.001;
    app->scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
    step(FrameClock::kFrameMs);
    ASSERT_EQ(sceneName(), sceneNames::event);
    settleLink();

    const QPointF corner = scene().chart()->handle(7)->contentBounds().center();
    TouchDriver touch(app->stage());
    touch.drag(corner, corner + QPointF(10, 0), 2);
    settleLink();
    EXPECT_EQ(event.Dur1, 160);
    EXPECT_EQ(event.Intr, 80);

    // Forget it here, then read it back from the instrument.
    event.Dur1 = 1;
    event.Intr = 1;
    auto* bar = test::findIn<TopMenuBar>(scene().view());
    ASSERT_NE(bar, nullptr);
    const QPointF download = bar->button("download")->contentBounds().center();
    touch.tapAt(download.x(), download.y());
    settleLink();
    EXPECT_EQ(event.Dur1, 160);
    EXPECT_EQ(event.Intr, 80);
    EXPECT_EQ(event.Dur2, 160);
}

// Fractions of a microsecond typed on the event screen are what the instrument holds and what
// the screen shows afterwards, as on the train screen.
TEST_F(EventScreenWithSimulatorTest, TypedFractionsOfAMicrosecondComeBackAsTyped) {
    startConnected();
    instrument->LibID = 1;
    instrument->event(1).Type = "asymm";
    app->scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
    step(FrameClock::kFrameMs);
    settleLink();
    const auto row = [](const char* id) { return *bannerRow(BannerScreen::Event, id); };
    ASSERT_TRUE(keypadWrite::writeNumber(*instrument, row("Dur 1"), 1, 2.5, myData().settings));
    ASSERT_TRUE(keypadWrite::writeNumber(*instrument, row("Intr"), 1, 0.4, myData().settings));
    settleLink();
    Event& event = instrument->event(1);
    EXPECT_EQ(event.Dur1, 2.5);
    EXPECT_EQ(event.Intr, 0.4);
    event.Dur1 = 1;
    event.Intr = 1;
    instrument->downloadSettings();
    settleLink();
    EXPECT_EQ(event.Dur1, 2.5);
    EXPECT_EQ(event.Intr, 0.4);
}

}  // namespace
}  // namespace orvex
