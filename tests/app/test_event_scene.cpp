/*
 * Drives the event screen through simulated touches and checks what comes of them in the event's
 * values, the chart's geometry and the commands sent to the stimulator. A typical test gives an
 * event a known pulse with shape(), builds the screen with open(), drags or taps through the touch
 * driver, and then reads the event or the chart back. Tests about sending also call connect()
 * first and empty the command log with sent() just before the action they measure. Drag distances,
 * expected values and labels all rest on the fixed scales that the fixture sets, so a change to
 * those moves the numbers in many tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "accepting_link.h"
#include "app/app_data.h"
#include "app/banner/banner.h"
#include "app/banner/relay_buttons.h"
#include "app/charts/pulse_glyph.h"
#include "app/charts/stimulus_chart.h"
#include "app/keypad/keypad.h"
#include "app/keypad/keypad_key.h"
#include "app/scenes/event_scene.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/instrument_tab_bar.h"
#include "app/ui/menu_tooltip.h"
#include "app_fixture.h"
#include "core/model/charge_figures.h"
#include "core/session/instrument_master.h"
#include "display/container.h"
#include "display/image.h"
#include "display/polyline.h"
#include "display/rect.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "display/touch_driver.h"
#include "support/test_name.h"

namespace orvex {
namespace {

constexpr double kTimeStep = 10;
constexpr double kAmpStep = 10000;
// An event goes out whole: type, delay, both durations, both amplitudes, interval, period and
// quantity.
constexpr size_t kEventCommands = 9;

// The event screen at 1200 × 800: a chart 720 × 480 whose left edge is at x 108 and whose centre
// line is at y 360. A period of 720 µs and a scale of 0.001 units per µV make one time step 10
// units across and one amplitude step 10 units up.
class EventScreenTest : public test::AppTest {
protected:
    // The touch driver can be made only once start() has given the app a stage, and the two
    // seconds let the app reach the train screen. A failed ASSERT here makes googletest skip the
    // test body. The alpha of 0.3 makes the handles visible; the switch test puts it to 0 itself.
    void SetUp() override {
        start();
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        touch.emplace(app->stage());
        myData().settings.timeSteps = kTimeStep;
        myData().settings.ampSteps = kAmpStep;
        appData().screens.eventRectAlpha = 0.3;
    }

    // Looked up on each call, so after a tab switch this and event() refer to the newly shown
    // instrument. A test that needs the earlier one must keep its own reference.
    Instrument& instrument() const { return myData().orvexMaster->current(); }
    // Events are numbered from 1, and the same numbers appear in LibID and in the train's Uniform
    // and Mixed lists.
    Event& event(int n = 1) const { return instrument().event(n); }
    // The cast to a reference throws std::bad_cast when another scene is current, so call this
    // only while the event screen is showing. Fetch the scene and chart anew after open(), which
    // builds new ones.
    EventScene& scene() const { return dynamic_cast<EventScene&>(*app->scenes().currentScene()); }
    StimulusChart& chart() const { return *scene().chart(); }

    // Sets a pulse that fits the 720 µs period with room to spare: 150 + 100 + 120 = 370 µs, or
    // 400 µs for a biphasic one, whose second phase copies the first with the sign turned. A ramp
    // gets two positive peaks. Delay and the other fields keep their values, and values set after
    // this call override it, even where that breaks the biphasic mirror.
    void shape(const QString& type, int n = 1) {
        Event& e = event(n);
        e.Type = type;
        e.Period = 720;
        e.Dur1 = 150;
        e.Intr = 100;
        e.Dur2 = 120;
        e.Amp1 = 60000;
        e.Amp2 = type == "ramp" ? 30000 : -80000;
        if (type == "biphasic") {
            e.Dur2 = e.Dur1;
            e.Amp2 = -e.Amp1;
        }
    }
    // Builds the event screen afresh (from the train screen when it is showing already).
    void open(int n = 1) {
        // A detour through the train screen makes the next gotoScene() build a new event scene,
        // which then reads the values the test has just changed.
        if (sceneName() == sceneNames::event) {
            app->scenes().gotoScene(sceneNames::train, sceneChange("cut", 0));
            frame();
        }
        // The number and the scale must be set before the scene is built. Naming this instrument
        // as the scale's owner keeps 0.001 in force on opening; without it the axis could be
        // fitted to the pulse and 10 units would no longer be one step. Numbers outside the
        // library are allowed here, since one test opens 0 and 21.
        instrument().LibID = n;
        appData().screens.ampScale = 0.001;
        appData().screens.ampScaleFor = &instrument();
        app->scenes().gotoScene(sceneNames::event, sceneChange("cut", 0));
        frame();
        // An ASSERT inside a helper ends only the helper, so the calling test goes on after a
        // failure here.
        ASSERT_EQ(sceneName(), sceneNames::event);
    }
    void frame() { step(FrameClock::kFrameMs); }

    QPointF centreOf(const DisplayObject& object) const { return object.contentBounds().center(); }
    // Handle n's centre, or for handles on the left edge (half under the amplitude strip) a
    // point of the handle inside the chart.
    QPointF handleCentre(int n) const {
        // A handle on the left edge is centred at x 108, where the amplitude strip would take the
        // press. A quarter of a handle's side further right is still on the handle but inside the
        // chart. For handles further in, the maximum is simply their own centre.
        const QPointF centre = centreOf(*chart().handle(n));
        const double inside = chart().box().contentBounds().left() + chart().frame().side / 4;
        return {std::max(centre.x(), inside), centre.y()};
    }
    // Press on handle n, move by (dx, dy) in `moves` even moves with a frame after each,
    // release.
    void dragHandle(int n, double dx, double dy, int moves = 2) {
        // The start point is taken once, before the press, because the handle itself moves during
        // the drag. Positive dy is downwards on the screen, so raising an amplitude needs a
        // negative dy.
        const QPointF from = handleCentre(n);
        touch->pressAt(from.x(), from.y());
        frame();
        // Covers all moves but the last, which follows the loop and lands exactly on the target.
        // With two moves the loop stops halfway once; with one move it does not run at all. The
        // count matters where a limit is worked out anew on each move, as with the falling edge of
        // a monophasic pulse.
        for (int i = 1; i < moves; ++i) {
            touch->moveTo(from.x() + dx * i / moves, from.y() + dy * i / moves);
            frame();
        }
        touch->moveTo(from.x() + dx, from.y() + dy);
        frame();
        touch->releaseAt(from.x() + dx, from.y() + dy);
        frame();
    }

    // Links the instrument to a scripted stimulator that accepts every command.
    void connect() {
        // The final sent() throws away whatever linking itself wrote, so that a test's first
        // reading starts from an empty log.
        peer = test::acceptEveryCommand(instrument());
        ASSERT_TRUE(peer);
        sent();
    }
    // The settings and output commands written since the last call, status reads left out.
    std::vector<QString> sent() { return test::sentSettingsCommands(instrument(), *peer); }

    // Optional because the driver needs the stage, which does not exist when the fixture is
    // constructed.
    std::optional<TouchDriver> touch;
    // Null until connect() has run, and sent() dereferences it, so sent() must not be called
    // before connect(). The fixture does not delete it.
    test::ScriptedTransport* peer = nullptr;
};

// ---- Handles ----------------------------------------------------------------------------

struct Steps {
    // Whole steps, not µs or µV. The tables name only the members that change and the rest stay 0,
    // so an empty pair of braces means that nothing may change. Designated initialisers must
    // follow this declaration order.
    int D1 = 0, I = 0, D2 = 0, A1 = 0, A2 = 0;
};

// One drag and its expected result. The label is turned into the test's name, so labels must stay
// distinct. A positive `up` means towards the top of the chart, whichever phase the handle belongs
// to.
struct HandleCase {
    const char* label;
    const char* type;
    int handle;
    int right;  // time steps
    int up;     // amplitude steps
    // The signs belong to the stored values. Raising handle 13 of a biphasic pulse takes Amp2 from
    // -60000 to -50000, which is one step up, and the mirrored Amp1 from 60000 to 50000, one step
    // down.
    Steps change;
};

class HandleDrag : public EventScreenTest, public ::testing::WithParamInterface<HandleCase> {};

// Biphasic: D2 and A2 follow D1 and A1. Handles 15 to 17 stretch both phases by half their
// own move, so they move two steps for one step of D1.
const HandleCase kHandleCases[] = {
    {"monophasic 5 up", "monophasic", 5, 0, 1, {.A1 = 1}},
    {"monophasic 6 up", "monophasic", 6, 0, 1, {.A1 = 1}},
    {"monophasic 7 right and up", "monophasic", 7, 1, 1, {.D1 = 1, .A1 = 1}},
    {"monophasic 8 right", "monophasic", 8, 1, 0, {.D1 = 1}},
    {"monophasic 9 right", "monophasic", 9, 1, 0, {.D1 = 1}},
    {"monophasic 10 is fixed", "monophasic", 10, 1, 1, {}},
    {"monophasic 4 is fixed", "monophasic", 4, 1, 1, {}},
    {"biphasic 5 up", "biphasic", 5, 0, 1, {.A1 = 1, .A2 = -1}},
    {"biphasic 6 up", "biphasic", 6, 0, 1, {.A1 = 1, .A2 = -1}},
    {"biphasic 7 right", "biphasic", 7, 1, 0, {.D1 = 1, .I = -2, .D2 = 1}},
    {"biphasic 7 right and up",
     "biphasic",
     7,
     1,
     1,
     {.D1 = 1, .I = -2, .D2 = 1, .A1 = 1, .A2 = -1}},
    {"biphasic 8 right", "biphasic", 8, 1, 0, {.D1 = 1, .I = -2, .D2 = 1}},
    {"biphasic 9 right", "biphasic", 9, 1, 0, {.D1 = 1, .I = -2, .D2 = 1}},
    {"biphasic 11 right", "biphasic", 11, 1, 0, {.D1 = -1, .I = 2, .D2 = -1}},
    {"biphasic 12 right", "biphasic", 12, 1, 0, {.D1 = -1, .I = 2, .D2 = -1}},
    {"biphasic 13 right and up",
     "biphasic",
     13,
     1,
     1,
     {.D1 = -1, .I = 2, .D2 = -1, .A1 = -1, .A2 = 1}},
    {"biphasic 14 up", "biphasic", 14, 0, 1, {.A1 = -1, .A2 = 1}},
    {"biphasic 15 right and up", "biphasic", 15, 2, 1, {.D1 = 1, .D2 = 1, .A1 = -1, .A2 = 1}},
    {"biphasic 16 right", "biphasic", 16, 2, 0, {.D1 = 1, .D2 = 1}},
    {"biphasic 17 right", "biphasic", 17, 2, 0, {.D1 = 1, .D2 = 1}},
    {"biphasic 10 is fixed", "biphasic", 10, 1, 1, {}},
    {"asymm 5 up", "asymm", 5, 0, 1, {.A1 = 1}},
    {"asymm 6 up", "asymm", 6, 0, 1, {.A1 = 1}},
    {"asymm 7 right and up", "asymm", 7, 1, 1, {.D1 = 1, .I = -1, .A1 = 1}},
    {"asymm 8 right", "asymm", 8, 1, 0, {.D1 = 1, .I = -1}},
    {"asymm 9 right", "asymm", 9, 1, 0, {.D1 = 1, .I = -1}},
    {"asymm 11 right", "asymm", 11, 1, 0, {.I = 1, .D2 = -1}},
    {"asymm 12 right", "asymm", 12, 1, 0, {.I = 1, .D2 = -1}},
    {"asymm 13 right and up", "asymm", 13, 1, 1, {.I = 1, .D2 = -1, .A2 = 1}},
    {"asymm 14 up", "asymm", 14, 0, 1, {.A2 = 1}},
    {"asymm 15 right and up", "asymm", 15, 1, 1, {.D2 = 1, .A2 = 1}},
    {"asymm 16 right", "asymm", 16, 1, 0, {.D2 = 1}},
    {"asymm 17 right", "asymm", 17, 1, 0, {.D2 = 1}},
    {"ramp 5 right and up", "ramp", 5, 1, 1, {.D1 = 1, .I = -1, .A1 = 1}},
    {"ramp 6 right", "ramp", 6, 1, 0, {.D1 = 1, .D2 = -1}},
    {"ramp 7 right and up", "ramp", 7, 1, 1, {.I = 1, .D2 = -1, .A2 = 1}},
    {"ramp 8 right", "ramp", 8, 1, 0, {.I = 1}},
    {"ramp 9 right", "ramp", 9, 1, 0, {.D2 = 1}},
    {"ramp 4 is fixed", "ramp", 4, 1, 1, {}},
};

// Compares all five values and the period, so a case also fails when a drag disturbs something its
// handle should leave alone. For example, biphasic handle 7 one step right turns 150/100/150 µs
// into 160/80/160 µs: the interval gives up two steps and the pulse still ends at 400 µs.
TEST_P(HandleDrag, OneStepChangesTheValuesTheHandleShows) {
    const HandleCase& c = GetParam();
    shape(c.type);
    open();
    // Read after open(), so the expected values build on what the screen works with. The results
    // can be compared exactly because they are whole numbers.
    const double D1 = event().Dur1, I = event().Intr, D2 = event().Dur2;
    const double A1 = event().Amp1, A2 = event().Amp2;
    // kTimeStep serves for the vertical distance as well, since one amplitude step of 10000 µV at
    // 0.001 units per µV is also 10 units. The minus sign turns "up" into screen coordinates.
    dragHandle(c.handle, c.right * kTimeStep, -c.up * kTimeStep);
    EXPECT_EQ(event().Dur1, D1 + c.change.D1 * kTimeStep);
    EXPECT_EQ(event().Intr, I + c.change.I * kTimeStep);
    EXPECT_EQ(event().Dur2, D2 + c.change.D2 * kTimeStep);
    EXPECT_EQ(event().Amp1, A1 + c.change.A1 * kAmpStep);
    EXPECT_EQ(event().Amp2, A2 + c.change.A2 * kAmpStep);
    EXPECT_EQ(event().Period, 720);
}

INSTANTIATE_TEST_SUITE_P(EachHandle, HandleDrag, ::testing::ValuesIn(kHandleCases),
                         [](const auto& info) { return test::testName(info.param.label); });

// The lower limit is half the pulse's width as it stands, so repeated drags keep shortening the
// pulse without reaching zero here. The upper limit is the period.
TEST_F(EventScreenTest, FallingEdgeOfAMonophasicPulseStopsAtItsMiddle) {
    shape("monophasic");
    open();
    dragHandle(8, -200, 0, 1);
    // Stopped at 75 µs, snapped from 150 µs in whole steps (-7.5 steps round to -7).
    EXPECT_EQ(event().Dur1, 80);
    // Half of 80 µs is 40 µs, exactly four steps down, so this time no rounding shows.
    dragHandle(8, -200, 0, 1);
    EXPECT_EQ(event().Dur1, 40);
    // Each move of one press halves it again.
    dragHandle(8, -200, 0, 3);
    // Three moves take the edge from 40 to 20, 10 and 5 µs. The change of -3.5 steps from the
    // value at the press rounds to -3, which leaves 40 - 30 = 10 µs.
    EXPECT_EQ(event().Dur1, 10);
    // The end of the pulse never passes the end of the period.
    dragHandle(9, 1000, 0);
    EXPECT_EQ(event().Dur1, 720);
}

// Handle 6 shifts both peaks together, so the interval stays 100 and the end stays at 370 µs: far
// left gives 0 + 100 + 270, far right 270 + 100 + 0. Handle 8 shifts the second peak and the end
// together and keeps the second duration at 120: far right gives 150 + 450 + 120 = 720, the whole
// period.
TEST_F(EventScreenTest, RampShiftsStopAtTheirLimits) {
    struct ShiftCase {
        const char* label;
        int handle;
        double dx;
        double D1, I, D2;
    };
    const std::vector<ShiftCase> cases = {
        {"6 left: the first peak stops at the onset", 6, -500, 0, 100, 270},
        {"6 right: the second peak stops where the end was", 6, 500, 270, 100, 0},
        {"8 right: the end stops at the end of the period", 8, 800, 150, 450, 120},
        {"8 left: the second peak stops at the first", 8, -500, 150, 0, 120},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.label);
        shape("ramp");
        open();
        dragHandle(c.handle, c.dx, 0);
        EXPECT_EQ(event().Dur1, c.D1);
        EXPECT_EQ(event().Intr, c.I);
        EXPECT_EQ(event().Dur2, c.D2);
    }
}

// Drawing must only read the event. The values are chosen off both step grids, so a redraw that
// snapped them would show up as a changed record.
TEST_F(EventScreenTest, PlainRedrawKeepsEveryValueAndTheLine) {
    for (const char* type : {"monophasic", "biphasic", "asymm", "ramp"}) {
        SCOPED_TRACE(type);
        shape(type);
        event().Dur1 = 105;  // off the step grid
        event().Amp1 = 123457;
        // Both assignments hang on the condition through the comma. The second phase has to mirror
        // the odd values too, or a redraw that enforces the mirror would rightly change the
        // record.
        if (QString(type) == "biphasic") event().Amp2 = -123457, event().Dur2 = 105;
        open();
        const EventRecord before = event().toRecord();
        chart().drawPulse();
        frame();
        EXPECT_EQ(event().toRecord(), before);
        EXPECT_GE(chart().pulseLine()->points().size(), 5u);
    }
}

// During a drag the line is redrawn while the amplitude scale stands still; otherwise the chart
// would shift under the finger. The new scale comes with the redraw after the release.
TEST_F(EventScreenTest, LineFollowsTheFingerAndTheScalesWaitForTheRelease) {
    shape("monophasic");
    open();
    const double ampScale = appData().screens.ampScale;
    const QPointF from = handleCentre(7);
    touch->pressAt(from.x(), from.y());
    touch->moveTo(from.x() + 100, from.y() - 200);
    frame();
    const std::vector<QPointF>& line = chart().pulseLine()->points();
    // The handle set counts from 0, so index 6 is handle 7, the top right corner of the pulse. Its
    // centre is in the chart's own coordinates and must be converted before it is compared with
    // the touch position.
    const QPointF corner = chart().box().localToContent(chart().handleSet()[6].centre);
    EXPECT_NEAR(corner.x(), from.x() + 100, 1e-9);
    EXPECT_TRUE(std::any_of(line.begin(), line.end(),
                            [&](QPointF p) { return p == chart().handleSet()[6].centre; }));
    EXPECT_EQ(appData().screens.ampScale, ampScale);
    saveScreenshot("event_mid_drag");
    touch->releaseAt(from.x() + 100, from.y() - 200);
    frame();
    // Held at the top edge: 240000 µV, beyond 95 % of the half-height, so the redraw rescales.
    EXPECT_EQ(event().Amp1, 240000);
    EXPECT_EQ(event().Dur1, 250);
    EXPECT_NE(appData().screens.ampScale, ampScale);
}

TEST_F(EventScreenTest, ABiphasicPulsesSecondPhaseMirrorsTheFirstWhileDragged) {
    shape("biphasic");
    open();
    const QPointF from = handleCentre(7);
    touch->pressAt(from.x(), from.y());
    touch->moveTo(from.x() + 2 * kTimeStep, from.y() - 3 * kTimeStep);
    frame();
    // Handles 13 to 15 mirror 5 to 7 below the base line; 11 mirrors 7 about 10.
    const HandleSet& h = chart().handleSet();
    // Handle n sits at index n - 1 and its mirror image, handle n + 7, at index n + 7 - 1 + 1 - 1,
    // which the next line writes with both offsets folded in.
    for (int n : {5, 6, 7})
        EXPECT_EQ(h[size_t(n + 7)].centre.y(), -h[size_t(n - 1)].centre.y()) << n;
    EXPECT_EQ(h[10].centre.x() - h[9].centre.x(), h[9].centre.x() - h[6].centre.x());
    touch->releaseAt(from.x() + 2 * kTimeStep, from.y() - 3 * kTimeStep);
    frame();
    EXPECT_EQ(event().Amp2, -event().Amp1);
}

TEST_F(EventScreenTest, TimeLabelsFollowThePeriod) {
    shape("biphasic");
    event().Period = 1000;
    open();
    const std::vector<QString> expected = {"  0 µs", "250 µs", "500 µs", "750 µs", "1.000 ms"};
    // The labels divide the period into quarters, here 250 µs each.
    EXPECT_EQ(chart().xLabelTexts(), expected);
    EXPECT_EQ(chart().yLabelTexts().front(), "240.000 mV");  // H/2 at 0.001 units per µV
}

// Short periods need decimals: a quarter of 3 µs is 0.75 µs, and rounded to whole numbers
// neighbouring labels would coincide.
TEST_F(EventScreenTest, AxisLabelsNeverRepeat) {
    const struct {
        double period;
        std::vector<QString> expected;
    } cases[] = {
        {1, {"0 µs", "0.25 µs", "0.5 µs", "0.75 µs", "1 µs"}},
        {2, {"0 µs", "0.5 µs", "1 µs", "1.5 µs", "2 µs"}},
        {3, {"0 µs", "0.75 µs", "1.5 µs", "2.25 µs", "3 µs"}},
        {400, {"  0 µs", "100 µs", "200 µs", "300 µs", "400 µs"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        shape("monophasic");
        event().Period = c.period;
        open();
        EXPECT_EQ(chart().xLabelTexts(), c.expected);
    }
    // A pulse of 1 µV: ±2 µV over the chart, each label its own.
    shape("monophasic");
    event().Amp1 = 1;
    open();
    // open() has put the scale at 0.001, far too coarse for 1 µV. This redraw fits the axis to the
    // pulse.
    chart().drawPulse();
    frame();
    const std::vector<QString> amplitudes = chart().yLabelTexts();
    for (size_t i = 1; i < amplitudes.size(); ++i) EXPECT_NE(amplitudes[i], amplitudes[i - 1]);
}

// Types an amplitude on the keypad overlay and checks that the chart is drawn from the stored
// value and not from the typed one.
TEST_F(EventScreenTest, AnOutOfRangeEntryRedrawsTheChartFromTheClampedValue) {
    shape("monophasic");
    open();
    const QPointF box = scene().banner()->value("Amp 1")->rect->contentBounds().center();
    touch->tapAt(box.x(), box.y());
    step(KeyboardScene::kFadeMs + 50);
    auto* overlay = dynamic_cast<KeyboardScene*>(app->scenes().overlay());
    ASSERT_NE(overlay, nullptr);
    // The keys enter 9999999 V, far above the limit of 200000000 µV, which is 200 V.
    for (const char* label : {"9", "9", "9", "9", "9", "9", "9", "V", "OK"}) {
        const QPointF at = overlay->keypad()->key(label)->face().contentBounds().center();
        touch->tapAt(at.x(), at.y());
    }
    step(KeyboardScene::kFadeMs + 50);
    frame();
    EXPECT_EQ(event().Amp1, 200000000);  // the limit
    // The largest amplitude at a quarter of the height: labels of ±400 V, and the pulse's top
    // inside the chart.
    EXPECT_EQ(chart().yLabelTexts().front(), "400.000 V");
    const QRectF inside = chart().box().contentBounds();
    for (const QPointF p : chart().pulseLine()->points())
        EXPECT_TRUE(inside.contains(chart().box().localToContent(p)));
    saveScreenshot("event_clamped");
}

// The durations lie off the 10 µs grid. Only the dragged value may be snapped; rounding the others
// as well would turn 152.5 into a whole step.
TEST_F(EventScreenTest, DraggingOneValueKeepsTheOthersExactlyAsTypedAndTheEventShown) {
    shape("asymm");
    event().Dur1 = 152.5;
    event().Intr = 100.4;
    event().Dur2 = 120.25;
    // The train starts with another event: an edit of this one stays on this one.
    instrument().Train.Type = QString("mixed");
    instrument().EventList.Mixed.fill(-1);
    instrument().EventList.Mixed[0] = 3;
    const EventRecord third = event(3).toRecord();
    open();
    dragHandle(6, 0, -10);  // the first phase's amplitude, one step up
    EXPECT_EQ(instrument().LibID, 1);
    EXPECT_EQ(event(3).toRecord(), third);
    EXPECT_EQ(event().Amp1, 70000);
    EXPECT_EQ(event().Dur1, 152.5);
    EXPECT_EQ(event().Intr, 100.4);
    EXPECT_EQ(event().Dur2, 120.25);
}

// The scale belongs to one instrument, recorded in ampScaleFor. When another tab is shown the axis
// has to be fitted again, or 40 V would be drawn against the first instrument's labels.
TEST_F(EventScreenTest, TheAmplitudeAxisFollowsTheShownInstrumentAfterATabSwitch) {
    Instrument& first = instrument();
    shape("monophasic");
    event().Amp1 = 90000000;  // 90 V
    Instrument& second = myData().orvexMaster->addActive();
    second.event(1).Type = QString("monophasic");
    second.event(1).Amp1 = 40000000;  // 40 V
    second.LibID = 1;
    open();
    EXPECT_EQ(appData().screens.ampScaleFor, &first);
    chart().drawPulse();  // fitted to this instrument's pulse
    frame();
    EXPECT_EQ(chart().yLabelTexts().front(), "180.000 V");

    auto* tabs = test::findIn<InstrumentTabBar>(scene().view());
    ASSERT_NE(tabs, nullptr);
    tabs->switchToTab(2);
    // Gives the switch a few frames to take effect before the scene is looked up again.
    for (int i = 0; i < 5; ++i) frame();
    ASSERT_EQ(sceneName(), sceneNames::event);
    ASSERT_EQ(&instrument(), &second);
    // 40 V at a quarter of the height: ±80 V, not the first instrument's ±180 V.
    EXPECT_EQ(chart().yLabelTexts().front(), "80.000 V");
}

// ---- Sending ----------------------------------------------------------------------------

TEST_F(EventScreenTest, ReleaseSendsTheEventOnceAndMovesSendNothing) {
    // The instrument is linked but not running, and the mixed list is empty, so the drag should
    // write settings and no output command.
    shape("biphasic");
    connect();
    instrument().Train.Type = QString("mixed");
    instrument().EventList.Mixed.fill(-1);
    open(1);
    // Opening the screen may write commands too, and they must not be counted as the drag's.
    sent();
    const QPointF from = handleCentre(7);
    touch->pressAt(from.x(), from.y());
    for (int i = 1; i <= 5; ++i) {
        // Five moves of 2 units add up to 10, one time step, so there is a change to send when the
        // finger lifts.
        touch->moveTo(from.x() + 2 * i, from.y());
        frame();
        EXPECT_EQ(sent(), std::vector<QString>{}) << i;
    }
    touch->releaseAt(from.x() + 10, from.y());
    frame();
    // Only what the drag changed, of event 1 (menu 10); the stopped output stays stopped.
    const std::vector<QString> commands = sent();
    ASSERT_FALSE(commands.empty());
    EXPECT_TRUE(std::all_of(commands.begin(), commands.end(),
                            [](const QString& c) { return c.startsWith("s m 10 "); }));
    frame();
    EXPECT_EQ(sent(), std::vector<QString>{});
}

// One train and whether it plays event 1. The list the train type does not use is filled
// misleadingly in two cases, so that looking at the wrong list gives the wrong answer.
struct InUseCase {
    const char* label;
    const char* trainType;
    double uniform;
    std::vector<double> mixed;
    bool restarts;
};

TEST_F(EventScreenTest, OutputRestartsOnlyForAnEventTheTrainPlays) {
    const std::vector<InUseCase> cases = {
        {"mixed train playing it", "mixed", 2, {3, 1}, true},
        {"mixed train not playing it", "mixed", 1, {3, 4}, false},
        {"uniform train playing it", "uniform", 1, {}, true},
        {"uniform train playing another", "uniform", 2, {1}, false},
    };
    // Shaped once for all cases. Each drag raises the amplitude by one step, from 60000 to 100000
    // after the fourth, so every case has a real change to send and stays well inside the chart.
    shape("monophasic");
    connect();
    for (const InUseCase& c : cases) {
        SCOPED_TRACE(c.label);
        instrument().Train.Type = QString(c.trainType);
        instrument().EventList.Uniform = c.uniform;
        // Clears the slots left by the previous case before the new numbers are copied in; -1
        // stands for an empty slot.
        instrument().EventList.Mixed.fill(-1);
        std::copy(c.mixed.begin(), c.mixed.end(), instrument().EventList.Mixed.begin());
        open(1);
        sent();
        // Set after opening and after the log is emptied, so any stop or start that follows comes
        // from the drag.
        instrument().running = true;
        dragHandle(6, 0, -10);
        const std::vector<QString> commands = sent();
        ASSERT_FALSE(commands.empty());
        const bool stopped = std::find(commands.begin(), commands.end(), "s a s") != commands.end();
        EXPECT_EQ(stopped, c.restarts)
            << QStringList(commands.begin(), commands.end()).join(" / ").toStdString();
        if (c.restarts) {
            // Stopped, the changed amplitude sent, and started once it was answered.
            EXPECT_EQ(commands.front(), "s a s");
            EXPECT_EQ(commands.back(), "s a r");
        } else {
            EXPECT_TRUE(std::none_of(commands.begin(), commands.end(),
                                     [](const QString& cmd) { return cmd.startsWith("s a"); }));
        }
    }
}

// ---- Navigation, marks and strips ---------------------------------------------------------

TEST_F(EventScreenTest, NextAndPreviousWrapAround) {
    open(20);
    const QPointF next = centreOf(*scene().nextButton());
    touch->tapAt(next.x(), next.y());
    frame();
    EXPECT_EQ(instrument().LibID, 1);
    frame();
    EXPECT_EQ(scene().eventGlyph()->caption().text(), "1");
    const QPointF previous = centreOf(*scene().previousButton());
    touch->tapAt(previous.x(), previous.y());
    frame();
    EXPECT_EQ(instrument().LibID, 20);
    frame();
    EXPECT_EQ(scene().eventGlyph()->caption().text(), "20");
}

TEST_F(EventScreenTest, OutOfRangeLibraryNumberOpensEventOne) {
    // The two numbers just outside the library's range of 1 to 20.
    for (int n : {0, 21}) {
        open(n);
        EXPECT_EQ(instrument().LibID, 1) << n;
    }
}

// Each mark looks at its own list even when the train type uses the other one, and follows a
// change of the list on the next frame without the screen being reopened.
TEST_F(EventScreenTest, MarksFollowTheListsWhateverTheTrainType) {
    instrument().Train.Type = QString("uniform");
    instrument().EventList.Uniform = 3;
    instrument().EventList.Mixed.fill(-1);
    instrument().EventList.Mixed[4] = 3;
    open(3);
    EXPECT_TRUE(scene().mixedMark()->isVisible());
    EXPECT_TRUE(scene().uniformMark()->isVisible());
    instrument().EventList.Mixed[4] = -1;
    frame();
    EXPECT_FALSE(scene().mixedMark()->isVisible());
    instrument().EventList.Uniform = 2;
    frame();
    EXPECT_FALSE(scene().uniformMark()->isVisible());
}

TEST_F(EventScreenTest, HandleSwitchShowsAndHidesTheHandles) {
    // Overrides the fixture's 0.3 before opening, so the screen starts with hidden handles. A tap
    // then swaps the alpha between 0 and 0.3, and the switch's own opacity between 0.4 and 0.7.
    appData().screens.eventRectAlpha = 0;
    open();
    Rect& handleSwitch = *scene().handleSwitch();
    EXPECT_DOUBLE_EQ(handleSwitch.opacity(), 0.4);
    const QPointF at = centreOf(handleSwitch);
    touch->tapAt(at.x(), at.y());
    frame();
    EXPECT_DOUBLE_EQ(handleSwitch.opacity(), 0.7);
    EXPECT_DOUBLE_EQ(chart().handle(7)->opacity(), 0.3);
    EXPECT_EQ(scene().handleState()->text(), "Handles: shown");
    touch->tapAt(at.x(), at.y());
    frame();
    EXPECT_DOUBLE_EQ(handleSwitch.opacity(), 0.4);
    EXPECT_DOUBLE_EQ(chart().handle(7)->opacity(), 0);
    EXPECT_EQ(scene().handleState()->text(), "Handles: hidden");
    // The label stays inside the chart, clear of the banner.
    EXPECT_LE(scene().handleState()->contentBounds().right(),
              chart().box().contentBounds().right());
}

// Resting the pointer on the chart's switch or a relay button names what it does, beside it.
TEST_F(EventScreenTest, TheHandleSwitchAndTheRelayButtonsHaveTooltips) {
    open();
    struct Case {
        const DisplayObject* object;
        const char* text;
    };
    const Case cases[] = {
        {scene().handleSwitch(), "Show or hide the chart's handles."},
        {&scene().banner()->relayButtons().closedColored(), "Close the output relay."},
        {&scene().banner()->relayButtons().openColored(), "Open the output relay."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QPointF at = centreOf(*c.object);
        // Two hovers at slightly different points give a real pointer movement onto the object;
        // the 1100 ms after it are the rest that brings up the tooltip.
        touch->hoverTo(at.x() + 1, at.y() + 1);
        frame();
        touch->hoverTo(at.x(), at.y());
        step(1100);
        const MenuTooltip& tooltip = MenuTooltip::forStage(app->stage());
        ASSERT_TRUE(tooltip.isActive());
        EXPECT_EQ(tooltip.text(), c.text);
        // On the screen, and not over what it names.
        const QRectF box = tooltip.contentBounds();
        EXPECT_FALSE(box.intersects(c.object->contentBounds()));
        EXPECT_GE(box.left(), 0);
        EXPECT_LE(box.right(), app->stage().contentWidth());
    }
}

// Both strips change the event while the finger moves but send a single command when it lifts.
TEST_F(EventScreenTest, StripDragsSendOnceOnRelease) {
    shape("biphasic");
    event().Dur1 = 100;
    event().Intr = 50;
    event().Delay = 0;
    connect();
    instrument().EventList.Mixed.fill(-1);
    open();
    sent();
    // The delay strip lies along the top of the chart, clear of its handles.
    const QPointF delay = centreOf(*scene().delayStrip());
    touch->pressAt(delay.x(), delay.y());
    // Beyond the strip's end a move changes nothing.
    touch->moveTo(scene().delayStrip()->contentBounds().right() + 40, delay.y());
    frame();
    EXPECT_EQ(event().Delay, 0);
    // A move to the left would make the delay negative, so it stays at 0.
    touch->moveTo(delay.x() - 40, delay.y());
    frame();
    EXPECT_EQ(event().Delay, 0);
    touch->moveTo(delay.x() + 40, delay.y());
    frame();
    // Forty units on the strip make one step of 10 µs, where a handle moved as far would make
    // four.
    EXPECT_EQ(event().Delay, kTimeStep);
    EXPECT_EQ(sent(), std::vector<QString>{});
    touch->releaseAt(delay.x() + 40, delay.y());
    frame();
    EXPECT_EQ(sent(), std::vector<QString>{QString("s m 10 3 %1").arg(kTimeStep)});

    const QPointF period = centreOf(*scene().periodStrip());
    touch->pressAt(period.x() - 300, period.y());
    touch->moveTo(period.x() + 300, period.y());
    frame();
    // Moving right shortens the period until the pulse just fits. Dur2 was left at 150 µs when the
    // test set Dur1 to 100, yet the limit counts Dur1 twice, because the second phase of a
    // biphasic pulse follows the first.
    EXPECT_EQ(event().Period, 250);  // 2 × 100 µs + 50 µs
    EXPECT_EQ(sent(), std::vector<QString>{});
    touch->releaseAt(period.x() + 300, period.y());
    frame();
    EXPECT_EQ(sent(), std::vector<QString>{"s m 10 5 250"});
    EXPECT_EQ(chart().xLabelTexts().back(), "250 µs");
}

TEST_F(EventScreenTest, ATouchOnAFixedHandleGoesToTheStripBeneath) {
    // 220 units high, the rising edge's bar (handle 4, which does not move) reaches into the
    // left end of the delay strip.
    shape("monophasic");
    event().Amp1 = 220000;
    event().Delay = 0;
    open();
    const QRectF both =
        chart().handle(4)->contentBounds().intersected(scene().delayStrip()->contentBounds());
    // Guards the setup: if the handle and the strip no longer overlap, the touch below would prove
    // nothing.
    ASSERT_FALSE(both.isEmpty());
    const QPointF at = both.center();
    touch->pressAt(at.x(), at.y());
    touch->moveTo(at.x() + 40, at.y());
    frame();
    touch->releaseAt(at.x() + 40, at.y());
    frame();
    EXPECT_EQ(event().Delay, kTimeStep);
    EXPECT_EQ(event().Amp1, 220000);
}

// The limit goes by magnitude, so the negative second amplitude counts. Zooming in stops when that
// amplitude fills a quarter of the height: 120 units for 2000000 µV is a scale of 0.00006.
TEST_F(EventScreenTest, AmplitudeStripZoomsNoFurtherThanTheEventsAmplitude) {
    // Its larger amplitude, 2 V, is the second.
    shape("asymm");
    event().Amp1 = 1000000;
    event().Amp2 = -2000000;
    open();
    const QPointF strip = centreOf(*scene().ampStrip());
    touch->pressAt(strip.x(), strip.y());
    touch->moveTo(strip.x(), strip.y() - 230);
    frame();
    EXPECT_TRUE(appData().screens.scalingAmplitude.value_or(false));
    // The height divided by the scale is the range of the whole chart in µV; a quarter of it is
    // the amplitude the zoom is limited by.
    EXPECT_NEAR(480 / appData().screens.ampScale / 4, 2e6, 1e-3);
    touch->moveTo(strip.x(), strip.y() + 200);
    frame();
    EXPECT_GT(480 / appData().screens.ampScale / 4, 2e6);
    const double zoomed = appData().screens.ampScale;
    touch->releaseAt(strip.x(), strip.y() + 200);
    frame();
    EXPECT_FALSE(appData().screens.scalingAmplitude.value_or(false));
    // The zoom chosen by hand outlasts the release; no refit follows, and the event's amplitudes
    // are untouched.
    EXPECT_EQ(appData().screens.ampScale, zoomed);
    EXPECT_EQ(event().Amp1, 1000000);
    EXPECT_EQ(event().Amp2, -2000000);
}

// ---- Charge figures -----------------------------------------------------------------------

struct ChargeCase {
    const char* name;
    const char* mode;
    const char* type;
    const char* text;
    bool note;
};

// The shaped pulses: phase 1 is 60000 units for 150 µs; phase 2 mirrors it (biphasic) or is
// −80000 units for 120 µs (asymmetric).
const ChargeCase kChargeCases[] = {
    {"VoltageMode", "intVolt", "biphasic", kChargeNotAvailable, false},
    {"BalancedBiphasic", "intCurrent", "biphasic", "Phase 1: 9.0 µC · Phase 2: −9.0 µC · net 0 nC",
     false},
    {"ImbalancedAsymmetric", "intCurrent", "asymm",
     "Phase 1: 9.0 µC · Phase 2: −9.6 µC · net −600.0 nC", true},
    {"ExternalMilliampPerVolt", "ext1mAperV", "asymm",
     "Phase 1: 9.0 nC · Phase 2: −9.6 nC · net −600.0 pC", true},
};

class ChargeLine : public EventScreenTest, public ::testing::WithParamInterface<ChargeCase> {};

// In current mode 60000 µA for 150 µs is 9.0 µC and -80000 µA for 120 µs is -9.6 µC, net -600 nC.
// With 1 mA per volt the same 60000 is 60 mV, giving 60 µA, so every figure is a thousand times
// smaller.
TEST_P(ChargeLine, ShowsTheShownEventsFiguresOrWhyNot) {
    const ChargeCase& c = GetParam();
    instrument().Config.Mode = QString(c.mode);
    shape(c.type);
    open();
    // The expected texts contain µ, · and a true minus sign, so they are decoded as UTF-8, and a
    // plain hyphen in the table would not match.
    EXPECT_EQ(scene().chargeText()->text(), QString::fromUtf8(c.text));
    EXPECT_EQ(scene().chargeNote()->isVisible(), c.note);
}

INSTANTIATE_TEST_SUITE_P(EachMode, ChargeLine, ::testing::ValuesIn(kChargeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The figures must follow both a step to another event and a change of mode, each within one frame
// and without reopening the screen.
TEST_F(EventScreenTest, ChargeLineFollowsTheStepButtonsAndTheMode) {
    instrument().Config.Mode = QString("intCurrent");
    shape("biphasic", 1);
    shape("asymm", 2);
    open(1);
    EXPECT_FALSE(scene().chargeNote()->isVisible());
    const QPointF next = centreOf(*scene().nextButton());
    touch->tapAt(next.x(), next.y());
    frame();
    EXPECT_EQ(scene().chargeText()->text(),
              QString::fromUtf8("Phase 1: 9.0 µC · Phase 2: −9.6 µC · net −600.0 nC"));
    EXPECT_TRUE(scene().chargeNote()->isVisible());
    instrument().Config.Mode = QString("intVolt");
    frame();
    EXPECT_EQ(scene().chargeText()->text(), QString::fromUtf8(kChargeNotAvailable));
    EXPECT_FALSE(scene().chargeNote()->isVisible());
}

TEST_F(EventScreenTest, ChargeLineKeepsClearOfTheChartAndTheEventAndRepaintsNothingIdle) {
    instrument().Config.Mode = QString("intCurrent");
    shape("asymm");
    open();
    const QRectF line = scene().chargeText()->contentBounds();
    const QRectF note = scene().chargeNote()->contentBounds();
    // Between the time labels under the chart's frame (its bottom at y 600) and the event
    // glyph, whose step buttons mark its top; left of the banner.
    const double labels = 600 + appData().defaultFontSize;
    const double glyphTop = scene().nextButton()->contentBounds().top();
    for (const QRectF& text : {line, note}) {
        EXPECT_GE(text.top(), labels);
        EXPECT_LE(text.bottom(), glyphTop);
        EXPECT_GE(text.left(), chart().box().contentBounds().left());
    }
    EXPECT_FALSE(line.intersects(note));
    EXPECT_LE(note.right(), 900) << "clear of the banner";
    saveScreenshot("event_charge");

    // Repaints still owed from opening and from the screenshot have to be finished before the
    // count is taken, or they would be blamed on the idle frames.
    settle();
    frame();
    settle();
    const int before = app->stage().paintCount();
    // Thirty frames with no input: text set again to the same figures on each frame must not cause
    // a repaint.
    for (int i = 0; i < 30; ++i) frame();
    settle();
    EXPECT_EQ(app->stage().paintCount(), before);
}

// ---- Looks ------------------------------------------------------------------------------

TEST_F(EventScreenTest, Screenshots) {
    for (const char* type : {"monophasic", "biphasic", "asymm", "ramp"}) {
        shape(type);
        open();
        saveScreenshot(QString("event_%1").arg(type));
    }
    shape("asymm");
    // The pulse lasts 370 µs, so it runs past the end of this 300 µs period. The screen must still
    // draw and keep its full set of handles.
    event().Period = 300;
    open();
    saveScreenshot("event_period_shorter_than_pulse");
    EXPECT_EQ(chart().handleCount(), 19);
}

}  // namespace
}  // namespace orvex
