// What the screens do about a running output: Escape, the tabs, removing a running instrument,
// stop all against an instrument that refuses.
#include <gtest/gtest.h>

#include "accepting_link.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/panel_style.h"
#include "app/ui/tab_button.h"
#include "app/ui/top_menu_bar.h"
#include "banner_fixture.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/text.h"

namespace orvex {
namespace {

// The helpers look the bars up anew in the view of the current scene on each call, so a change of
// screen between two calls is followed. A reference kept across a change would still name the bar
// of the old screen.
class OutputSafetyTest : public test::AcceptingBannerTest {
protected:
    InstrumentTabBar& tabs() const {
        auto* bar = test::findIn<InstrumentTabBar>(app->scenes().currentScene()->view());
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    TopMenuBar& menu() const {
        auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    void tapCentre(const DisplayObject& object) {
        const QPointF c = object.contentBounds().center();
        touch->tapAt(c.x(), c.y());
    }
};

TEST_F(OutputSafetyTest, EscapeHeldInTheKeypadClosesItAndStopsNothing) {
    instrument().running = true;
    tapRow("Delay");
    // The 50 ms beyond the fade put the clock past its end, so the overlay is checked once the
    // keypad has fully opened. The same margin is used for the closing fade below.
    step(KeyboardScene::kFadeMs + 50);
    ASSERT_NE(app->scenes().overlay(), nullptr);
    touch->keyDown(Qt::Key_Escape);
    step(1000);  // held twice as long as stop all asks
    touch->keyUp(Qt::Key_Escape);
    step(KeyboardScene::kFadeMs + 50);
    EXPECT_EQ(app->scenes().overlay(), nullptr);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(instrument().running);

    // With nothing else open, the same hold is stop all.
    touch->keyDown(Qt::Key_Escape);
    step(1000);
    touch->keyUp(Qt::Key_Escape);
    EXPECT_EQ(sent(), std::vector<QString>{"s a s"});
}

TEST_F(OutputSafetyTest, EachTabShowsWhetherItsOutputRuns) {
    tabs().addInstrument();
    frames(1);
    ASSERT_EQ(tabs().tabCount(), 2);
    // Tabs are numbered from 1 and the active list from 0, so active[1] is the one shown by
    // tab(2).
    Instrument& second = *myData().orvexMaster->active[1];
    EXPECT_FALSE(tabs().tab(1).runningDot().isVisible());
    instrument().running = true;
    second.running = true;
    // Both outputs run; the text in Active alone makes the difference, so tab 1 gets the plain
    // active colour and tab 2 the danger colour.
    second.Active = "Generating dangerous pulses";
    frames(1);
    EXPECT_TRUE(tabs().tab(1).runningDot().isVisible());
    EXPECT_EQ(tabs().tab(1).runningDot().fill(), Paint(panelStyle::kActive));
    EXPECT_TRUE(tabs().tab(2).runningDot().isVisible());
    EXPECT_EQ(tabs().tab(2).runningDot().fill(), Paint(panelStyle::kDanger));
}

TEST_F(OutputSafetyTest, ARunningInstrumentIsRemovedOnlyOnceItsStopIsConfirmed) {
    Instrument& first = instrument();
    tabs().addInstrument();
    frames(1);
    first.running = true;
    bool refuse = true;
    // The flag is captured by reference, so one responder refuses in the first round and accepts
    // in the second once the test clears it.
    peer->responder = [&refuse](const QByteArray& line) -> QList<QByteArray> {
        // Matching the end of the line also covers a stop that has a PIN in front of it.
        if (line.endsWith("s a s") && refuse) return {line, "Bad Pin"};
        return {line, "*"};
    };
    // An ASSERT in here leaves the lambda only; the test body goes on with its own checks.
    const auto removeAndAnswer = [&] {
        tapCentre(tabs().removeButton());
        auto alerts = app->stage().pendingAlerts();
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0]->message(),
                  first.InstrumentName + " is running. Stop its output and remove it?");
        EXPECT_EQ(alerts[0]->buttons(), (QStringList{"Cancel", "Stop and remove"}));
        // The answer is an index into the buttons just checked: 0 is Cancel, 1 is "Stop and
        // remove".
        alerts[0]->answer(1);
        sent();
        frames(30);
    };
    removeAndAnswer();
    // Refused: it stays, and the bar says why.
    EXPECT_EQ(myData().orvexMaster->active.size(), 2u);
    EXPECT_TRUE(myData().orvexMaster->isOpen(&first));
    EXPECT_EQ(first.stopFailure, "BAD PIN");

    refuse = false;
    removeAndAnswer();
    EXPECT_EQ(myData().orvexMaster->active.size(), 1u);
    // Only the address of first is used here, since the instrument has left the list by now.
    EXPECT_FALSE(myData().orvexMaster->isOpen(&first));
}

TEST_F(OutputSafetyTest, StopAllWithAnotherLocalPinIsSentAndARefusalIsNamed) {
    peer->responder = [](const QByteArray& line) -> QList<QByteArray> {
        if (line == "g r") return {line, "M2,F1", "*"};
        if (line == "g m 3 3") return {line, "4321", "*"};
        if (line.endsWith("s a s")) return {line, "Bad Pin"};
        return {line, "*"};
    };
    instrument().getRevision();
    instrument().getPinNumber();
    // The result is dropped so that the reads of revision and PIN are not in the list compared
    // after the tap.
    sent();
    // The reply 4321 differs from the local PIN. Without this mismatch the test would show nothing
    // about stopping with another PIN.
    ASSERT_TRUE(instrument().pinMismatch());
    tapCentre(*menu().button("stopAll"));
    // Sent with the local PIN: the instrument decides.
    EXPECT_EQ(sent(), std::vector<QString>{QString::number(kDefaultPin) + " s a s"});
    frames(1);
    EXPECT_EQ(menu().statusText().text(),
              "Could not stop " + instrument().InstrumentName + ": BAD PIN");
    EXPECT_EQ(menu().statusText().style().color, panelStyle::kDangerText);
}

}  // namespace
}  // namespace orvex
