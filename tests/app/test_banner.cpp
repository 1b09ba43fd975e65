/*
 * Checks the banner's rows against the instrument model, from the label tables up to the train,
 * event, home and help screens. Many tests write model fields directly, step a frame so that the
 * banner redraws, and read a row's text, fill, opacity or veil; others tap a row or its step
 * buttons and look at the model and its pending changes. The model holds times in µs and levels in
 * µV or µA, while the rows show scaled units. The sender takes pending changes at the end of a
 * frame, so a test clears them before the gesture and looks at them before the next frame.
 */
#include <gtest/gtest.h>

#include "app/banner/banner_edits.h"
#include "app/banner/label_table.h"
#include "app/banner/relay_buttons.h"
#include "app/scenes/event_scene.h"
#include "app/ui/panel_style.h"
#include "banner_fixture.h"
#include "core/model/setting_edit.h"
#include "core/session/my_data.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/stage_fixture.h"
#include "display/text.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// This is the micro sign U+00B5, not the Greek letter mu U+03BC. The two look alike but compare as
// different strings.
const QString kMicro = QStringLiteral("\u00b5");

// ---- Tables -----------------------------------------------------------------------------

TEST(BannerLabels, CycleInTableOrderAndWrap) {
    using namespace labelTables;
    // Starting from "none", three calls visit count and fill and come back to none, so repeated
    // taps can reach every entry without a separate way back.
    EXPECT_EQ(autoLabels().next(QString("none")), "count");
    EXPECT_EQ(autoLabels().next(QString("count")), "fill");
    EXPECT_EQ(autoLabels().next(QString("fill")), "none");
    EXPECT_EQ(trainTypeLabels().next(QString("mixed")), "uniform");
    EXPECT_EQ(trainTypeLabels().next(QString("uniform")), "mixed");
    EXPECT_EQ(outputLabels().next(QString("on")), "off");
    // A value the table lacks gives the first entry.
    EXPECT_EQ(triggerLabels().next(QString("#7")), "rising");
    EXPECT_EQ(triggerLabels().next(std::nullopt), "rising");
}

TEST(BannerLabels, CurrentScalesReadOneDecadeLowerAndUnknownValuesAreMarked) {
    using namespace labelTables;
    // The label names a tenth of the current in the stored value: 1 mA becomes 100 uA and 100 uA
    // becomes 10 uA. The voltage scale further down keeps its number.
    EXPECT_EQ(monitorLabels().labelOf(QString("scale1mAperV")), "100uA/V");
    EXPECT_EQ(monitorLabels().labelOf(QString("scale100uAperV")), "10uA/V");
    EXPECT_EQ(monitorLabels().labelOf(QString("scale100mAperV")), "10mA/V");
    EXPECT_EQ(monitorLabels().labelOf(QString("scale1VperV")), "1V/V");
    // A value that already begins with "#" is shown as it stands, an unknown word gets the mark
    // put in front, and an absent value reads "#?". An unknown setting thus can't pass for a known
    // one.
    EXPECT_EQ(modeLabels().labelOf(QString("#7")), "#7");
    EXPECT_EQ(modeLabels().labelOf(QString("odd")), "#odd");
    EXPECT_EQ(modeLabels().labelOf(std::nullopt), "#?");
    EXPECT_EQ(eventTypeLabels().order(), QStringList({"monophasic", "biphasic", "asymm", "ramp"}));
}

// The step sizes must sit at indexes 10 to 12 on all four screens. The lists of rows with step
// buttons are compared whole and in order, so adding, dropping or moving such a row on the train
// or event screen fails here.
TEST(BannerRowTables, ThirteenRowsEndingWithTheStepSizes) {
    for (BannerScreen screen :
         {BannerScreen::Train, BannerScreen::Event, BannerScreen::Home, BannerScreen::Help}) {
        const BannerRows& rows = bannerRows(screen);
        EXPECT_EQ(rows[10].id, "Freq. Step");
        EXPECT_EQ(rows[11].id, "Time Step");
        EXPECT_EQ(rows[12].id, "Amp. Step");
    }
    QStringList trainSteps, eventSteps;
    for (const BannerRow& r : bannerRows(BannerScreen::Train))
        if (r.hasSteps) trainSteps << r.id;
    for (const BannerRow& r : bannerRows(BannerScreen::Event))
        if (r.hasSteps) eventSteps << r.id;
    EXPECT_EQ(trainSteps, QStringList({"Quantity", "Delay", "Duration", "Period", "H/O Level"}));
    EXPECT_EQ(eventSteps, QStringList({"Quantity", "Delay", "Period", "Dur 1", "Amp 1", "Intr",
                                       "Dur 2", "Amp 2"}));
    EXPECT_EQ(bannerRows(BannerScreen::Home)[0].id, "Name");
    // A row may exist without a box; it still takes up an index, which keeps the step sizes at 10
    // to 12.
    EXPECT_FALSE(bannerRows(BannerScreen::Home)[9].hasBox);
    EXPECT_EQ(bannerRows(BannerScreen::Help)[5].id, "Comms");
    EXPECT_FALSE(bannerRows(BannerScreen::Help)[6].hasBox);
}

// ---- The train screen -------------------------------------------------------------------

using TrainBannerTest = test::BannerTest;

// Values go straight into the model, so only the redraw is under test. The frequency is derived
// from the period: 1,000,000 / 100,000 µs = 10 Hz.
TEST_F(TrainBannerTest, ShowsTheTrainInDisplayUnits) {
    Train& train = instrument().Train;
    train.Delay = 5000;
    train.Dur = 50000;
    train.Period = 100000;
    train.Level = -2500;
    frames(1);
    EXPECT_EQ(shown("Delay"), "5.000 ms");
    EXPECT_EQ(shown("Duration"), "50.000 ms");
    EXPECT_EQ(shown("Period"), "100.000 ms");
    EXPECT_EQ(shown("Frequency"), "10.000 Hz");
    EXPECT_EQ(shown("H/O Level"), "-2.500 mV");
    EXPECT_EQ(shown("Hold/Off"), "Hold");
    EXPECT_EQ(shown("Freq. Step"), "100.000 Hz");
    EXPECT_EQ(shown("Time Step"), " 10 " + kMicro + "s");
    EXPECT_EQ(shown("Amp. Step"), "10.000 mV");
    // Only the internal current mode shows amperes.
    instrument().Config.Mode = QString("ext20VperV");
    // An external mode still reads in volts. Switching to the internal current mode changes the
    // unit alone: the stored -2500 and the amplitude step keep their numbers.
    frames(1);
    EXPECT_EQ(shown("H/O Level"), "-2.500 mV");
    instrument().Config.Mode = QString("intCurrent");
    frames(1);
    EXPECT_EQ(shown("H/O Level"), "-2.500 mA");
    EXPECT_EQ(shown("Amp. Step"), "10.000 mA");
    // Nothing read on this link: the relay's state is not guessed.
    EXPECT_EQ(banner().relayButtons().stateText().text(), "Relay: not reported");
}

// Both rows occupy the same rectangle and the configuration picks one by opacity. If both were
// opaque, their texts would be drawn over each other.
TEST_F(TrainBannerTest, FrequencyLiesOnThePeriodRowAndOnlyOneShows) {
    const Banner::Value& period = row("Period");
    const Banner::Value& frequency = row("Frequency");
    EXPECT_EQ(frequency.rect->contentBounds(), period.rect->contentBounds());
    EXPECT_EQ(period.rect->opacity(), 1);
    EXPECT_EQ(frequency.rect->opacity(), 0);
    instrument().Config.PeriodOrFreq = QString("frequency");
    frames(1);
    EXPECT_EQ(period.rect->opacity(), 0);
    EXPECT_EQ(period.label->opacity(), 0);
    EXPECT_EQ(frequency.rect->opacity(), 1);
    EXPECT_EQ(frequency.text->opacity(), 1);
    saveScreenshot("train_banner_frequency");
    // The Period row's step buttons stay.
    EXPECT_TRUE(period.plus->isVisible());
    // These buttons serve both views, which is why the frequency cases of the step tests tap
    // "Period" as well.
    EXPECT_EQ(period.plus->opacity(), 1);
}

// A row to tap, the model field it should change, and the values expected after each tap. The
// field is read through a function because the settings live in different parts of the instrument.
struct CycleCase {
    const char* name;
    const char* id;
    std::function<std::optional<QString>(const Instrument&)> field;
    QStringList sequence;  // from the default, tap by tap
};

class TrainBannerCycleTest : public test::BannerTest,
                             public ::testing::WithParamInterface<CycleCase> {};

TEST_P(TrainBannerCycleTest, TapsCycleAndMarkTheChange) {
    const CycleCase& c = GetParam();
    for (const QString& expected : c.sequence) {
        // Changes left over from setup or an earlier tap would make the check after this tap pass
        // for the wrong reason.
        clearChanges();
        tapRow(c.id);
        // The model has the new value as soon as the tap ends; no frame has to pass first.
        EXPECT_EQ(c.field(instrument()), expected);
        EXPECT_TRUE(changed());
        frames(1);
        EXPECT_FALSE(changed());  // taken at the frame's end
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TrainBannerCycleTest,
    ::testing::Values(CycleCase{"Type",
                                "Type",
                                [](const Instrument& i) { return i.Train.Type; },
                                {"uniform", "mixed"}},
                      CycleCase{"HoldOff",
                                "Hold/Off",
                                [](const Instrument& i) { return i.Train.OffsetOrHold; },
                                {"offset", "hold"}},
                      CycleCase{"Auto",
                                "Auto",
                                [](const Instrument& i) { return i.Config.Auto; },
                                {"count", "fill", "none"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Count needs one train just long enough for the events: a delay of 1000 plus 3 periods of 10000
// gives 31000 µs for both duration and period. These replace the 70000 and 80000 set by hand, and
// since fill stores the values it finds, going back to none yields 31000, not the earlier numbers.
TEST_F(TrainBannerTest, AutoCountThenFillStoresWhatNoneRestores) {
    Train& train = instrument().Train;
    instrument().Train.Type = QString("uniform");
    instrument().EventList.Uniform = 2;
    Event& e = instrument().event(2);
    e.Delay = 1000;
    e.Period = 10000;
    e.Quantity = 3;
    train.Quantity = 4;
    train.Dur = 70000;
    train.Period = 80000;
    tapRow("Auto");  // count
    EXPECT_EQ(train.Quantity, 1);
    EXPECT_EQ(train.Dur, 31000);
    EXPECT_EQ(train.Period, 31000);
    frames(1);
    tapRow("Auto");  // fill: stores what count set
    EXPECT_EQ(train.Stored.Dur, 31000);
    frames(1);
    tapRow("Auto");  // none: restores it
    EXPECT_EQ(train.Quantity, 1);
    EXPECT_EQ(train.Dur, 31000);
    EXPECT_EQ(train.Period, 31000);
}

TEST_F(TrainBannerTest, FillShowsTheDerivedQuantityOrDashesAndTheNextEditStoresIt) {
    Train& train = instrument().Train;
    instrument().Config.Auto = QString("fill");
    instrument().Train.Type = QString("uniform");
    instrument().EventList.Uniform = 1;
    Event& e = instrument().event(1);
    e.Delay = 1000;  // span 11 ms, first delay 1 ms
    e.Period = 10000;
    e.Quantity = 1;
    train.Dur = 1000000;
    frames(1);
    // After the first delay of 1 ms, 999 ms of the duration remain, which hold 99 whole periods of
    // 10 ms; the 0.9 left over is dropped.
    EXPECT_EQ(shown("Quantity"), "99");
    EXPECT_EQ(shown("Period"), "1.000 s");
    EXPECT_EQ(train.Quantity, 1);  // shown, not written by the redraw
    // The duration is set to the value it already has. The edit still works out the dependent
    // fields and writes them to the model, which the redraw alone did not do.
    edit(instrument(), Setting::TrainDur, 1000000.0);
    EXPECT_EQ(train.Quantity, 99);
    EXPECT_EQ(train.Period, train.Dur);

    // An empty mixed list: span and first delay are both 0.
    instrument().Train.Type = QString("mixed");
    instrument().EventList.Mixed.fill(-1);
    frames(1);
    // With a span and a delay of 0 there is no length to divide the duration by, so the row shows
    // dashes and the model keeps its last quantity of 99.
    EXPECT_EQ(shown("Quantity"), "---");
    EXPECT_EQ(train.Quantity, 99);
}

// Rows expected with and without a veil under one configuration. Only the rows named in the two
// lists are checked.
struct VeilCase {
    const char* name;
    const char* autoMode;
    const char* periodOrFreq;
    QStringList veiled;
    QStringList clear;
};

class TrainBannerVeilTest : public test::BannerTest,
                            public ::testing::WithParamInterface<VeilCase> {};

TEST_P(TrainBannerVeilTest, VeilsFollowTheConfiguration) {
    const VeilCase& c = GetParam();
    instrument().Config.Auto = QString(c.autoMode);
    instrument().Config.PeriodOrFreq = QString(c.periodOrFreq);
    instrument().Train.Type = QString("mixed");
    frames(1);
    saveScreenshot(QString("train_banner_veils_") + c.name);
    for (const QString& id : c.veiled) EXPECT_TRUE(banner().isVeiled(id)) << id.toStdString();
    for (const QString& id : c.clear) EXPECT_FALSE(banner().isVeiled(id)) << id.toStdString();
}

// Count derives duration, period and quantity, so all three are veiled. Fill leaves the duration
// free because the other two follow from it. In the frequency view the veil moves from the Period
// row to the Frequency row, the one that shows.
INSTANTIATE_TEST_SUITE_P(
    Modes, TrainBannerVeilTest,
    ::testing::Values(
        VeilCase{"None", "none", "period", {"Uniform #"}, {"Period", "Duration", "Quantity"}},
        VeilCase{"Count", "count", "period", {"Period", "Duration", "Quantity"}, {"Frequency"}},
        VeilCase{"Fill", "fill", "period", {"Period", "Quantity"}, {"Duration"}},
        VeilCase{"FillInFrequency",
                 "fill",
                 "frequency",
                 {"Frequency", "Quantity"},
                 {"Period", "Duration"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainBannerTest, AVeiledBoxTakesTheTouchAndDoesNothing) {
    instrument().Train.Type = QString("mixed");
    frames(1);
    ASSERT_TRUE(banner().isVeiled("Uniform #"));
    clearChanges();
    tapRow("Uniform #");
    frames(3);
    EXPECT_EQ(app->scenes().overlay(), nullptr);
    // Begun on the veil, ended on another box: nothing either.
    const QPointF from = boxCentre("Uniform #");
    const QPointF to = boxCentre("Type");
    // If the Type box acted on a release alone, this drag would switch the train to "uniform".
    touch->drag(from, to);
    frames(1);
    EXPECT_EQ(instrument().Train.Type, "mixed");
    EXPECT_EQ(app->scenes().overlay(), nullptr);
}

TEST_F(TrainBannerTest, LibraryEventFollowsTheUniformOrTheFirstListedEvent) {
    instrument().Train.Type = QString("uniform");
    instrument().EventList.Uniform = 7;
    frames(1);
    // The banner sets this while drawing a frame, so it is up to date only after a frame has
    // passed since the event list changed.
    EXPECT_EQ(instrument().LibID, 7);
    EXPECT_FALSE(banner().isVeiled("Uniform #"));
    instrument().Train.Type = QString("mixed");
    instrument().EventList.Mixed[0] = 4;
    frames(1);
    EXPECT_EQ(instrument().LibID, 4);
    EXPECT_TRUE(banner().isVeiled("Uniform #"));
    // An empty list keeps the last event, so the event screen always has one to show.
    instrument().EventList.Mixed.fill(-1);
    frames(1);
    EXPECT_EQ(instrument().LibID, 4);
}

// Two rules are checked apart. The duration must cover the events, 1000 + 3 × 10000 = 31000 µs,
// and the period must not be shorter than the duration. At 20000 and 50000 only the duration
// fails; a period of 10000 then fails as well; 40000 and 50000 satisfy both. Auto is "none" so
// that neither value is derived.
TEST_F(TrainBannerTest, FailingPeriodsAndDurationsTurnRed) {
    const Color red(1, 0, 0, 0.25);
    const Color white(1, 1, 1);
    Train& train = instrument().Train;
    instrument().Config.Auto = QString("none");
    instrument().Train.Type = QString("uniform");
    instrument().EventList.Uniform = 1;
    Event& e = instrument().event(1);
    e.Delay = 1000;
    e.Period = 10000;
    e.Quantity = 3;
    train.Dur = 20000;  // shorter than the 31 ms the events need
    train.Period = 50000;
    frames(1);
    EXPECT_EQ(row("Duration").rect->fill(), Paint(red));
    EXPECT_EQ(row("Period").rect->fill(), Paint(white));
    saveScreenshot("train_banner_red_duration");

    train.Period = 10000;  // now shorter than the duration too
    frames(1);
    EXPECT_EQ(row("Period").rect->fill(), Paint(red));

    train.Dur = 40000;
    train.Period = 50000;
    frames(1);
    EXPECT_EQ(row("Duration").rect->fill(), Paint(white));
    EXPECT_EQ(row("Period").rect->fill(), Paint(white));
}

// Paints still due from setup are let through before the count is taken. Over the next 30 frames
// the banner may run its update but must not cause a repaint when no value has changed.
TEST_F(TrainBannerTest, AnIdleBannerPaintsNothing) {
    settle();
    frames(5);
    settle();
    const int before = app->stage().paintCount();
    frames(30);
    settle();
    EXPECT_EQ(app->stage().paintCount(), before);
}

TEST_F(TrainBannerTest, ALongValueShrinksToFitItsBox) {
    const Banner::Value& delay = row("Delay");
    frames(1);
    EXPECT_DOUBLE_EQ(delay.text->style().size, Banner::kValueFontScale * delay.originalSize);
    // This is 93,600 s, or 26 hours, in µs: a value whose text is too wide at the normal size.
    instrument().Train.Delay = 93600000000;
    frames(1);
    EXPECT_LT(delay.text->style().size, Banner::kValueFontScale * delay.originalSize);
    EXPECT_LE(delay.text->width(), delay.rect->width());
}

// ---- Steps ------------------------------------------------------------------------------

struct StepCase {
    // The setup runs before the pending changes are cleared, so what is marked afterwards comes
    // from the step. An expected value equal to the starting one stands for a step that is refused
    // or stopped at a limit.
    const char* name;
    const char* id;
    int sign;
    std::function<void(Instrument&)> given;
    std::function<double(const Instrument&)> field;
    double expected;
};

class TrainStepTest : public test::BannerTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(TrainStepTest, AStepChangesTheModelAndMarksOnlyARealChange) {
    const StepCase& c = GetParam();
    instrument().Config.Auto = QString("none");
    c.given(instrument());
    frames(1);
    clearChanges();
    const double before = c.field(instrument());
    tapStep(c.id, c.sign);
    EXPECT_NEAR(c.field(instrument()), c.expected, 1e-9);
    // An unchanged field must leave nothing for the sender, or a press at a limit would send a
    // needless command.
    EXPECT_EQ(changed(), c.expected != before);
}

auto trainPeriod = [](const Instrument& i) { return i.Train.Period; };
// Returns a setup function for the frequency view. The period is captured by value because the
// function runs long after this call has returned.
auto inFrequency = [](double period) {
    return [period](Instrument& i) {
        i.Config.PeriodOrFreq = QString("frequency");
        i.Train.Period = period;
    };
};

// The default steps are 10 µs, 10 mV and 100 Hz, so a level of 5000 µV less 10000 gives -5000. A
// period of 10 µs less 10 would be 0 and is refused. In the frequency view minus lowers the
// frequency and so lengthens the period: 250 Hz becomes 150 Hz, or 6666.67 µs, unrounded. From 200
// Hz the result would be 100 Hz, no more than the step itself, and is refused.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrainStepTest,
    ::testing::Values(
        StepCase{"DelayUp", "Delay", 1, [](Instrument& i) { i.Train.Delay = 5000; },
                 [](const Instrument& i) { return i.Train.Delay; }, 5010},
        StepCase{"DurationDown", "Duration", -1, [](Instrument& i) { i.Train.Dur = 50000; },
                 [](const Instrument& i) { return i.Train.Dur; }, 49990},
        StepCase{"QuantityStaysAtOne", "Quantity", -1, [](Instrument& i) { i.Train.Quantity = 1; },
                 [](const Instrument& i) { return i.Train.Quantity; }, 1},
        StepCase{"LevelByTheAmplitudeStep", "H/O Level", -1,
                 [](Instrument& i) { i.Train.Level = 5000; },
                 [](const Instrument& i) { return i.Train.Level; }, -5000},
        StepCase{"PeriodOfOneStepIsRefused", "Period", -1,
                 [](Instrument& i) { i.Train.Period = 10; }, trainPeriod, 10},
        StepCase{"FrequencyAt200HzIsRefused", "Period", -1, inFrequency(5000), trainPeriod, 5000},
        StepCase{"FrequencyFrom250To150Hz", "Period", -1, inFrequency(4000), trainPeriod,
                 1000000.0 / 150},
        StepCase{"FrequencyFrom100To200Hz", "Period", 1, inFrequency(10000), trainPeriod, 5000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TrainBannerTest, AStepOnADerivedRowChangesNothing) {
    // This edit marks changes of its own, hence the clearing before the step.
    edit(instrument(), Setting::Auto, QString("count"));
    frames(1);
    ASSERT_TRUE(banner().isVeiled("Quantity"));
    clearChanges();
    tapStep("Quantity", 1);
    EXPECT_EQ(instrument().Train.Quantity, 1);
    EXPECT_FALSE(changed());
}

// ---- The event screen -------------------------------------------------------------------

class EventBannerTest : public test::BannerTest {
protected:
    // The uniform event is chosen and a frame drawn on the train screen first, since that frame
    // makes event 3 the library event the event screen works on.
    void SetUp() override {
        test::BannerTest::SetUp();
        instrument().Train.Type = QString("uniform");
        instrument().EventList.Uniform = 3;
        frames(1);
        goTo(sceneNames::event);
    }
    Event& event() { return instrument().event(3); }
};

// The second phase is never set for the biphasic pulse: its row shows Dur 1 and the negated Amp 1.
// Monophasic has no second phase and no interval, so all three rows are veiled. A ramp uses its
// own Amp 2, and 700 µV stays in µV because it is below 1 mV.
TEST_F(EventBannerTest, BiphasicMirrorsAndVeilsTheSecondPhase) {
    event().Type = QString("biphasic");
    event().Dur1 = 1500;
    event().Amp1 = 2500;
    frames(1);
    EXPECT_EQ(shown("Type"), "Bi");
    EXPECT_EQ(shown("Dur 2"), "1.500 ms");
    EXPECT_EQ(shown("Amp 2"), "-2.500 mV");
    EXPECT_TRUE(banner().isVeiled("Dur 2"));
    EXPECT_TRUE(banner().isVeiled("Amp 2"));
    EXPECT_FALSE(banner().isVeiled("Intr"));

    event().Type = QString("monophasic");
    frames(1);
    for (const char* id : {"Intr", "Dur 2", "Amp 2"}) EXPECT_TRUE(banner().isVeiled(id)) << id;
    event().Type = QString("ramp");
    event().Amp2 = 700;
    frames(1);
    EXPECT_EQ(shown("Amp 2"), "700 " + kMicro + "V");
    for (const char* id : {"Intr", "Dur 2", "Amp 2"}) EXPECT_FALSE(banner().isVeiled(id)) << id;
}

// The mirrored second phase counts too: 1000 + 1000 + 1000 = 3000 µs. A period of 2500 is too
// short, while one of exactly 3000 is accepted.
TEST_F(EventBannerTest, APeriodTooShortForThePulseTurnsRed) {
    event().Type = QString("biphasic");
    event().Dur1 = 1000;
    event().Intr = 1000;
    event().Period = 2500;
    frames(1);
    EXPECT_EQ(row("Period").rect->fill(), Paint(Color(1, 0, 0, 0.25)));
    event().Period = 3000;
    frames(1);
    EXPECT_EQ(row("Period").rect->fill(), Paint(Color(1, 1, 1)));
}

TEST_F(EventBannerTest, StepsActOnTheLibraryEvent) {
    event().Dur1 = 5;
    event().Amp1 = 5000;
    frames(1);
    clearChanges();
    // A step of 10 from 5 would give -5; the duration is cut to 0 rather than the step being
    // refused, as it is for the train period.
    tapStep("Dur 1", -1);
    EXPECT_EQ(event().Dur1, 0);  // never below 0
    tapStep("Amp 1", -1);
    EXPECT_EQ(event().Amp1, -5000);  // amplitudes have no floor
    EXPECT_TRUE(instrument().pendingChanges().eventChanged(3));
    // An edit to an event must mark that event alone, without marking the train settings.
    EXPECT_EQ(instrument().pendingChanges().train, 0u);
}

TEST_F(EventBannerTest, TypeOpensTheChoiceListInTableOrder) {
    event().Type = QString("biphasic");
    frames(1);
    clearChanges();
    tapRow("Type");
    ChoiceList* list = banner().choiceList();
    ASSERT_NE(list, nullptr);
    // The rows move while the list opens, so their centres are good for a tap only once it has
    // stopped.
    frames(20);  // fully open
    ASSERT_EQ(list->rows().size(), 4u);
    EXPECT_EQ(list->rows()[0]->name(), "monophasic");
    const QPointF ramp = list->rows()[3]->contentBounds().center();
    touch->tapAt(ramp.x(), ramp.y());
    EXPECT_EQ(event().Type, "ramp");
    // Checked before any frame runs, because the sender would take the mark at the frame's end.
    EXPECT_TRUE(instrument().pendingChanges().eventChanged(3));
    frames(20);
    EXPECT_EQ(banner().choiceList(), nullptr);
    EXPECT_EQ(shown("Type"), "Ramp");
}

// ---- The home and configure rows, on a test screen --------------------------------------

TEST_F(TrainBannerTest, HomeRowsShowTheConfigurationAndChoicesCloseOutside) {
    instrument().Config.Monitor = QString("scale1mAperV");
    // An absent mode must stay absent until the user picks one. It is drawn in the danger colour,
    // and closing the list without a choice leaves it as it was.
    instrument().Config.Mode = std::nullopt;  // a code the block could not name
    goTo(sceneNames::home);
    EXPECT_EQ(shown("Monitor"), "100uA/V");
    EXPECT_EQ(shown("Mode"), "#?");
    EXPECT_EQ(row("Mode").text->style().color, panelStyle::kDangerText);
    EXPECT_EQ(shown("Name"), instrument().InstrumentName);
    EXPECT_EQ(shown("Per/Freq"), "Period");

    clearChanges();
    tapRow("Per/Freq");
    EXPECT_EQ(instrument().Config.PeriodOrFreq, "frequency");
    EXPECT_TRUE(changed());

    tapRow("Mode");
    ASSERT_NE(banner().choiceList(), nullptr);
    frames(20);
    touch->tapAt(100, 400);  // outside the list
    frames(20);
    EXPECT_EQ(banner().choiceList(), nullptr);
    EXPECT_EQ(instrument().Config.Mode, std::nullopt);

    tapRow("Mode");
    frames(20);
    const QPointF current = banner().choiceList()->rows()[1]->contentBounds().center();
    touch->tapAt(current.x(), current.y());
    // The amplitudes of a volt would not fit the current range: the switch says so first.
    auto alerts = app->stage().pendingAlerts();
    // The alert is indexed below, so the test has to stop here if none is pending.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(
        alerts[0]->message().contains("amplitudes above 100.000 mA will be set to 100.000 mA"))
        << alerts[0]->message().toStdString();
    // Choosing the row only raises the question. The mode is written once the alert is answered
    // with button 1, so the warning comes before any amplitude is cut.
    EXPECT_EQ(instrument().Config.Mode, std::nullopt);
    alerts[0]->answer(1);
    EXPECT_EQ(instrument().Config.Mode, "intCurrent");
    frames(20);
    EXPECT_EQ(shown("Mode"), "Current");
    EXPECT_EQ(row("Mode").text->style().color, banner().options().fontColor);
}

TEST_F(TrainBannerTest, ConfigureRowsShowTheLinkAndFixedRowsIgnoreTaps) {
    goTo(sceneNames::help);
    EXPECT_EQ(shown("Address"), instrument().connection.address);
    EXPECT_EQ(shown("Comms"), "0");
    EXPECT_EQ(shown("Firmware"), instrument().Revision);
    // These rows only report values. Each tap is given a frame, since a list or dialog it opened
    // would show up as an overlay.
    for (const char* id : {"Comms", "Serial #", "App. Rev.", "Firmware"}) {
        tapRow(id);
        frames(1);
        EXPECT_EQ(app->scenes().overlay(), nullptr) << id;
    }
}

}  // namespace
}  // namespace orvex
