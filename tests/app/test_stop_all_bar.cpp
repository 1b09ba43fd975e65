#include <gtest/gtest.h>

#include <QRegularExpression>

#include "accepting_link.h"
#include "app/ui/stop_all_control.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "display/image.h"
#include "display/stage.h"
#include "display/text.h"
#include "display/touch_driver.h"

namespace orvex {
namespace {

// The line of a command without a PIN prefix.
QString bare(QString line) {
    return line.remove(QRegularExpression("^\\d+ "));
}

// The application with two open instruments, each on a scripted link that accepts every
// command and each in the middle of an upload.
class StopAllBarTest : public test::AppTest {
protected:
    void SetUp() override {
        start();
        step(2000);
        myData().orvexMaster->addActive();
        touch.emplace(app->stage());
        frame();
        bar = test::findIn<TopMenuBar>(app->stage().root());
        ASSERT_TRUE(bar);
        for (const auto& instrument : myData().orvexMaster->active) {
            test::ScriptedTransport* peer = test::acceptEveryCommand(*instrument);
            ASSERT_TRUE(peer);
            test::sentSettingsCommands(*instrument, *peer);
            ASSERT_TRUE(instrument->connection.connected);
            // The current instrument's upload comes from the bar, with its progress shown.
            if (instrument.get() == &myData().orvexMaster->current()) {
                const QPointF at = bar->button("upload")->localToContent({0, 0});
                touch->tapAt(at.x(), at.y());
            } else {
                instrument->uploadSettings();
            }
            for (int i = 0; i < 3; ++i) instrument->connection.runPass();
            ASSERT_GT(instrument->connection.queuedCount(), 10u);
            peer->commands.clear();
            peers.push_back(peer);
        }
        frame();
        ASSERT_TRUE(bar->progressText().isVisible());
    }

    void frame() { step(FrameClock::kFrameMs); }
    Instrument& instrument(size_t i) const { return *myData().orvexMaster->active[i]; }
    // What the bar shows in the status text's place.
    QString status() {
        frame();
        return bar->statusText().isVisible() ? bar->statusText().text()
                                             : bar->progressText().text();
    }
    // Runs one instrument's link dry; true when its stop came right after the command that was
    // in flight and the upload's closing start was dropped.
    bool stoppedAheadOfTheUpload(size_t i) {
        Connection& link = instrument(i).connection;
        for (int n = 0; n < 100000 && link.queuedCount() > 0; ++n) link.runPass();
        const std::vector<QString>& sent = peers[i]->commands;
        const auto stop = std::find_if(sent.begin(), sent.end(),
                                       [](const QString& line) { return bare(line) == "s a s"; });
        const bool started = std::any_of(sent.begin(), sent.end(),
                                         [](const QString& line) { return bare(line) == "s a r"; });
        return stop != sent.end() && stop - sent.begin() <= 1 && !started;
    }
    bool anyStopQueued(size_t i) const {
        for (const QString& line : instrument(i).connection.queuedLines())
            if (bare(line) == "s a s") return true;
        return false;
    }
    // Both stops answered one after the other, each counted in the bar, then the all clear.
    void expectEachConfirmed() {
        EXPECT_EQ(status(), "Stopped 0 of 2");
        EXPECT_TRUE(stoppedAheadOfTheUpload(0));
        EXPECT_EQ(status(), "Stopped 1 of 2");
        EXPECT_TRUE(stoppedAheadOfTheUpload(1));
        EXPECT_EQ(status(), "All stopped");
        step(StopAllControl::kShownMs);
        EXPECT_NE(status(), "All stopped");
    }

    std::optional<TouchDriver> touch;
    std::vector<test::ScriptedTransport*> peers;
    TopMenuBar* bar = nullptr;
};

TEST_F(StopAllBarTest, TheRedButtonStopsEveryInstrumentAheadOfItsUpload) {
    Image* button = bar->button("stopAll");
    ASSERT_TRUE(button);
    const QPointF at = button->localToContent({0, 0});
    touch->tapAt(at.x(), at.y());
    expectEachConfirmed();
}

TEST_F(StopAllBarTest, EscapeHeldHalfASecondStopsEveryInstrument) {
    touch->keyDown(Qt::Key_Escape);
    step(StopAllControl::kHoldMs - FrameClock::kFrameMs);
    EXPECT_FALSE(anyStopQueued(0));
    step(FrameClock::kFrameMs);
    EXPECT_TRUE(anyStopQueued(0));
    EXPECT_TRUE(anyStopQueued(1));
    touch->keyUp(Qt::Key_Escape);
    expectEachConfirmed();
}

TEST_F(StopAllBarTest, AShortEscapeDoesNothing) {
    touch->keyPress(Qt::Key_Escape);
    touch->keyDown(Qt::Key_Escape);
    step(StopAllControl::kHoldMs / 2);
    touch->keyUp(Qt::Key_Escape);
    step(2 * StopAllControl::kHoldMs);
    EXPECT_FALSE(anyStopQueued(0));
    EXPECT_FALSE(anyStopQueued(1));
    EXPECT_FALSE(status().startsWith("Stopped"));
}

// Every button of the bar stands clear of the others, the new one included.
TEST_F(StopAllBarTest, TheStopAllButtonOverlapsNoOtherButton) {
    const QRectF mine = bar->button("stopAll")->contentBounds();
    for (const char* id : {"upload", "download", "refresh", "status", "triggerNone", "triggerOnce",
                           "triggerFreeRun", "triggerStop", "home", "train", "event"}) {
        EXPECT_FALSE(mine.intersects(bar->button(id)->contentBounds())) << id;
    }
    EXPECT_FALSE(mine.intersects(bar->statusText().contentBounds()));
    saveScreenshot("stop_all_bar");
}

}  // namespace
}  // namespace orvex
