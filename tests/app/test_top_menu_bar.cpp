/*
 * Drives the working screens' menu bar on a simulated stage and checks its look, the commands it
 * queues and the alerts and tooltips it opens. A test changes the instrument or touches a button,
 * advances the stage's clock so that the bar's per-frame update runs, then reads tints, opacities
 * and texts. Commands leave when the test runs the link, pass by pass or until it is drained, so a
 * press, its command and its answer can be checked apart. Time moves by explicit clock steps,
 * which makes limits such as the half second of a trigger light testable from both sides. Two
 * groups need no bar: the table of status messages and the counting of batch progress.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QGraphicsView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>

#include "app/app_data.h"
#include "app/layout_metrics.h"
#include "app/scenes/scene_names.h"
#include "app/ui/batch_progress.h"
#include "app/ui/menu_tooltip.h"
#include "app/ui/panel_style.h"
#include "app/ui/top_menu_bar.h"
#include "core/instrument_fixture.h"
#include "core/session/my_data.h"
#include "core/util/status_notices.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/scene.h"
#include "display/scene_manager.h"
#include "display/stage.h"
#include "display/stage_fixture.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "support/connection_probe.h"
#include "support/test_name.h"

namespace orvex {
namespace {

constexpr double kFrame = FrameClock::kFrameMs;

// A working screen reduced to its menu bar, updated on every frame as the real screens do,
// showing the instrument the test names.
class BarScene final : public Scene {
public:
    // Takes a function instead of a pointer so that the bar asks for its instrument again on later
    // frames. A test can then swap the instrument without building the scene anew.
    explicit BarScene(std::function<Instrument*()> shown) : shown_(std::move(shown)) {}
    TopMenuBar* bar = nullptr;

protected:
    // The options come from the layout, so the layout metrics must be set before a scene is shown.
    void create(const SceneParams&) override {
        TopMenuBar::Options options = TopMenuBar::Options::fromLayout();
        options.instrument = shown_;
        bar = view().add<TopMenuBar>(manager(), std::move(options));
        // The bar takes over changes of the instrument in this per-frame call. A test that sets a
        // field must therefore run at least one frame before it looks at the bar.
        view().onEveryFrame([this] { bar->update(); });
    }

private:
    std::function<Instrument*()> shown_;
};

// The bar on a 1200 × 800 stage with the four main screens, over an instrument on a scripted
// link that is connected only when a test asks.
class TopMenuBarTest : public test::InstrumentFixture {
protected:
    // The order matters: the shared data is reset first, then the layout metrics are set, and the
    // first scene is shown last, because its bar reads both the layout and the pointer in shown
    // while it is created and updated.
    TopMenuBarTest() : stage(QSize(1200, 800)), touch(stage) {
        resetMyData();
        resetAppData();
        setLayoutMetrics(appData(), 1200, 800);
        shown = instrument.get();
        stage.view()->resize(1200, 800);
        stage.view()->show();
        // What the application's mouse listener does.
        stage.addMouseHandler([](const MouseEvent& event) {
            appData().mouse.x = event.x;
            appData().mouse.y = event.y;
            return false;
        });
        scenes = std::make_unique<SceneManager>(stage);
        for (const QString& name :
             {sceneNames::train, sceneNames::event, sceneNames::home, sceneNames::help}) {
            // The inner function captures the fixture and reads shown at the time of the call, so
            // all four screens follow a later assignment to it.
            scenes->registerScene(
                name, [this] { return std::make_unique<BarScene>([this] { return shown; }); });
        }
        show(sceneNames::train);
    }
    // The scenes go first, while the shared data their bars work with is still in the state the
    // test left. The resets after that keep one test's data from reaching the next.
    ~TopMenuBarTest() override {
        scenes.reset();
        resetMyData();
        resetAppData();
    }

    // A cut of zero length replaces the screen without a fade, and the one frame after it gives
    // the new bar its first update.
    void show(const QString& name) {
        scenes->gotoScene(name, sceneChange("cut", 0));
        frames(1);
    }
    // Whole frames, for when the bar just has to notice a change; step below takes milliseconds,
    // for fades, lights and tooltips that depend on elapsed time.
    void frames(int count) { stage.clock().advance(count * kFrame); }
    void step(double ms) { stage.clock().advance(ms); }

    // The cast holds because each scene registered here is a BarScene. The bar is looked up anew
    // on each call, since a screen change replaces it; a reference kept across a change would
    // point to the old bar.
    TopMenuBar& bar() const { return *static_cast<BarScene*>(scenes->currentScene())->bar; }
    Image& button(const QString& id) const { return *bar().button(id); }
    // The origin of a button's own coordinates is its centre, so mapping (0, 0) gives the point to
    // touch.
    QPointF centreOf(const QString& id) const { return button(id).localToContent({0, 0}); }
    void tap(const QString& id) {
        const QPointF at = centreOf(id);
        touch.tapAt(at.x(), at.y());
    }
    // A button without a tint counts as white, so colours can be compared without a separate check
    // for a missing tint.
    Color tintOf(const QString& id) const { return button(id).tint().value_or(Color(1, 1, 1)); }

    // Writes the bar's strip when ORVEXQ7_SCREENSHOT_DIR names a folder, for a person to look at.
    void saveBar(const QString& name) {
        const QString folder = qEnvironmentVariable("ORVEXQ7_SCREENSHOT_DIR");
        if (folder.isEmpty()) return;
        settle();
        stage.view()
            ->grab(QRect(0, 0, 1200, 180))
            .save(QDir(folder).filePath(name + ".png"), "PNG");
    }

    // Read by the responder of the unconfirmed stop test for each line it answers, so the test can
    // switch from refusal to acceptance without installing a new responder.
    bool refuseStops = true;

    // The link and the conditions of a healthy instrument that is not generating.
    void connectHealthy() {
        // Links first and then writes the state straight into the instrument, with both read flags
        // set, instead of waiting for answers. The bar shows the result on its next frame.
        connect();
        instrument->condition.RelayClosed = true;
        instrument->condition.Enable = true;
        instrument->Active = "Stopped";
        instrument->activityRead = instrument->conditionRead = true;
    }

    // The stage stands before the touch driver and the scenes because both are built on it;
    // members are destroyed in reverse order, so it also outlives them.
    Stage stage;
    TouchDriver touch;
    std::unique_ptr<SceneManager> scenes;
    Instrument* shown = nullptr;  // what the bar shows
};

// One row of the message table: the state of the instrument and the one text expected for it.
// Several rows set more than one fault at once, which is how the ranking is tested.
struct StatusCase {
    const char* name;
    const char* revision;
    bool connected;
    double localPin;
    bool relayClosed, enable, vmon, imon;
    const char* expected;
};

class StatusTextTable : public ::testing::TestWithParam<StatusCase> {};

// Calls the text function directly on a bare instrument, with no stage or bar. The activity is the
// same in all rows, so any other text must come from the link, the PIN or a condition.
TEST_P(StatusTextTable, MostUrgentMessageWins) {
    const StatusCase& c = GetParam();
    Instrument instrument;
    instrument.connection.connected = c.connected;
    instrument.Revision = c.revision;
    instrument.localPinNumber = c.localPin;
    instrument.Active = "Generating pulses";
    instrument.activityRead = instrument.conditionRead = true;
    instrument.condition.RelayClosed = c.relayClosed;
    instrument.condition.Enable = c.enable;
    instrument.condition.Vmon = c.vmon;
    instrument.condition.Imon = c.imon;
    EXPECT_EQ(statusTextFor(instrument), c.expected);
}

constexpr double kPin = kDefaultPin;
// The rows pin this order, most urgent first: no link, bad PIN, over current, over voltage, ENABLE
// out, relay open, then the plain activity. OverCurrent sets all four faults and the current wins;
// EnableOut leaves the relay open too, and the ENABLE text wins. NoPinOnOlderFirmware has a PIN
// that differs by one, as BadPinBeatsFaults does, but with revision M1,F0 it is ignored.
INSTANTIATE_TEST_SUITE_P(
    Priorities, StatusTextTable,
    ::testing::Values(StatusCase{"Unlinked", "M2,F1", false, kPin, false, false, true, true,
                                 "No connection to Orvex Q7 (127.0.0.1:23); retrying"},
                      StatusCase{"BadPinBeatsFaults", "M2,F1", true, kPin + 1, false, false, true,
                                 true, "BAD PIN"},
                      StatusCase{"Healthy", "M2,F1", true, kPin, true, true, false, false,
                                 "Generating pulses"},
                      StatusCase{"NoPinOnOlderFirmware", "M1,F0", true, kPin + 1, true, true, false,
                                 false, "Generating pulses"},
                      StatusCase{"RelayOpen", "M2,F1", true, kPin, false, true, false, false,
                                 "Internal relay disengaged.  Toggle ENABLE button."},
                      StatusCase{"EnableOut", "M2,F1", true, kPin, false, false, false, false,
                                 "ENABLE button out."},
                      StatusCase{"OverVoltage", "M2,F1", true, kPin, false, false, true, false,
                                 "Over voltage monitor triggered."},
                      StatusCase{"OverCurrent", "M2,F1", true, kPin, false, false, true, true,
                                 "Over current monitor triggered."}),
    [](const auto& info) { return std::string(info.param.name); });

// Upload and download share one expected opacity and refresh has its own, because a link that is
// up but silent dims the transfers and leaves refresh bright.
struct LinkCase {
    const char* name;
    bool connected;
    bool timeout;
    double reach;      // opacity of upload and download
    double linkReach;  // opacity of refresh
    Color indicator;
};

class LinkTable : public TopMenuBarTest, public ::testing::WithParamInterface<LinkCase> {};

// Sets the two link flags by hand, so no traffic is needed to reach the timed-out state. The
// trigger button is checked as well: it stays at full opacity in all three cases.
TEST_P(LinkTable, DimmingAndLinkIndicator) {
    const LinkCase& c = GetParam();
    instrument->connection.connected = c.connected;
    instrument->connection.timeout = c.timeout;
    frames(1);
    for (const char* id : {"upload", "download"}) {
        EXPECT_DOUBLE_EQ(button(id).opacity(), c.reach) << id;
    }
    EXPECT_DOUBLE_EQ(button("refresh").opacity(), c.linkReach);
    EXPECT_EQ(tintOf("refresh"), c.indicator);
    EXPECT_DOUBLE_EQ(button("triggerNone").opacity(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkTable,
    ::testing::Values(LinkCase{"Connected", true, false, 1, 1, panelStyle::kActive},
                      LinkCase{"NotConnected", false, false, 0.25, 0.25, panelStyle::kResting},
                      // A silent instrument cannot take a transfer either.
                      LinkCase{"TimedOut", true, true, 0.25, 1, panelStyle::kResting}),
    [](const auto& info) { return std::string(info.param.name); });

// Walks one bar through worsening states without resetting between them, so later steps have
// several faults at once.
TEST_F(TopMenuBarTest, StatusTextFollowsTheInstrument) {
    // While the link is down it is named, with where it is tried.
    instrument->InstrumentName = "Orvex Q7 - 1";
    instrument->connection.address = "10.0.0.5";
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "No connection to Orvex Q7 - 1 (10.0.0.5:23); retrying");
    instrument->connection.address = "::1";
    // The second address holds colons itself, so it is put in square brackets to keep the port
    // apart: ::1 with port 2323 reads [::1]:2323.
    instrument->connection.port = 2323;
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "No connection to Orvex Q7 - 1 ([::1]:2323); retrying");
    // This is a long message for the bar, so it must also fit the two lines the status text has.
    EXPECT_TRUE(bar().statusText().fitsIn(bar().statusText().text(), 2));
    saveBar("topbar_disconnected");

    connectHealthy();
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "Stopped");
    saveBar("topbar_connected");

    instrument->condition.RelayClosed = false;
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "Internal relay disengaged.  Toggle ENABLE button.");
    saveBar("topbar_relay");

    // The relay is still open from the step before, and now the PIN is wrong and the current
    // monitor has triggered as well. The PIN message must win over both conditions.
    instrument->localPinNumber = kDefaultPin + 1;
    instrument->condition.Imon = true;
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "BAD PIN");
    saveBar("topbar_badpin");
}

TEST_F(TopMenuBarTest, ANoticeWithAnActionShowsItsButtonAndATapRunsIt) {
    connectHealthy();
    // Notices are kept outside the fixture, so one left by an earlier test is removed before this
    // one is posted.
    StatusNotices::clear();
    int runs = 0;
    StatusNotices::Notice notice;
    notice.text = "Moved Protocol - Current-20260315-101010.orvexq7 to the trash";
    // Names the part of the text that may be shortened. The words around it must survive, which
    // the checks of the start and the end of the shown text rely on.
    notice.shortenable = "Protocol - Current-20260315-101010.orvexq7";
    notice.action = "Undo";
    notice.showMs = 8000;
    notice.onAction = [&runs] { ++runs; };
    StatusNotices::answer(notice);
    frames(1);
    const Text& status = bar().statusText();
    EXPECT_TRUE(bar().noticeAction().isVisible());
    EXPECT_EQ(bar().noticeActionText().text(), "Undo");
    // The text makes room for the button and stays within two lines, its name shortened in
    // the middle if it must be, never cut at an end.
    EXPECT_LE(status.contentBounds().right(), bar().noticeAction().contentBounds().left());
    EXPECT_TRUE(status.fitsIn(status.text(), 2));
    EXPECT_TRUE(status.text().startsWith("Moved Protocol"));
    EXPECT_TRUE(status.text().endsWith(".orvexq7 to the trash"));
    saveBar("topbar_undo");
    const QPointF at = bar().noticeAction().contentBounds().center();
    // The clock has moved by a frame, far less than the 8000 ms the notice may stay, so its
    // disappearance after the tap comes from the action and not from its time running out.
    touch.tapAt(at.x(), at.y());
    frames(1);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(bar().noticeAction().isVisible());
    EXPECT_EQ(status.text(), "Stopped");
}

// Swaps the instrument behind the bar with no screen change. The second instrument has no link, so
// both the text and the dimmed upload button must switch with it and then switch back.
TEST_F(TopMenuBarTest, StatusFollowsTheCurrentInstrumentWithoutRedrawing) {
    connectHealthy();
    frames(1);
    Instrument other;
    shown = &other;
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "No connection to Orvex Q7 (127.0.0.1:23); retrying");
    EXPECT_DOUBLE_EQ(button("upload").opacity(), 0.25);
    // The other instrument lives only inside this test, so the bar is pointed back to the
    // fixture's before it goes.
    shown = instrument.get();
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "Stopped");
}

// The silence has to outlast the link: the message must stay the same, with no repaint, while the
// link times out, drops, comes back and is still unanswered.
TEST_F(TopMenuBarTest, ASilentInstrumentIsSaidSilentThroughItsReconnectWithoutRepaints) {
    connectHealthy();
    frames(1);
    // From now on the instrument answers nothing; its link is stepped pass by pass.
    peer->responder = [](const QByteArray&) { return QList<QByteArray>{}; };
    // Queues a request that will get no answer; without something outstanding the link would have
    // nothing to time out on.
    instrument->getStatus();
    Connection& link = instrument->connection;
    auto pass = [&] {
        link.runPass();
        frames(1);
    };
    while (!link.timeout) pass();
    settle();
    EXPECT_EQ(bar().statusText().text(), "The instrument does not answer.");
    // Taken once the silent message has been drawn, so any paint from here on means that the bar
    // changed during the reconnect.
    const int paints = stage.paintCount();
    // Through the drop that the silence causes, the reconnect and the silent passes after it.
    bool dropped = false;
    // Stops once the link has dropped, is back and has more than five silent passes behind it. The
    // limit of 220 passes keeps a link that does not recover from hanging the test; the assertions
    // below then report it.
    for (int i = 0; i < 220 && !(dropped && link.connected && link.silentPasses() > 5); ++i) {
        // The link's state is read before the pass, so a drop is noted on the round after the pass
        // that caused it.
        dropped = dropped || !link.connected;
        pass();
    }
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(link.connected);
    // The new link has not timed out yet, but the bar must still call the instrument silent. The
    // message therefore cannot rest on this flag alone.
    ASSERT_FALSE(link.timeout);
    settle();
    EXPECT_EQ(stage.paintCount(), paints);
    EXPECT_EQ(bar().statusText().text(), "The instrument does not answer.");
    // Linked but silent: transfers are dimmed while refresh stays bright, in its resting colour.
    EXPECT_DOUBLE_EQ(button("upload").opacity(), 0.25);
    EXPECT_DOUBLE_EQ(button("refresh").opacity(), 1);
    EXPECT_EQ(tintOf("refresh"), panelStyle::kResting);
}

struct DangerCase {
    const char* active;
    Color tint;
    double opacity;
};

class DangerTable : public TopMenuBarTest, public ::testing::WithParamInterface<DangerCase> {};

// The instrument is not linked here, so the light follows the activity text alone. The rows have
// the word dangerous in capitals and in small letters, and both must light it; ordinary pulses
// leave it dim.
TEST_P(DangerTable, WarningLightsOnlyForDangerousOutput) {
    instrument->Active = GetParam().active;
    frames(1);
    EXPECT_EQ(tintOf("status"), GetParam().tint);
    EXPECT_DOUBLE_EQ(button("status").opacity(), GetParam().opacity);
}

INSTANTIATE_TEST_SUITE_P(
    Activities, DangerTable,
    ::testing::Values(DangerCase{"DANGEROUS PULSES", panelStyle::kDanger, 1},
                      DangerCase{"Generating dangerous pulses", panelStyle::kDanger, 1},
                      DangerCase{"Generating pulses", panelStyle::kResting, 0.25},
                      DangerCase{"", panelStyle::kResting, 0.25}),
    [](const auto& info) { return test::testName(info.param.active); });

// Ten frames turn the icon by 30 degrees, so it moves 3 degrees a frame. After the queue is
// drained, ten more frames must leave it at 30: it neither turns on nor springs back to 0.
TEST_F(TopMenuBarTest, SpinnerTurnsOnlyWhileABacklogIsBeingSent) {
    connectHealthy();
    frames(1);
    EXPECT_DOUBLE_EQ(button("refresh").rotation(), 0);
    tap("download");
    instrument->connection.runPass();  // the first read goes out
    ASSERT_TRUE(instrument->connection.isExchanging());
    frames(10);
    EXPECT_NEAR(button("refresh").rotation(), 30, 1e-9);
    drain();
    frames(10);
    EXPECT_NEAR(button("refresh").rotation(), 30, 1e-9);  // stays where it stopped
}

// The light has two phases: it stays on for as long as the command is unanswered, here 2000 ms,
// and then for half a second more, counted from the frame that sees the acknowledgement.
TEST_F(TopMenuBarTest, SingleTriggerStaysLitUntilHalfASecondAfterTheAcknowledgement) {
    connectHealthy();
    frames(1);
    EXPECT_EQ(tintOf("triggerNone"), panelStyle::kActive);
    tap("triggerOnce");
    EXPECT_EQ(instrument->trigger, "once");
    frames(1);
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kActive);
    EXPECT_EQ(tintOf("triggerNone"), panelStyle::kResting);
    step(2000);  // not yet acknowledged
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kActive);

    drain();
    ASSERT_EQ(instrument->trigger, "none");
    frames(1);
    // The trigger is already back to none, so its button lights at once while the single trigger's
    // light is still running out; for that time both are lit.
    EXPECT_EQ(tintOf("triggerNone"), panelStyle::kActive);
    step(470);
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kActive);
    // 470 and 40 make 510 ms since the bar saw the acknowledgement, just past the half second.
    step(40);
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kResting);
    // One command in all: the return to none after the acknowledgement happens locally and sends
    // nothing.
    EXPECT_EQ(commands(), std::vector<QString>{QString::number(kDefaultPin) + " s t o"});
}

// The trigger goes from none to once and back between two frames, so a bar that merely compared
// the trigger on each frame would miss it. The press itself must start the light.
TEST_F(TopMenuBarTest, SingleTriggerLightsForHalfASecondFromThePressAgainstAnInstantAnswer) {
    connectHealthy();
    frames(1);
    tap("triggerOnce");
    drain();  // acknowledged before the bar's next frame
    ASSERT_EQ(instrument->trigger, "none");
    frames(1);
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kActive);
    step(450);
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kActive);
    step(60);
    EXPECT_EQ(tintOf("triggerOnce"), panelStyle::kResting);
}

struct TriggerCase {
    const char* button;
    const char* trigger;
    const char* command;
};

// The single trigger is left out of this table because it falls back to none when it is
// acknowledged, while these three settings stay.
class TriggerTable : public TopMenuBarTest, public ::testing::WithParamInterface<TriggerCase> {};

// Both the stored trigger and the command are checked, because none and stop send the same command
// and differ just in the trigger kept on the instrument.
TEST_P(TriggerTable, ButtonSendsItsTriggerAndLightsAlone) {
    connectHealthy();
    tap(GetParam().button);
    drain();
    frames(1);
    EXPECT_EQ(instrument->trigger, GetParam().trigger);
    EXPECT_EQ(commands(),
              std::vector<QString>{QString::number(kDefaultPin) + " " + GetParam().command});
    for (const char* id : {"triggerNone", "triggerFreeRun", "triggerStop"}) {
        EXPECT_EQ(tintOf(id),
                  QString(id) == GetParam().button ? panelStyle::kActive : panelStyle::kResting)
            << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerTable,
                         ::testing::Values(TriggerCase{"triggerNone", "none", "s t n"},
                                           TriggerCase{"triggerFreeRun", "freeRun", "s t f"},
                                           TriggerCase{"triggerStop", "stop", "s t n"}),
                         [](const auto& info) { return test::testName(info.param.button); });

// Follows the highlight through the screens. The home button has a double role: it leads home from
// elsewhere, and from home to the configure screen, where it stays highlighted.
TEST_F(TopMenuBarTest, NavigationHighlightAndTheHomeButton) {
    EXPECT_EQ(tintOf("train"), panelStyle::kActive);
    EXPECT_EQ(tintOf("home"), panelStyle::kResting);

    tap("train");  // already there
    EXPECT_FALSE(scenes->isChanging());

    tap("home");
    EXPECT_TRUE(scenes->isChanging());
    // The fade takes 400 ms; the extra frame makes sure that the manager has finished it before
    // the current screen is read.
    step(400 + kFrame);
    ASSERT_EQ(scenes->currentSceneName(), sceneNames::home);
    EXPECT_EQ(tintOf("home"), panelStyle::kActive);
    EXPECT_EQ(tintOf("train"), panelStyle::kResting);

    tap("home");  // home on the home screen opens the configure screen
    step(400 + kFrame);
    ASSERT_EQ(scenes->currentSceneName(), sceneNames::help);
    EXPECT_EQ(tintOf("home"), panelStyle::kActive);

    tap("home");  // and from there it goes home again
    step(400 + kFrame);
    EXPECT_EQ(scenes->currentSceneName(), sceneNames::home);

    tap("event");
    step(400 + kFrame);
    ASSERT_EQ(scenes->currentSceneName(), sceneNames::event);
    EXPECT_EQ(tintOf("event"), panelStyle::kActive);
    EXPECT_EQ(tintOf("home"), panelStyle::kResting);
}

// Looks once in the middle of the 400 ms fade, when the change must still be running, and once a
// frame after its end.
TEST_F(TopMenuBarTest, ScreenChangeFades) {
    tap("event");
    step(200);
    EXPECT_TRUE(scenes->isChanging());
    step(200 + kFrame);
    EXPECT_FALSE(scenes->isChanging());
    EXPECT_EQ(scenes->currentSceneName(), sceneNames::event);
}

struct SlideCase {
    const char* name;
    double dx, dy;  // in button sizes
    bool acts;
};

class SlideTable : public TopMenuBarTest, public ::testing::WithParamInterface<SlideCase> {};

// Offsets are in button widths from the centre, so the edge lies at 0.5: a slide of 0.45 is still
// inside and the press acts, one of 0.55 is outside and cancels it.
TEST_P(SlideTable, PressThatSlidesOffDoesNothing) {
    connectHealthy();
    const QPointF from = centreOf("triggerFreeRun");
    const double size = bar().options().bWidth;
    const QPointF to = from + QPointF(GetParam().dx * size, GetParam().dy * size);
    touch.pressAt(from.x(), from.y());
    // A held button is drawn at half opacity. The check at the end expects full opacity again,
    // whether the press acted or was cancelled.
    EXPECT_DOUBLE_EQ(button("triggerFreeRun").opacity(), 0.5);
    touch.moveTo(to.x(), to.y());
    touch.moveTo(from.x(), from.y());  // coming back does not revive the press
    touch.releaseAt(from.x(), from.y());
    EXPECT_EQ(instrument->trigger, GetParam().acts ? "freeRun" : "none");
    EXPECT_DOUBLE_EQ(button("triggerFreeRun").opacity(), 1);
}

INSTANTIATE_TEST_SUITE_P(Slides, SlideTable,
                         ::testing::Values(SlideCase{"Inside", 0.45, 0.45, true},
                                           SlideCase{"OffSideways", 0.55, 0, false},
                                           SlideCase{"OffDownwards", 0, 0.55, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Neither button may act: the first lost its press and the second never had one. An empty queue
// shows that nothing was sent for either.
TEST_F(TopMenuBarTest, ReleaseOnAButtonThatWasNotPressedDoesNothing) {
    connectHealthy();
    const QPointF from = centreOf("triggerFreeRun");
    const QPointF to = centreOf("triggerStop");
    touch.drag(from, to);
    EXPECT_EQ(instrument->trigger, "none");
    EXPECT_EQ(instrument->connection.queuedCount(), 0u);
}

// The commands without their PIN prefix.
std::vector<QString> withoutPin(const std::vector<QString>& commands) {
    std::vector<QString> plain;
    const QString prefix = QString::number(kDefaultPin) + " ";
    for (const QString& command : commands) {
        // A line without the prefix is kept as it is, so a command that went out without its PIN
        // still shows up in the comparison.
        plain.push_back(command.startsWith(prefix) ? command.mid(prefix.size()) : command);
    }
    return plain;
}

// The start must come last, after the settings have been read back. The 434 lines are one stop at
// index 0, 216 writes at 1 to 216, 216 reads at 217 to 432 and the start at 433.
TEST_F(TopMenuBarTest, UploadStopsSendsReadsBackAndOnlyThenStarts) {
    connectHealthy();
    frames(1);
    tap("upload");
    drain();
    // Stop, every setting, every setting read back, and the start once they all matched.
    const std::vector<QString> sent = withoutPin(commands());
    ASSERT_EQ(sent.size(), 217u + 216u + 1u);
    EXPECT_EQ(sent.front(), "s a s");
    // The value may be negative, have a fraction or use an exponent; the two numbers before it
    // must be plain digits.
    const QRegularExpression write("^s m \\d+ \\d+ -?[0-9.e+-]+$");
    for (size_t i = 1; i < 217; ++i) {
        EXPECT_TRUE(write.match(sent[i]).hasMatch()) << sent[i].toStdString();
    }
    const QRegularExpression read("^g m \\d+ \\d+$");
    for (size_t i = 217; i < 217 + 216; ++i) {
        EXPECT_TRUE(read.match(sent[i]).hasMatch()) << sent[i].toStdString();
    }
    EXPECT_EQ(sent.back(), "s a r");
    EXPECT_TRUE(instrument->running);
}

// Presses and releases one of an alert's buttons as the mouse would.
void clickAlertButton(Alert& alert, const QString& label) {
    for (QAbstractButton* b : alert.messageBox()->buttons()) {
        if (b->text() != label) continue;
        const QPointF centre = QRectF(b->rect()).center();
        // The press names the left button as held and the release names none, as Qt reports a real
        // click. Both go straight to the widget, so the click is handled before this function
        // returns.
        QMouseEvent press(QEvent::MouseButtonPress, centre, b->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, b->mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &press);
        QCoreApplication::sendEvent(b, &release);
        return;
    }
    // Marks the test as failed but does not end it, so a wrong label is reported by name.
    ADD_FAILURE() << "no button " << label.toStdString();
}

TEST_F(TopMenuBarTest, SettingsThatCannotPlayAsDrawnAreSentOnlyAfterTheUserSaysSo) {
    connectHealthy();
    instrument->Train.Type = QString("uniform");
    // The uniform train plays event 2, so it is this event's timing that the upload has to
    // question.
    instrument->EventList.Uniform = 2;
    Event& e = instrument->event(2);
    e.Type = QString("biphasic");
    // The pulse takes 1000 + 1000 + 1000 = 3000 µs, longer than the period of 2000 µs set below;
    // these are the 3.000 ms and 2.000 ms in the alert.
    e.Dur1 = e.Intr = e.Dur2 = 1000;
    e.Period = 2000;
    frames(1);

    tap("upload");
    tap("upload");  // a second press while the alert is open asks nothing more
    ASSERT_EQ(stage.pendingAlerts().size(), 1u);
    Alert& cancelled = *stage.pendingAlerts().front();
    EXPECT_EQ(cancelled.title(), "Orvex Q7");
    EXPECT_EQ(cancelled.message(),
              "These settings cannot play as drawn:\n"
              "Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms\n\n"
              "Send them anyway?");
    EXPECT_EQ(cancelled.buttons(), (QStringList{"Cancel", "Send"}));
    // Cancel must leave the link untouched, even after more frames and a full drain.
    clickAlertButton(cancelled, "Cancel");
    frames(2);
    drain();
    EXPECT_TRUE(stage.pendingAlerts().empty());
    EXPECT_TRUE(commands().empty());

    tap("upload");
    ASSERT_EQ(stage.pendingAlerts().size(), 1u);
    clickAlertButton(*stage.pendingAlerts().front(), "Send");
    EXPECT_TRUE(commands().empty());  // sent on the bar's next frame
    frames(1);
    drain();
    // Stop, every setting and the read-back.
    const std::vector<QString> sent = withoutPin(commands());
    // A lower bound, unlike the exact count of a plain upload: the stop, the writes and the
    // read-back must be there, and what follows them is left open.
    ASSERT_GE(sent.size(), 217u + 216u);
    EXPECT_EQ(sent.front(), "s a s");
    // One of the writes carries 2000, the figure given to the period above: the settings go out as
    // drawn, not adjusted to fit.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "s m 11 5 2000"), sent.end());
}

// The alert belongs to the stage and outlives the bar that opened it. Its answer may then find no
// bar, and must neither reach the destroyed one nor send anything.
TEST_F(TopMenuBarTest, AnAnswerThatComesAfterTheBarHasGoneSendsNothing) {
    connectHealthy();
    instrument->Train.Type = QString("uniform");
    instrument->EventList.Uniform = 1;
    instrument->event(1).Period = 100;  // the default biphasic pulse takes 3 ms
    frames(1);
    tap("upload");
    ASSERT_EQ(stage.pendingAlerts().size(), 1u);
    Alert& alert = *stage.pendingAlerts().front();
    show(sceneNames::event);  // the train screen and its bar go
    clickAlertButton(alert, "Send");
    frames(2);
    drain();
    EXPECT_TRUE(commands().empty());
}

// One button does both jobs, depending on whether the instrument is running. Its tint has three
// states: resting, active, and danger once the activity speaks of dangerous pulses.
TEST_F(TopMenuBarTest, TheStartControlStartsAndStopsAndShowsTheOutput) {
    connectHealthy();
    frames(1);
    EXPECT_EQ(tintOf("run"), panelStyle::kResting);
    tap("run");
    drain();
    EXPECT_EQ(withoutPin(commands()), std::vector<QString>{"s a r"});
    ASSERT_TRUE(instrument->running);
    frames(1);
    EXPECT_EQ(tintOf("run"), panelStyle::kActive);
    instrument->Active = "Generating dangerous pulses";
    frames(1);
    EXPECT_EQ(tintOf("run"), panelStyle::kDanger);
    // Clears the record of the start, so the next check sees just what the second tap sends.
    peer->commands.clear();
    tap("run");
    drain();
    EXPECT_EQ(withoutPin(commands()), std::vector<QString>{"s a s"});
    EXPECT_FALSE(instrument->running);
}

TEST_F(TopMenuBarTest, AnUnconfirmedStopIsNamedInRedUntilAStopIsConfirmed) {
    connectHealthy();
    // Echoes a stop and then refuses it; other lines get the fixture's normal answer. The end of
    // the line is compared because the PIN stands in front of the command.
    peer->responder = [this](const QByteArray& line) -> QList<QByteArray> {
        if (line.endsWith("s a s") && refuseStops) return {line, "Bad Pin"};
        return answer(line);
    };
    // Set by hand so that the tap on the button means stop and not start. The second attempt below
    // sets it again for the same reason.
    instrument->running = true;
    tap("run");
    drain();
    frames(1);
    EXPECT_EQ(bar().statusText().text(), "Could not stop Orvex Q7: BAD PIN");
    EXPECT_EQ(bar().statusText().style().color, panelStyle::kDangerText);
    refuseStops = false;
    instrument->running = true;
    tap("run");
    drain();
    frames(1);
    EXPECT_NE(bar().statusText().text(), "Could not stop Orvex Q7: BAD PIN");
}

// The total of 217 is the stop and the 216 writes. The read-back that follows is not counted, so
// the progress goes while the queue still holds commands.
TEST_F(TopMenuBarTest, UploadProgressCountsUpAndDisappears) {
    connectHealthy();
    frames(1);
    EXPECT_FALSE(bar().progressText().isVisible());
    const quint64 before = instrument->connection.finishedExchanges();
    tap("upload");
    frames(1);
    // Nothing finished yet: no count that has not moved.
    EXPECT_FALSE(bar().progressText().isVisible());
    // Runs the link until its first exchange has finished, in ten passes at most; if none
    // finishes, the text check below fails.
    for (int pass = 0; pass < 10 && instrument->connection.finishedExchanges() == before; ++pass)
        instrument->connection.runPass();
    frames(1);
    // The first finished exchange shows at once.
    EXPECT_EQ(bar().progressText().text(), "Upload 1/217");
    EXPECT_TRUE(bar().progressText().isVisible());
    saveBar("topbar_upload");

    int last = 0;
    bool sawMiddle = false;
    while (instrument->connection.queuedCount() > 0) {
        instrument->connection.runPass();
        frames(1);
        const QString text = bar().progressText().text();
        // An empty text means that the batch is over, though the read-back may still be queued.
        if (text.isEmpty()) break;
        const QRegularExpressionMatch m = QRegularExpression("^Upload (\\d+)/217$").match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const int done = m.captured(1).toInt();
        EXPECT_GE(done, last);
        last = done;
        // Looks for a count from the middle, so a display that jumped from the first command to
        // the last would fail.
        sawMiddle = sawMiddle || text == "Upload 120/217";
    }
    EXPECT_TRUE(sawMiddle);
    EXPECT_EQ(last, 216);  // the last count before the batch ends and its count goes
    EXPECT_FALSE(bar().progressText().isVisible());
    drain();
    frames(1);
    EXPECT_EQ(bar().progressText().text(), "");
}

TEST_F(TopMenuBarTest, DownloadProgressEndsWhenTheLinkDrops) {
    connectHealthy();
    tap("download");
    // The first pass just sends a read and each later one completes an exchange, so 18 passes give
    // a count of 17.
    for (int i = 0; i < 18; ++i) instrument->connection.runPass();
    frames(1);
    EXPECT_EQ(bar().progressText().text(), "Download 17/218");
    instrument->connection.connected = false;
    frames(1);
    EXPECT_FALSE(bar().progressText().isVisible());
    // The link coming back must not bring the old count with it: a dropped batch is over for good.
    instrument->connection.connected = true;
    frames(1);
    EXPECT_FALSE(bar().progressText().isVisible());
}

// No link is made in this test, so the presses meet dimmed buttons. They must queue nothing that
// could go out later, on a reconnect.
TEST_F(TopMenuBarTest, WhileUnlinkedUploadQueuesNothingAndShowsNoProgress) {
    frames(1);
    tap("upload");
    tap("download");
    frames(1);
    EXPECT_EQ(instrument->connection.queuedCount(), 0u);
    EXPECT_FALSE(bar().progressText().isVisible());
    EXPECT_TRUE(bar().statusText().text().startsWith("No connection to "));
}

// The single trigger is set on the instrument without a command, so no acknowledgement can end its
// light. The bar is then in a lit but unchanging state, in which 60 frames must cause no paint.
TEST_F(TopMenuBarTest, IdleBarRepaintsNothing) {
    connectHealthy();
    instrument->trigger = "once";
    frames(2);
    // Waits for a first paint; a count taken before it would blame the idle frames for the initial
    // drawing.
    ASSERT_TRUE(waitUntil([this] { return stage.paintCount() > 0; }));
    settle();
    const int before = stage.paintCount();
    frames(60);
    settle();
    EXPECT_EQ(stage.paintCount(), before);
}

// Three commands are already queued and the batch adds five. After 3 answers the batch itself has
// 0 of 5 done and shows nothing, after 5 it shows 2/5, and after 8 it is finished and its text is
// empty.
TEST(BatchProgress, CountsPastTheCommandsAheadAndEndsForGood) {
    Connection link;
    link.connected = true;
    auto leave = [&link](int count) {
        for (int i = 0; i < count; ++i) {
            ConnectionProbe::answerHead(link);
        }
    };
    for (int i = 0; i < 3; ++i) ConnectionProbe::place(link, {});
    BatchProgress progress;
    // The total comes from what this function queues while start runs, so commands placed earlier
    // do not count towards it.
    progress.start(link, "Upload", [&link] {
        for (int i = 0; i < 5; ++i) ConnectionProbe::place(link, {});
    });
    EXPECT_EQ(progress.total(), 5);
    EXPECT_EQ(progress.text(link), "");  // nothing finished: no frozen count
    leave(3);                            // only the commands ahead
    EXPECT_EQ(progress.text(link), "");
    leave(2);
    EXPECT_EQ(progress.text(link), "Upload 2/5");
    leave(3);
    EXPECT_EQ(progress.text(link), "");
    EXPECT_FALSE(progress.isRunning());

    link.connected = false;
    progress.start(link, "Download", [] {});  // an unlinked instrument queues nothing
    EXPECT_EQ(progress.text(link), "");
}

// No tooltip at 900 ms of rest and one at 1100 ms, so the delay lies between the two.
TEST_F(TopMenuBarTest, TooltipAfterMoreThanASecondOfRest) {
    const QPointF at = centreOf("triggerNone");
    touch.hoverTo(at.x(), at.y());
    step(900);
    EXPECT_FALSE(MenuTooltip::forStage(stage).isActive());
    step(200);
    MenuTooltip& tooltip = MenuTooltip::forStage(stage);
    ASSERT_TRUE(tooltip.isActive());
    EXPECT_EQ(tooltip.text(), "External trigger.");
    EXPECT_DOUBLE_EQ(tooltip.x(), at.x());
    EXPECT_DOUBLE_EQ(tooltip.opacity(), 1);
    // The last child of the root is drawn on top, so the tooltip covers the screen beneath it.
    EXPECT_EQ(stage.root().indexOf(&tooltip), stage.root().numChildren() - 1);
    saveBar("topbar_tooltip");

    touch.hoverTo(at.x() + 3, at.y() + 2);  // it stays while the pointer moves on the button
    frames(1);
    EXPECT_TRUE(tooltip.isActive());
    touch.hoverTo(at.x() + 300, at.y() + 300);  // and goes as the pointer leaves it
    frames(1);
    EXPECT_FALSE(tooltip.isActive());
    EXPECT_DOUBLE_EQ(tooltip.opacity(), 0);
}

class TooltipPlacement : public TopMenuBarTest,
                         public ::testing::WithParamInterface<const char*> {};

// The button's tooltip must stay within the 1200 pixel width and clear of all the buttons listed,
// not just its own.
TEST_P(TooltipPlacement, OpensBelowTheBarInAtMostTwoLinesAndCoversNoButton) {
    const QPointF at = centreOf(GetParam());
    touch.hoverTo(at.x(), at.y());
    step(1100);
    MenuTooltip& tooltip = MenuTooltip::forStage(stage);
    ASSERT_TRUE(tooltip.isActive());
    const QRectF box = tooltip.contentBounds();
    EXPECT_GE(box.left(), 0);
    EXPECT_LE(box.right(), 1200);
    for (const char* id :
         {"upload", "download", "refresh", "status", "stopAll", "triggerNone", "triggerOnce",
          "triggerFreeRun", "triggerStop", "home", "train", "event"}) {
        EXPECT_FALSE(box.intersects(bar().button(id)->contentBounds())) << id;
    }
    // The bar's lower edge is its middle plus half its height; the box must begin below that.
    EXPECT_GT(box.top(), bar().options().midY + bar().options().mHeight / 2);
    const Text& label = *tooltip.label();
    // At a text size of 20 the limit is 58 pixels, which leaves two lines their spacing but has no
    // room for a third.
    EXPECT_LT(label.height(), 2.9 * label.style().size) << "more than two lines";
    EXPECT_TRUE(tooltip.text().endsWith('.'));
}

INSTANTIATE_TEST_SUITE_P(Buttons, TooltipPlacement,
                         ::testing::Values("upload", "download", "refresh", "status", "stopAll",
                                           "triggerNone", "triggerOnce", "triggerFreeRun",
                                           "triggerStop", "home", "train", "event"),
                         [](const auto& info) { return test::testName(info.param); });

TEST_F(TopMenuBarTest, TooltipClosesWhenAnAlertOpensOrATouchBegins) {
    const QPointF at = centreOf("status");
    touch.hoverTo(at.x(), at.y());
    step(1100);
    MenuTooltip& tooltip = MenuTooltip::forStage(stage);
    ASSERT_TRUE(tooltip.isActive());
    Alert& alert = stage.showAlert("Orvex Q7", "DANGEROUS OUTPUT", {"Cancel", "OK"});
    frames(1);
    EXPECT_FALSE(tooltip.isActive());
    // Longer than the delay that opened the tooltip before, so its absence is due to the alert and
    // not to a short wait.
    step(1100);  // the pointer still rests on the button: nothing opens over the alert
    EXPECT_FALSE(tooltip.isActive());
    alert.answer(0);
    // The pointer has not moved since, so resting on the button is enough to open the tooltip
    // again once the alert is answered.
    step(1100);
    ASSERT_TRUE(tooltip.isActive());
    touch.pressAt(at.x(), at.y());
    frames(1);
    EXPECT_FALSE(tooltip.isActive());
    touch.releaseAt(at.x(), at.y());
}

// Compares addresses: the stage must hand out the same tooltip after the screen change. Were it a
// child of a screen's view, it would be destroyed with that screen.
TEST_F(TopMenuBarTest, TooltipOutlivesTheScreenThatShowedIt) {
    MenuTooltip& first = MenuTooltip::forStage(stage);
    tap("event");
    step(400 + kFrame);
    EXPECT_EQ(&MenuTooltip::forStage(stage), &first);
    EXPECT_NE(first.parent(), &scenes->currentScene()->view());
}

class TooltipEdgeTable : public TopMenuBarTest,
                         public ::testing::WithParamInterface<const char*> {};

// Uses the first and the last button, whose centred tooltips would reach over the left and the
// right edge.
TEST_P(TooltipEdgeTable, TooltipIsPulledInFromTheEdges) {
    const QPointF at = centreOf(GetParam());
    touch.hoverTo(at.x(), at.y());
    step(1100);
    MenuTooltip& tooltip = MenuTooltip::forStage(stage);
    ASSERT_TRUE(tooltip.isActive());
    // Pulled in just far enough for the whole box to stay on the screen.
    const QRectF box = tooltip.contentBounds();
    // Takes the smaller of the two margins, so one check serves both sides: a box from 2 to 190
    // has margins of 2 and 1010, and the 2 counts. It must lie between 0 and 4 pixels.
    EXPECT_NEAR(std::min(box.left(), 1200 - box.right()), 0, 4);
    EXPECT_GE(std::min(box.left(), 1200 - box.right()), 0);
    // Shows that the tooltip really was moved away from the button's centre, and did not just
    // happen to fit there.
    EXPECT_GT(std::abs(tooltip.x() - at.x()), 1);
}

INSTANTIATE_TEST_SUITE_P(Edges, TooltipEdgeTable, ::testing::Values("upload", "event"),
                         [](const auto& info) { return test::testName(info.param); });

TEST_F(TopMenuBarTest, NoTooltipWithoutPointerMovement) {
    step(5000);  // a device without a mouse: the pointer never leaves its start
    EXPECT_FALSE(MenuTooltip::forStage(stage).isActive());
}

}  // namespace
}  // namespace orvex
