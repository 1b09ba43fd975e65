#include <gtest/gtest.h>

#include <QGraphicsView>

#include "app/scenes/scene_names.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/model/instrument.h"
#include "core/model/instrument_master.h"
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
    void startConnected() {
        ASSERT_NE(sim.port(), 0);
        Application::Options options;
        options.windowPixels = QSize(1200, 800);
        options.realTime = false;
        options.app.connect = Endpoint{"127.0.0.1", sim.port()};
        app = std::make_unique<Application>(std::move(options));
        app->stage().view()->resize(1200, 800);
        app->stage().view()->show();
        app->start();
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
