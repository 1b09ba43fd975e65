#include <gtest/gtest.h>

#include <QGraphicsView>

#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/banner/step_button.h"
#include "app/scenes/scene_names.h"
#include "app_fixture.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "support/sim_process.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// The train screen's banner on a real link to the simulator.
class BannerWithSimulatorTest : public test::AppTest {
protected:
    void startConnected() {
        ASSERT_NE(sim.port(), 0);
        startLinkedTo(Endpoint{"127.0.0.1", sim.port()});
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        instrument = &myData().orvexMaster->current();
        ASSERT_TRUE(test::waitUntil([this] { return instrument->Revision == "M2,F1"; }));
        ASSERT_TRUE(test::waitUntil([this] { return instrument->connection.isIdle(); }));
        banner = test::findIn<Banner>(app->scenes().currentScene()->view());
        ASSERT_NE(banner, nullptr);
    }

    void tap(const DisplayObject& object) {
        const QPointF c = object.contentBounds().center();
        TouchDriver(app->stage()).tapAt(c.x(), c.y());
    }
    // Frames and link passes until everything queued has been answered.
    bool settleLink() {
        return test::waitUntil([this] {
            step(FrameClock::kFrameMs);
            return instrument->connection.isIdle();
        });
    }

    test::SimProcess sim;
    Instrument* instrument = nullptr;
    Banner* banner = nullptr;
};

// What a command line is about: the output, or the menu of the setting it writes.
QString topicOf(const QString& line) {
    if (line.contains("s a s")) return "stop";
    if (line.contains("s a r")) return "start";
    if (line.contains("s m 7 ")) return "train";
    // General settings and configuration; the uniform event and the mixed slots.
    if (line.contains("s m 0 ") || line.contains("s m 1 ")) return "configuration";
    if (line.contains("s m 4 ") || line.contains("s m 8 ")) return "list";
    return line;
}

TEST_F(BannerWithSimulatorTest, AStepOnTheDelaySendsTheDelayAndRestartsOnlyARunningOutput) {
    startConnected();
    const double delay = instrument->Train.Delay;
    const auto topicsQueued = [this] {
        QStringList topics;
        for (const QString& line : instrument->connection.queuedLines()) {
            const QString topic = topicOf(line);
            if (topic.startsWith("g ") || line.contains(" g ")) continue;  // status reads
            topics << topic;
        }
        return topics;
    };
    tap(banner->value("Delay")->plus->face());
    EXPECT_EQ(instrument->Train.Delay, delay + myData().settings.timeSteps);
    // The frame's end sends the delay alone: the output was stopped, and stays so.
    step(FrameClock::kFrameMs);
    EXPECT_EQ(topicsQueued(), QStringList{"train"});
    ASSERT_TRUE(settleLink());
    EXPECT_FALSE(instrument->running);

    instrument->Run();
    ASSERT_TRUE(settleLink());
    ASSERT_TRUE(instrument->running);
    tap(banner->value("Delay")->minus->face());
    step(FrameClock::kFrameMs);
    EXPECT_EQ(topicsQueued(), (QStringList{"stop", "train"}));
    ASSERT_TRUE(settleLink());
    // Started again once the instrument answered with the delay sent.
    EXPECT_TRUE(instrument->running);

    // Read back: the instrument holds the delay stepped up and down again.
    instrument->Train.Delay = 1;
    instrument->getMenuVals();
    ASSERT_TRUE(settleLink());
    EXPECT_EQ(instrument->Train.Delay, delay);
}

TEST_F(BannerWithSimulatorTest, RelayButtonsShowWhatTheInstrumentReports) {
    startConnected();
    RelayButtons& relay = banner->relayButtons();
    instrument->getCondition();
    ASSERT_TRUE(settleLink());
    ASSERT_TRUE(instrument->condition.RelayClosed);
    EXPECT_FALSE(relay.closedGrey().isVisible());
    EXPECT_TRUE(relay.openGrey().isVisible());
    EXPECT_EQ(relay.stateText().text(), "Relay: closed");

    // A tap on the grey image reaches the coloured one beneath: "s r o".
    tap(relay.openGrey());
    ASSERT_TRUE(settleLink());
    // The indicator waits for the next condition poll.
    EXPECT_TRUE(relay.openGrey().isVisible());
    instrument->getCondition();
    ASSERT_TRUE(settleLink());
    EXPECT_FALSE(instrument->condition.RelayClosed);
    EXPECT_TRUE(relay.closedGrey().isVisible());
    EXPECT_FALSE(relay.openGrey().isVisible());
    EXPECT_EQ(relay.stateText().text(), "Relay: open");

    tap(relay.closedColored());
    ASSERT_TRUE(settleLink());
    instrument->getCondition();
    ASSERT_TRUE(settleLink());
    EXPECT_TRUE(instrument->condition.RelayClosed);
    EXPECT_FALSE(relay.closedGrey().isVisible());
}

}  // namespace
}  // namespace orvex
