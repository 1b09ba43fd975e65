#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGraphicsView>

#include "app/scenes/scene_names.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/model/instrument.h"
#include "core/session/instrument_master.h"
#include "display/group.h"
#include "display/image.h"
#include "display/touch_driver.h"
#include "support/sim_process.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// The application on a real TCP link to the simulator, driven through the top menu bar.
class AppWithSimulatorTest : public test::AppTest {
protected:
    explicit AppWithSimulatorTest(const QStringList& simulatorArguments = {})
        : sim(simulatorArguments) {}

    void startConnected() {
        ASSERT_NE(sim.port(), 0);
        startLinkedTo(Endpoint{"127.0.0.1", sim.port()});
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        instrument = &myData().orvexMaster->current();
        ASSERT_TRUE(test::waitUntil([this] { return instrument->Revision == "M2,F1"; }));
        bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        ASSERT_NE(bar, nullptr);
    }

    // A tap on a bar button, then the frames and link passes until the instrument is idle.
    void press(const QString& id) {
        const QPointF centre = bar->button(id)->contentBounds().center();
        TouchDriver(app->stage()).tapAt(centre.x(), centre.y());
        ASSERT_TRUE(test::waitUntil([this] {
            step(FrameClock::kFrameMs);
            return instrument->connection.isIdle();
        }));
    }

    test::SimProcess sim;
    Instrument* instrument = nullptr;
    TopMenuBar* bar = nullptr;
};

// An instrument that answers every line 20 ms late.
class SlowSimulatorTest : public AppWithSimulatorTest {
protected:
    SlowSimulatorTest() : AppWithSimulatorTest({"--latency-ms", "20"}) {}

    // Frames and link passes until every queued command was answered.
    void untilIdle() {
        ASSERT_TRUE(test::waitUntil([this] {
            step(FrameClock::kFrameMs);
            return instrument->connection.isIdle();
        }));
    }
};

TEST_F(SlowSimulatorTest, IdleTrainScreenPaintsNothingWhileTheStatusPollIsAnswered) {
    startConnected();
    untilIdle();  // the reads after connecting, the in-step check
    step(1000);
    settle();
    ASSERT_TRUE(test::waitUntil([this] { return app->stage().paintCount() > 0; }));
    settle();
    const int before = app->stage().paintCount();
    for (int poll = 0; poll < 3; ++poll) {
        QElapsedTimer answered;
        answered.start();
        instrument->getStatus();
        ASSERT_GT(instrument->connection.queuedCount(), 0u) << poll;
        untilIdle();
        ASSERT_GE(answered.elapsed(), 20) << "the answers came late";
        step(1000);
        settle();
    }
    EXPECT_EQ(app->stage().paintCount(), before);
}

TEST_F(AppWithSimulatorTest, UploadThenDownloadGivesBackWhatWasSent) {
    startConnected();
    instrument->Train.Delay = 7777;
    instrument->Train.Type = "uniform";
    instrument->EventList.Uniform = 4;
    instrument->EventList.Mixed[0] = 3;
    instrument->event(3).Type = "monophasic";
    instrument->event(3).Dur1 = 333;
    instrument->event(4).Amp1 = -2500;
    instrument->Config.Monitor = "scale10VperV";
    press("upload");
    const SettingsSnapshot sent = instrument->getSettings();

    // Forget it locally, then read it all back.
    instrument->Train.Delay = 1;
    instrument->event(3).Dur1 = 1;
    instrument->EventList.Mixed[0] = -1;
    instrument->Config.Monitor = "scale100mVperV";
    press("download");
    const SettingsSnapshot read = instrument->getSettings();
    EXPECT_EQ(read.Train, sent.Train);
    EXPECT_EQ(read.EventList, sent.EventList);
    EXPECT_EQ(read.Config, sent.Config);
    EXPECT_EQ(read.Event, sent.Event);
    EXPECT_EQ(instrument->Train.Delay, 7777);
    EXPECT_EQ(instrument->event(4).Amp2, 2500);  // biphasic: the second phase mirrors the first
}

}  // namespace
}  // namespace orvex
