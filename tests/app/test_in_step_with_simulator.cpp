/*
 * Runs the application against a simulator process and checks that the settings on the screen, the
 * instrument's answers and the status line agree. A test starts a simulator, links to it through
 * startOn(), and writes fields of the Instrument directly so that the two sides differ. A check or
 * an upload then runs, and waitUntil() steps frames until the link has come to rest. startOn()
 * must come first, because it sets the instrument and bar pointers that the other helpers use.
 */
#include <gtest/gtest.h>

#include <QGraphicsView>

#include "app/scenes/in_step_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/panel_style.h"
#include "app/ui/tab_button.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/model/instrument.h"
#include "core/model/settings_diff.h"
#include "core/session/instrument_master.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/scroll_view.h"
#include "display/stage_fixture.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "support/sim_process.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// Searches depth first and returns the first match: a child is compared before its own children,
// and the group passed in is not compared at all. The result is null when nothing below carries
// the name.
DisplayObject* findNamed(const Group& group, const QString& name) {
    for (int i = 0; i < group.numChildren(); ++i) {
        DisplayObject* child = group.child(i);
        if (child->name() == name) return child;
        if (auto* inner = dynamic_cast<Group*>(child)) {
            if (DisplayObject* found = findNamed(*inner, name)) return found;
        }
    }
    return nullptr;
}

// The application against the simulator: does the screen show what the instrument plays?
class InStepTest : public test::AppTest {
protected:
    void startOn(int port, bool waitForCheck = true) {
        ASSERT_NE(port, 0);
        startLinkedTo(Endpoint{"127.0.0.1", port});
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        // Both pointers are borrowed from the running application, so they are good only until app
        // is reset; the next startOn() sets them again.
        instrument = &myData().orvexMaster->current();
        bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        ASSERT_NE(bar, nullptr);
        if (waitForCheck) {
            ASSERT_TRUE(checked());
        }
    }

    // Frames and link passes until the last check has ended.
    bool checked() {
        // All three conditions are needed. The state alone could still be the result of an earlier
        // check, so the transfer and the link must have come to rest as well. A state that stays
        // Unknown never satisfies this.
        return test::waitUntil([this] {
            step(FrameClock::kFrameMs);
            const InStep::State state = instrument->inStep().state;
            return !instrument->transferBusy() && instrument->connection.isIdle() &&
                   (state == InStep::State::InStep || state == InStep::State::NotInStep);
        });
    }

    void tapAt(QPointF at) { TouchDriver(app->stage()).tapAt(at.x(), at.y()); }
    void tapButton(const QString& id) { tapAt(bar->button(id)->contentBounds().center()); }
    void tapStatus() { tapAt(bar->statusText().contentBounds().center()); }

    // Taps the overlay's choice with this label.
    void choose(const QString& label) {
        // Needs an open overlay whose buttons are named after their labels, since findNamed()
        // compares names and not the text shown.
        Scene* overlay = app->scenes().overlay();
        ASSERT_NE(overlay, nullptr);
        DisplayObject* button = findNamed(overlay->view(), label);
        ASSERT_NE(button, nullptr) << label.toStdString();
        tapAt(button->contentBounds().center());
    }

    QString frameStatus() {
        // The frame comes first so that the bar can take up what changed since the last one. A
        // call therefore also moves the application on by one frame.
        step(FrameClock::kFrameMs);
        return bar->statusText().text();
    }

    Instrument* instrument = nullptr;
    TopMenuBar* bar = nullptr;
};

TEST_F(InStepTest, OtherEventsOnTheInstrumentAreListedAndEachChoiceMakesThemEqual) {
    test::SimProcess sim;
    startOn(sim.port());
    // The order of the choices matters. Taking the instrument's settings leaves its own values in
    // place, so writing 4321 and 12345 again makes a difference in the second round. Sending first
    // would leave those values in the instrument, and the second round would find nothing to list.
    for (const QString& choice :
         {QString("Take instrument settings"), QString("Send screen settings")}) {
        // The screen edits events without sending them, as after editing while unlinked.
        instrument->event(2).Dur1 = 4321;
        instrument->event(5).Amp1 = 12345;
        instrument->checkSettings();
        ASSERT_TRUE(checked());
        const InStep& inStep = instrument->inStep();
        ASSERT_EQ(inStep.state, InStep::State::NotInStep);
        const auto has = [&inStep](const char* block, const char* key) {
            return std::any_of(
                inStep.differences.begin(), inStep.differences.end(),
                [&](const SettingDifference& d) { return d.block == block && d.key == key; });
        };
        // Only the presence of the two edited settings is asked for here; the full list is
        // compared with the overlay below.
        EXPECT_TRUE(has("Event 2", "Dur1"));
        EXPECT_TRUE(has("Event 5", "Amp1"));
        EXPECT_TRUE(frameStatus().startsWith("Not in step"));

        tapStatus();
        step(FrameClock::kFrameMs);
        ASSERT_EQ(app->scenes().overlayName(), sceneNames::inStep);
        // Exactly the differences, one row each, under their headings.
        auto* overlay = dynamic_cast<InStepScene*>(app->scenes().overlay());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->headings()[InStepScene::ScreenColumn]->text(), "screen");
        EXPECT_EQ(overlay->headings()[InStepScene::InstrumentColumn]->text(), "instrument");
        // The expected columns are built in the order of the differences, so equal lists also
        // prove that the three cells of a row belong to the same setting.
        QStringList names, onScreen, onInstrument;
        for (const SettingDifference& d : inStep.differences) {
            names << settingName(d);
            onScreen << d.screen;
            onInstrument << d.instrument;
        }
        EXPECT_EQ(overlay->column(InStepScene::SettingColumn), names);
        EXPECT_EQ(overlay->column(InStepScene::ScreenColumn), onScreen);
        EXPECT_EQ(overlay->column(InStepScene::InstrumentColumn), onInstrument);
        EXPECT_TRUE(names.contains("Event 2 Dur1"));

        choose(choice);
        ASSERT_TRUE(checked());
        EXPECT_EQ(instrument->inStep().state, InStep::State::InStep) << choice.toStdString();
        EXPECT_TRUE(instrument->inStep().differences.empty());
    }
}

TEST_F(InStepTest, ManyDifferencesAreAllListedAndTheListScrolls) {
    test::SimProcess sim;
    startOn(sim.port());
    // Events 1 to 20 get the values 1001 to 1020, which gives the list at least twenty rows.
    for (int n = 1; n <= 20; ++n) instrument->event(n).Dur1 = 1000 + n;
    instrument->checkSettings();
    ASSERT_TRUE(checked());
    const size_t count = instrument->inStep().differences.size();
    ASSERT_GE(count, 20u);
    tapStatus();
    // Waits out the overlay's fade, plus one frame, before the screenshot and the drag.
    step(InStepScene::kFadeMs + FrameClock::kFrameMs);
    auto* overlay = dynamic_cast<InStepScene*>(app->scenes().overlay());
    ASSERT_NE(overlay, nullptr);
    saveScreenshot("in_step_list");
    EXPECT_EQ(size_t(overlay->column(InStepScene::SettingColumn).size()), count);
    ScrollView& list = *overlay->list();
    ASSERT_FALSE(list.isLocked());
    // A drag up brings the last rows into the list's view.
    const QRectF area = list.contentBounds();
    TouchDriver(app->stage())
        .drag(QPointF(area.center().x(), area.bottom() - 10),
              QPointF(area.center().x(), area.top() + 10));
    // Gives the list time to spring back in case the drag pulled it past its end, so the offset
    // read next is a settled one.
    step(ScrollView::kSpringBackMs + FrameClock::kFrameMs);
    // The offset turns negative as the content moves up; asking for more than 10 rules out a list
    // that barely moved.
    EXPECT_LT(list.contentOffset().y(), -10);
    choose("Close");
}

TEST_F(InStepTest, TheTabOfAnInstrumentNotInStepCarriesAMarkThatCostsNoPaintWhileUnchanged) {
    test::SimProcess sim;
    startOn(sim.port());
    auto* tabs = test::findIn<InstrumentTabBar>(app->scenes().currentScene()->view());
    ASSERT_NE(tabs, nullptr);
    const RoundedRect& mark = tabs->tab(1).mark();
    EXPECT_FALSE(mark.isVisible());

    instrument->event(3).Amp2 = -4321;
    instrument->checkSettings();
    ASSERT_TRUE(checked());
    ASSERT_EQ(instrument->inStep().state, InStep::State::NotInStep);
    // One more frame lets the tab bar take up the result of the check before the mark is looked
    // at.
    step(FrameClock::kFrameMs);
    EXPECT_TRUE(mark.isVisible());
    // Inside the tab's face, in the upper right corner.
    const QRectF face = tabs->tab(1).face().contentBounds();
    EXPECT_TRUE(face.contains(mark.contentBounds()));
    EXPECT_GT(mark.contentBounds().center().x(), face.center().x());
    EXPECT_LT(mark.contentBounds().center().y(), face.center().y());

    // Frames that change nothing paint nothing, the mark included.
    for (int i = 0; i < 3; ++i) step(FrameClock::kFrameMs);
    settle();
    const int before = app->stage().paintCount();
    // A counter that stayed at zero would make the comparison below pass without proving anything.
    ASSERT_GT(before, 0);
    for (int i = 0; i < 30; ++i) step(FrameClock::kFrameMs);
    settle();
    EXPECT_EQ(app->stage().paintCount(), before);

    tapStatus();
    step(FrameClock::kFrameMs);
    choose("Send screen settings");
    ASSERT_TRUE(checked());
    ASSERT_EQ(instrument->inStep().state, InStep::State::InStep);
    step(FrameClock::kFrameMs);
    // The tab bar is looked up again instead of reusing the old pointer, so the test does not
    // depend on the screen surviving the choice.
    tabs = test::findIn<InstrumentTabBar>(app->scenes().currentScene()->view());
    ASSERT_NE(tabs, nullptr);
    EXPECT_FALSE(tabs->tab(1).mark().isVisible());
}

// A hostile instrument: the check's reads and an upload fail, and the status line counts them.
TEST_F(InStepTest, RefusedAndUnreadableAnswersAreCountedInTheStatusLine) {
    // A refused stop ends the upload before any setting goes to an output that may run.
    const struct {
        // Passed to the simulator as its only argument; it selects how the answers go wrong.
        QString option;
        QString text;
        // What the status line must end with after the upload. A text that starts with "Could not
        // stop" is not compared with a leading count.
        QString uploadText;
        // The least number of failures after the upload: 1 for the refused stop alone, 216 when
        // the read-back of all 216 settings is unreadable.
        int uploadFailures;
    } cases[] = {
        {"--bad-pin-always", "commands refused (Bad Pin).", "Could not stop Orvex Q7 - 1: BAD PIN",
         1},
        {"--nan-values", "values could not be read.", "values could not be read.", 216},
    };
    for (const auto& [option, text, uploadText, uploadFailures] : cases) {
        test::SimProcess sim({option});
        // Does not wait for a finished check: the reads fail, the state stays Unknown, and
        // checked() would never become true.
        startOn(sim.port(), false);
        const auto says = [&] {
            return test::waitUntil([&] {
                step(FrameClock::kFrameMs);
                return !instrument->transferBusy() && instrument->connection.isIdle() &&
                       bar->statusText().text().endsWith(" " + text);
            });
        };
        ASSERT_TRUE(says()) << option.toStdString() << ": " << frameStatus().toStdString();
        // Nothing could be told from reads that failed.
        EXPECT_EQ(instrument->inStep().state, InStep::State::Unknown);

        instrument->Train.Delay = 7777;
        tapButton("upload");
        // The transfer and link conditions matter most for unreadable values: the status line
        // already ends with the same words after the first check, so the text alone would not show
        // that the upload had ended.
        const auto saysOfUpload = [&] {
            return test::waitUntil([&] {
                step(FrameClock::kFrameMs);
                return !instrument->transferBusy() && instrument->connection.isIdle() &&
                       frameStatus().endsWith(uploadText);
            });
        };
        ASSERT_TRUE(saysOfUpload()) << option.toStdString() << ": " << frameStatus().toStdString();
        // Refused and unreadable answers are added together, and the status line must show that
        // sum, as in "216 values could not be read."
        const int failures = instrument->refusedCommands() + instrument->unreadableValues();
        EXPECT_GE(failures, uploadFailures) << option.toStdString();
        if (!uploadText.startsWith("Could not stop")) {
            EXPECT_EQ(frameStatus(), QString::number(failures) + " " + uploadText);
        }
        EXPECT_NE(instrument->inStep().state, InStep::State::InStep);
        // Ends the application while its simulator is still running, since sim is destroyed only
        // at the end of the round. The next startOn() then begins with a new one.
        app.reset();
    }
}

TEST_F(InStepTest, UploadIsReadBackAndVerified) {
    test::SimProcess sim;
    startOn(sim.port());
    instrument->Train.Delay = 7777;
    tapButton("upload");
    ASSERT_TRUE(checked());
    // The state could also be InStep from the check at start-up; afterUpload ties the result to
    // the upload just made.
    EXPECT_TRUE(instrument->inStep().afterUpload);
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
    EXPECT_EQ(frameStatus(), "Verified");
}

TEST_F(InStepTest, AnInstrumentThatClampsDifferentlyIsReported) {
    test::SimProcess sim({"--clamp-train-delay", "1000"});
    startOn(sim.port());
    instrument->Train.Delay = 5000;
    tapButton("upload");
    ASSERT_TRUE(checked());
    const InStep& inStep = instrument->inStep();
    // The screen keeps 5000 while the instrument limits the delay to 1000, so the read-back
    // differs in this one setting and shows it as "1.000 ms".
    ASSERT_EQ(inStep.state, InStep::State::NotInStep);
    ASSERT_EQ(inStep.differences.size(), 1u);
    EXPECT_EQ(inStep.differences[0].block, "Train");
    EXPECT_EQ(inStep.differences[0].key, "Delay");
    EXPECT_EQ(inStep.differences[0].instrument, "1.000 ms");
}

TEST_F(InStepTest, UploadPressedThreeTimesSendsOneUpload) {
    test::SimProcess sim({"--latency-ms", "1"});
    startOn(sim.port());
    // Taken before the first tap so that the exchanges of the start-up check are not counted.
    const quint64 before = instrument->connection.finishedExchanges();
    tapButton("upload");
    tapButton("upload");
    step(FrameClock::kFrameMs);
    tapButton("upload");
    // Shows that the first upload was still under way at the third tap, so the later taps really
    // met a running transfer.
    EXPECT_TRUE(instrument->transferBusy());
    EXPECT_EQ(bar->button("upload")->tint(), panelStyle::kActive);
    ASSERT_TRUE(checked());
    // One upload (stop, 216 settings, start) and its read-back (216), give or take the polls.
    const quint64 exchanges = instrument->connection.finishedExchanges() - before;
    // The bounds are 434 exchanges, inclusive, and 652, exclusive.
    EXPECT_GE(exchanges, 218u + 216u);
    // A second upload would add at least another 218; the polls add a few a second.
    EXPECT_LT(exchanges, 218u + 216u + 218u);
}

TEST_F(InStepTest, ASilentInstrumentDimsTransfersAndSaysSo) {
    // Silent from its 230th command on: after the connection's check, at the polls.
    test::SimProcess sim({"--silent-at", "230"});
    // The start-up check must still succeed: its 216 reads fit into the 229 commands answered
    // before the silence.
    startOn(sim.port());
    ASSERT_TRUE(test::waitUntil(
        [this] {
            step(FrameClock::kFrameMs);
            return instrument->connection.timeout;
        },
        20000));
    EXPECT_EQ(frameStatus(), "The instrument does not answer.");
    EXPECT_DOUBLE_EQ(bar->button("upload")->opacity(), 0.25);
    EXPECT_DOUBLE_EQ(bar->button("download")->opacity(), 0.25);
}

TEST_F(InStepTest, RestartMidUploadSendsEverySettingAgainWithoutTheStart) {
    auto sim = std::make_unique<test::SimProcess>(QStringList{"--latency-ms", "2"});
    // Kept because the second simulator must listen on the same port for the application to find
    // it again.
    const int port = sim->port();
    startOn(port);
    instrument->Train.Delay = 6543;
    const quint64 before = instrument->connection.finishedExchanges();
    tapButton("upload");
    ASSERT_TRUE(test::waitUntil([&] {
        step(FrameClock::kFrameMs);
        // More than 40 exchanges of the 218 in an upload are done, so the link breaks with some
        // settings sent and others still waiting.
        return instrument->connection.finishedExchanges() > before + 40;
    }));
    sim.reset();  // the instrument restarts with its defaults
    ASSERT_TRUE(test::waitUntil([this] {
        step(FrameClock::kFrameMs);
        // The application must notice the loss before a new simulator appears.
        return instrument->droppedBatches() > 0;
    }));
    sim = std::make_unique<test::SimProcess>(QStringList{"--port", QString::number(port)});
    ASSERT_EQ(sim->port(), port);
    ASSERT_TRUE(test::waitUntil(
        [this] {
            step(FrameClock::kFrameMs);
            return instrument->droppedBatches() > 0 && instrument->connection.connected;
        },
        20000));
    ASSERT_TRUE(checked());
    // Every setting confirmed on the new connection, and the output left stopped.
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
    EXPECT_EQ(frameStatus(), "Link dropped during upload; the output was not started.");
    ASSERT_TRUE(test::waitUntil([this] {
        step(FrameClock::kFrameMs);
        // Waits until the activity has been read, so that the two values below come from the
        // instrument.
        return instrument->activityRead;
    }));
    EXPECT_EQ(instrument->Active, "Stopped");
    EXPECT_FALSE(instrument->running);
}

}  // namespace
}  // namespace orvex
