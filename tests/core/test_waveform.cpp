/*
 * Pins down the outlines drawn for single events and for the whole stimulus, point by point,
 * together with the checks that flag settings which do not fit. The fixture's helpers fill events,
 * train and mixed list; getCoords of an event draws its pulses, getEventCoords strings the played
 * events together, and the instrument's getCoords adds train delay and repetitions. The duration
 * totals and error flags are tested against the same settings, so that checks and drawing count
 * delays alike. Two points at one x form a vertical edge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "core/model/instrument.h"

namespace orvex {
namespace {

using Points = std::vector<std::pair<double, double>>;

Points pointsOf(const PointList& list) {
    // A mismatch is reported but does not end the test, so the loop below relies on both vectors
    // really having the same length.
    EXPECT_EQ(list.x.size(), list.y.size());
    Points points;
    for (size_t k = 0; k < list.size(); ++k) points.emplace_back(list.x[k], list.y[k]);
    return points;
}

// Filled by position in the tests: type, delay, period, quantity, dur1, amp1, intr, dur2, amp2.
// Fields left out take these defaults.
struct Shape {
    const char* type;
    double delay = 0;
    double period = 10000;
    double quantity = 1;
    double dur1 = 1000;
    double amp1 = 100;
    double intr = 2000;
    double dur2 = 3000;
    double amp2 = -50;
};

class WaveformTest : public ::testing::Test {
protected:
    // Overwrites the listed fields of the event, so nothing of an earlier shape with the same
    // number remains in them. The reference points into the instrument, and a later call for the
    // same number changes what it shows.
    Event& shape(int n, const Shape& s) {
        Event& e = instrument.event(n);
        e.Type = QString(s.type);
        e.Delay = s.delay;
        e.Period = s.period;
        e.Quantity = s.quantity;
        e.Dur1 = s.dur1;
        e.Amp1 = s.amp1;
        e.Intr = s.intr;
        e.Dur2 = s.dur2;
        e.Amp2 = s.amp2;
        return e;
    }
    void train(const char* type, const char* autoMode, double dur, double period,
               double quantity = 1, double delay = 0, const char* offsetOrHold = "hold",
               double level = 0) {
        instrument.Train.Type = QString(type);
        instrument.Config.Auto = QString(autoMode);
        instrument.Train.Dur = dur;
        instrument.Train.Period = period;
        instrument.Train.Quantity = quantity;
        instrument.Train.Delay = delay;
        instrument.Train.OffsetOrHold = QString(offsetOrHold);
        instrument.Train.Level = level;
    }
    void mixed(const std::vector<double>& entries) {
        // Empties the slots first, so a second call replaces the list instead of mixing with the
        // earlier one. The entries must fit into the slot array, as the copy does not check.
        instrument.EventList.Mixed.fill(EventList::kEmptySlot);
        std::copy(entries.begin(), entries.end(), instrument.EventList.Mixed.begin());
    }

    Instrument instrument;
};

TEST_F(WaveformTest, FullMonophasicEventRepeatsAtItsPeriod) {
    const Event& e = shape(1, {"monophasic", 0, 10000, 2, 1000, 1000000});
    // The full outline has two points at the start and four per repetition: up, along, down, and
    // on to the end of the period. Two repetitions make 2 + 2 x 4 = 10 points. Without getFull one
    // repetition is drawn after a single starting point, giving five.
    EXPECT_EQ(pointsOf(e.getCoords({.getFull = true})), (Points{{0, 0},
                                                                {0, 0},
                                                                {0, 1000000},
                                                                {1000, 1000000},
                                                                {1000, 0},
                                                                {10000, 0},
                                                                {10000, 1000000},
                                                                {11000, 1000000},
                                                                {11000, 0},
                                                                {20000, 0}}));
    EXPECT_EQ(pointsOf(e.getCoords()),
              (Points{{0, 0}, {0, 1000000}, {1000, 1000000}, {1000, 0}, {10000, 0}}));
}

TEST_F(WaveformTest, MonophasicLongerThanItsPeriodIsCutAndFailsItsCheck) {
    const Event& e = shape(1, {"monophasic", 0, 10000, 1, 15000, 1000000});
    // The pulse of 15000 ends at the period of 10000, so the falling edge is the last point and no
    // flat part follows.
    EXPECT_EQ(pointsOf(e.getCoords()),
              (Points{{0, 0}, {0, 1000000}, {10000, 1000000}, {10000, 0}}));
    EXPECT_TRUE(instrument.checkEventParameters(1));
    EXPECT_TRUE(instrument.event(1).err);
}

TEST_F(WaveformTest, AnEventDrawsAtMostOneHundredShapes) {
    const Event& e = shape(1, {"monophasic", 0, 10, 500, 5});
    const PointList list = e.getCoords({.getFull = true});
    // Of 500 repetitions 100 are drawn, with two starting points and four for each. The outline
    // therefore ends at 100 x 10 = 1000 and not at 5000.
    EXPECT_EQ(list.size(), 2u + 100 * 4);
    EXPECT_EQ(list.lastX(), 1000);
}

// Offset 10 and hold 5: the baseline is 15 and phases are drawn above the offset only.
TEST_F(WaveformTest, ShapesAreCutAtTheirPeriod) {
    struct Case {
        Shape shape;
        Points expected;
    };
    // Phase levels are the amplitude plus the offset: 100 + 10 = 110, and Amp2 gives -50 + 10 =
    // -40. The biphasic second phase mirrors the first, with Dur1 and -100 + 10 = -90. Cutting
    // moves later points back to the period but does not treat the shapes alike: biphasic at 2500
    // keeps a second phase of zero width, while asymm at 2000 and 500 leaves points out. An
    // unknown type such as "square" yields just the starting point.
    const Case cases[] = {
        {{"monophasic"}, {{0, 15}, {0, 110}, {1000, 110}, {1000, 15}, {10000, 15}}},
        {{"monophasic", 0, 500}, {{0, 15}, {0, 110}, {500, 110}, {500, 15}}},
        {{"biphasic"},
         {{0, 15},
          {0, 110},
          {1000, 110},
          {1000, 15},
          {3000, 15},
          {3000, -90},
          {4000, -90},
          {4000, 15},
          {10000, 15}}},
        {{"biphasic", 0, 3500},
         {{0, 15},
          {0, 110},
          {1000, 110},
          {1000, 15},
          {3000, 15},
          {3000, -90},
          {3500, -90},
          {3500, 15}}},
        {{"biphasic", 0, 2500},
         {{0, 15}, {0, 110}, {1000, 110}, {1000, 15}, {2500, 15}, {2500, -90}, {2500, 15}}},
        {{"biphasic", 0, 500}, {{0, 15}, {0, 110}, {500, 110}, {500, 15}, {500, -90}, {500, 15}}},
        {{"asymm"},
         {{0, 15},
          {0, 110},
          {1000, 110},
          {1000, 15},
          {3000, 15},
          {3000, -40},
          {6000, -40},
          {6000, 15},
          {10000, 15}}},
        {{"asymm", 0, 4000},
         {{0, 15},
          {0, 110},
          {1000, 110},
          {1000, 15},
          {3000, 15},
          {3000, -40},
          {4000, -40},
          {4000, 15}}},
        {{"asymm", 0, 2000}, {{0, 15}, {0, 110}, {1000, 110}, {1000, 15}, {2000, -40}, {2000, 15}}},
        {{"asymm", 0, 500}, {{0, 15}, {0, 110}, {500, -40}, {500, 15}}},
        {{"ramp"}, {{0, 15}, {1000, 110}, {3000, -40}, {6000, 15}, {10000, 15}}},
        {{"ramp", 0, 4000}, {{0, 15}, {1000, 110}, {3000, -40}, {4000, 15}, {4000, 15}}},
        {{"ramp", 0, 500}, {{0, 15}, {500, 15}, {500, 15}}},
        {{"square"}, {{0, 15}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape.type << " period " << c.shape.period);
        const Event& e = shape(1, c.shape);
        EXPECT_EQ(pointsOf(e.getCoords({.offset = 10, .hold = 5})), c.expected);
    }
    // An event without a type behaves like one of unknown type: one point on the baseline.
    instrument.event(1).Type.reset();
    EXPECT_EQ(pointsOf(instrument.event(1).getCoords({.offset = 10, .hold = 5})),
              (Points{{0, 15}}));
}

TEST_F(WaveformTest, GivenCoordsAreExtendedFromTheirLastPoint) {
    const Event& e = shape(1, {"monophasic", 1000, 2000, 2, 500, 100});
    PointList coords;
    coords.append(0, 5);
    coords.append(7000, 5);
    // Time continues from the last given x: 7000 plus the delay of 1000 puts the first pulse at
    // 8000, and the period of 2000 puts the second at 10000. The points are appended to the
    // caller's list, and the returned list equals it.
    const PointList returned = e.getCoords({true, true, 0, 5}, &coords);
    EXPECT_EQ(pointsOf(coords), (Points{{0, 5},
                                        {7000, 5},
                                        {8000, 5},
                                        {8000, 5},
                                        {8000, 100},
                                        {8500, 100},
                                        {8500, 5},
                                        {10000, 5},
                                        {10000, 100},
                                        {10500, 100},
                                        {10500, 5},
                                        {12000, 5}}));
    EXPECT_EQ(returned, coords);
}

TEST_F(WaveformTest, FreshInstrumentDrawsOnlyTheHoldLevel) {
    // The level stays at 1000 throughout; the x values mark the end of the train delay at 5000 and
    // the end of the train 50000 later.
    EXPECT_EQ(pointsOf(instrument.getCoords()),
              (Points{{0, 1000}, {5000, 1000}, {5000, 1000}, {55000, 1000}, {55000, 1000}}));
}

TEST_F(WaveformTest, HoldLevelIsTheBaselineUnderThePulses) {
    train("uniform", "none", 20000, 20000, 2, 0, "hold", 300);
    instrument.EventList.Uniform = 2;
    shape(2, {"monophasic", 1000, 5000, 1, 1000, 100});
    // The pulse goes to 100 and not to 400: a hold level is the line between pulses and is not
    // added to the amplitude. The event's delay ends at 1000, its period at 6000 and the train
    // period at 20000.
    const Points period = {{0, 300},    {1000, 300}, {1000, 300}, {1000, 100},
                           {2000, 100}, {2000, 300}, {6000, 300}, {20000, 300}};
    Points expected = {{0, 300}};
    // The second repetition is the first one moved by the train period of 20000, and one closing
    // point at 40000 follows both.
    for (double shift : {0, 20000}) {
        for (auto [x, y] : period) expected.emplace_back(x + shift, y);
    }
    expected.emplace_back(40000, 300);
    EXPECT_EQ(pointsOf(instrument.getCoords()), expected);
}

TEST_F(WaveformTest, OffsetLevelLiftsThePulsesButNotTheTrainDelay) {
    train("uniform", "none", 10000, 20000, 1, 500, "offset", 300);
    instrument.EventList.Uniform = 2;
    shape(2, {"monophasic", 1000, 5000, 1, 1000, 100});
    // An offset is added to the pulse, 100 + 300 = 400, but applies only while the train plays. It
    // begins after the delay at 500 and ends with the duration at 500 + 10000 = 10500. The rest of
    // the period, up to 20500, lies at 0.
    EXPECT_EQ(pointsOf(instrument.getCoords()), (Points{{0, 0},
                                                        {500, 0},
                                                        {500, 300},
                                                        {1500, 300},
                                                        {1500, 300},
                                                        {1500, 400},
                                                        {2500, 400},
                                                        {2500, 300},
                                                        {6500, 300},
                                                        {10500, 300},
                                                        {10500, 0},
                                                        {20500, 0},
                                                        {20500, 0}}));
}

TEST_F(WaveformTest, MixedListSkipsEmptySlotsAndCutsAtTheTrainDuration) {
    train("mixed", "none", 2500, 10000);
    // Only 3 and 2 name events. -1 is the empty slot, 0 and 21 are out of range, and 2.5 and 0.5
    // are not whole numbers.
    mixed({3, -1, 0, 2, 21, 2.5, 0.5});
    shape(3, {"monophasic", 100, 1000, 2, 100, 10});
    shape(2, {"monophasic", 200, 500, 1, 50, 20});
    const auto [coords, firstDelay] = instrument.getEventCoords();
    // Event 3 takes 100 + 2 x 1000 = 2100. Event 2 then waits 200 and pulses from 2300 to 2350;
    // its period would end at 2800, past the duration of 2500, so that last point is missing.
    EXPECT_EQ(pointsOf(coords), (Points{{0, 0},
                                        {100, 0},
                                        {100, 0},
                                        {100, 10},
                                        {200, 10},
                                        {200, 0},
                                        {1100, 0},
                                        {1100, 10},
                                        {1200, 10},
                                        {1200, 0},
                                        {2100, 0},
                                        {2300, 0},
                                        {2300, 0},
                                        {2300, 20},
                                        {2350, 20},
                                        {2350, 0}}));
    // Without an automatic mode the delays of a mixed list are already part of the points, so
    // nothing is left for the caller to add.
    EXPECT_EQ(firstDelay, 0);
    const Instrument::TotalEventDuration total = instrument.getTotalEventDuration();
    // The total is not cut at the duration: 2100 + 200 + 500 = 2800. Being longer than 2500 but
    // shorter than the period of 10000, it sets durError alone.
    EXPECT_EQ(total.total, 2800);
    EXPECT_EQ(total.firstDelay, 0);
    EXPECT_TRUE(instrument.checkTrainParameters());
    EXPECT_TRUE(instrument.Train.durError);
    EXPECT_FALSE(instrument.Train.perError);
}

class AutoModeTest : public WaveformTest {
protected:
    // Event 4 has a delay of 300 and two pulses of 200 at a period of 1000, so its events last
    // 2000 once the delay is set apart.
    void SetUp() override {
        mixed({4});
        shape(4, {"monophasic", 300, 1000, 2, 200, 50});
    }
    // Event 4 without its delay, on the offset level 7.
    const Points period = {{0, 7},    {0, 7},     {0, 57},    {200, 57}, {200, 7},
                           {1000, 7}, {1000, 57}, {1200, 57}, {1200, 7}, {2000, 7}};
};

TEST_F(AutoModeTest, CountPlaysTheEventsOnceCutAtTheTrainDuration) {
    train("mixed", "count", 1500, 8000, 2, 5000, "offset", 7);
    // The first played event gives the first delay; event 6 starts after the duration.
    mixed({-1, 4, 6});
    shape(6, {"monophasic", 999});
    const auto [coords, firstDelay] = instrument.getEventCoords();
    // The duration of 1500 removes the last point, at 2000, which explains the end() - 1. Event 6
    // would begin at 2000 and adds nothing.
    EXPECT_EQ(pointsOf(coords), Points(period.begin(), period.end() - 1));
    EXPECT_EQ(firstDelay, 300);

    // The train delay runs to 5000 at level 0, then the first event's delay of 300 runs on the
    // offset level. The event points therefore start at 5300.
    Points expected = {{0, 0}, {5000, 0}, {5000, 7}, {5300, 7}};
    for (auto it = period.begin(); it != period.end() - 1; ++it) {
        expected.emplace_back(it->first + 5300, it->second);
    }
    // The train ends one period after its delay, 5000 + 8000 = 13000, where the offset drops to 0.
    // A train quantity of 2 does not repeat the events in this mode.
    expected.insert(expected.end(), {{13000, 7}, {13000, 0}});
    EXPECT_EQ(pointsOf(instrument.getCoords()), expected);
}

TEST_F(AutoModeTest, FillRepeatsTheWholeEventsAfterTheFirstDelay) {
    train("mixed", "fill", 1500, 8000, 2, 5000, "offset", 7);
    const auto [coords, firstDelay] = instrument.getEventCoords();
    // The duration of 1500 does not cut the events in this mode, so the point at 2000 is present.
    EXPECT_EQ(pointsOf(coords), period);
    EXPECT_EQ(firstDelay, 300);

    Points expected = {{0, 0}, {5000, 0}, {5000, 7}, {5300, 7}};
    // The second copy starts at 5300 + 2000 = 7300, right after the whole events, so neither Dur
    // nor Period sets the spacing. The first delay of 300 is played once, ahead of both copies.
    for (double shift : {5300, 7300}) {
        for (auto [x, y] : period) expected.emplace_back(x + shift, y);
    }
    expected.insert(expected.end(), {{13000, 7}, {13000, 0}});
    EXPECT_EQ(pointsOf(instrument.getCoords()), expected);
}

TEST_F(WaveformTest, StimulusIsLimitedToTwoThousandPoints) {
    train("uniform", "none", 1e6, 1e6, 100);
    shape(1, {"monophasic", 0, 10, 100, 5, 100});
    PointList period = instrument.getEventCoords().coords;
    // One starting point, two points that open the event and four for each of its 100 pulses make
    // 403.
    ASSERT_EQ(period.size(), 3u + 100 * 4);
    // Adds the point that closes a repetition at the train period, so that the list matches one
    // repetition of the full outline.
    period.append(1e6, 0);

    const PointList list = instrument.getCoords();
    ASSERT_EQ(list.size(), 2000u);
    EXPECT_EQ(pointsOf(list)[0], (std::pair<double, double>{0, 0}));
    for (size_t k = 1; k < list.size(); ++k) {
        // Index 0 is the start of the train, hence the k - 1. With 404 points a repetition, the
        // limit of 2000 falls inside the fifth one, which shows that the cut ignores repetition
        // boundaries.
        const size_t repetition = (k - 1) / period.size();
        const size_t j = (k - 1) % period.size();
        ASSERT_EQ(list.x[k], period.x[j] + double(repetition) * 1e6) << k;
        ASSERT_EQ(list.y[k], period.y[j]) << k;
    }
}

TEST_F(WaveformTest, LongEventListIsDrawnOnlyAsFarAsTheLimit) {
    train("mixed", "none", 6000, 1e9);
    for (int n = 1; n <= 20; ++n) {
        // Each event lasts 100 x 10 = 1000, so six of them fill the duration of 6000. The
        // amplitude equals the event number, which makes a swapped event visible in the y values.
        shape(n, {"monophasic", 0, 10, 100, 5, double(n)});
        instrument.EventList.Mixed[size_t(n - 1)] = n;
    }
    const PointList period = instrument.getEventCoords().coords;
    // An event adds 2 + 100 x 4 = 402 points. The three extra ones belong to the seventh event and
    // lie exactly at 6000, since only points beyond the duration are dropped.
    ASSERT_EQ(period.size(), 1u + 6 * 402 + 3);  // the seventh event starts at the duration
    const PointList list = instrument.getCoords();
    // One repetition has more points than the limit, so the outline ends within the first one.
    // Apart from the starting point at index 0 it must equal the event points shifted by one.
    ASSERT_EQ(list.size(), 2000u);
    for (size_t k = 1; k < list.size(); ++k) {
        ASSERT_EQ(list.x[k], period.x[k - 1]) << k;
        ASSERT_EQ(list.y[k], period.y[k - 1]) << k;
    }
}

TEST_F(WaveformTest, EventCheckNeedsTheWholeShapeInsideThePeriod) {
    struct Case {
        const char* type;
        double period;
        bool err;
    };
    // Dur1 1000, Intr 1000, Dur2 2000.
    const Case cases[] = {
        {"monophasic", 1000, false}, {"monophasic", 999, true}, {"biphasic", 2500, true},
        {"biphasic", 3000, false},   {"asymm", 3999, true},     {"asymm", 4000, false},
        {"ramp", 3999, true},        {"ramp", 4000, false},     {"square", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.type << " period " << c.period);
        shape(7, {c.type, 0, c.period, 1, 1000, 100, 1000, 2000});
        // Set to the opposite of the expected result, so the test notices a check that returns the
        // right answer but leaves the flag as it was.
        instrument.event(7).err = !c.err;
        EXPECT_EQ(instrument.checkEventParameters(7), c.err);
        EXPECT_EQ(instrument.event(7).err, c.err);
    }
    instrument.event(7).Type.reset();
    instrument.event(7).Period = -5;
    // Without a type there is no shape to fit, so even a negative period raises no error.
    EXPECT_FALSE(instrument.checkEventParameters(7));
    // Events are numbered 1 to 20; the numbers on either side are accepted and report no error.
    EXPECT_FALSE(instrument.checkEventParameters(0));
    EXPECT_FALSE(instrument.checkEventParameters(21));
}

TEST_F(WaveformTest, UniformTrainLongerThanItsDurationSetsOnlyTheDurationError) {
    train("uniform", "none", 20000, 50000);
    instrument.EventList.Uniform = 1;
    shape(1, {"biphasic", 1000, 10000, 3});
    EXPECT_TRUE(instrument.checkTrainParameters());
    EXPECT_TRUE(instrument.Train.durError);
    EXPECT_FALSE(instrument.Train.perError);
    const Instrument::TotalEventDuration total = instrument.getTotalEventDuration();
    // 1000 + 3 x 10000 = 31000, which lies between the duration of 20000 and the period of 50000.
    EXPECT_EQ(total.total, 31000);
    // A uniform train reports its event's delay even without an automatic mode, whereas a mixed
    // list reports 0 there. The delay is also contained in the total, so adding the two would
    // count it twice.
    EXPECT_EQ(total.firstDelay, 1000);
}

// Event 4 takes 300 + 2 x 1000, event 5 takes 1000 + 3 x 500; in the automatic modes only
// the first event's delay is played.
TEST_F(WaveformTest, TrainCheckCountsTheDelaysTheOutlinePlays) {
    struct Case {
        const char* autoMode;
        double dur;
        double period;
        bool perError;
        bool durError;
    };
    // Without an automatic mode the events take 2300 + 2500 = 4800, otherwise 2300 + 1500 = 3800.
    // Equality passes, as 4800 in the first case shows. In the last case the events fit, but the
    // period of 5000 is shorter than the duration of 6000, which sets perError alone.
    const Case cases[] = {
        {"none", 4800, 4800, false, false},  {"none", 4000, 5000, false, true},
        {"count", 4000, 5000, false, false}, {"count", 3700, 5000, false, true},
        {"fill", 4000, 5000, false, false},  {"fill", 3000, 3400, true, true},
        {"none", 6000, 5000, true, false},
    };
    mixed({4, -1, 5});
    shape(4, {"monophasic", 300, 1000, 2});
    shape(5, {"monophasic", 1000, 500, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.autoMode << " " << c.dur << " " << c.period);
        train("mixed", c.autoMode, c.dur, c.period);
        EXPECT_EQ(instrument.checkTrainParameters(), c.perError || c.durError);
        EXPECT_EQ(instrument.Train.perError, c.perError);
        EXPECT_EQ(instrument.Train.durError, c.durError);
    }
}

TEST_F(WaveformTest, TotalDurationTakesOnlyTheFirstPlayedEventsDelayInAutomaticModes) {
    struct Case {
        const char* autoMode;
        std::vector<double> entries;
        double total;
        double firstDelay;
    };
    // The delay that counts belongs to the first event played, not to the first slot. For {-1, -1,
    // 5, 4} that is event 5: 1000 + 3 x 500 + 2 x 1000 = 4500, with the 300 of event 4 left out.
    const Case cases[] = {
        {"none", {4, -1, 5}, 4800, 0},         {"count", {4, -1, 5}, 3800, 300},
        {"fill", {4, -1, 5}, 3800, 300},       {"fill", {-1, 4, 5}, 3800, 300},
        {"count", {-1, -1, 5, 4}, 4500, 1000},
    };
    shape(4, {"monophasic", 300, 1000, 2});
    shape(5, {"monophasic", 1000, 500, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.autoMode << " first slot " << c.entries.front());
        train("mixed", c.autoMode, 10000, 10000);
        mixed(c.entries);
        const Instrument::TotalEventDuration total = instrument.getTotalEventDuration();
        EXPECT_EQ(total.total, c.total);
        EXPECT_EQ(total.firstDelay, c.firstDelay);
    }
}

// The first slot is empty, so event 4 starts the train with its delay: a train exactly as
// long as the total holds the whole outline.
TEST_F(AutoModeTest, TrainSetToTheTotalDurationHoldsTheDrawnTrain) {
    for (const char* autoMode : {"count", "fill"}) {
        SCOPED_TRACE(autoMode);
        mixed({-1, 4});
        train("mixed", autoMode, 10000, 10000);
        const Instrument::TotalEventDuration total = instrument.getTotalEventDuration();
        EXPECT_EQ(total.total, 2300);
        // The total and the drawing determine the first delay in separate calls. If they disagreed
        // about the empty first slot, a train sized by the total would not hold its outline.
        EXPECT_EQ(total.firstDelay, instrument.getEventCoords().firstDelay);

        train("mixed", autoMode, total.total, total.total);
        EXPECT_FALSE(instrument.checkTrainParameters());
        EXPECT_FALSE(instrument.Train.perError);
        EXPECT_FALSE(instrument.Train.durError);
        const PointList coords = instrument.getCoords();
        // A delay missing from the total would let the event points run past the closing point,
        // and x would step backwards there.
        EXPECT_TRUE(std::is_sorted(coords.x.begin(), coords.x.end()));
        // The total of 300 + 2 x 1000 = 2300 is used as duration and period, and with no train
        // delay the outline ends exactly there.
        EXPECT_EQ(coords.lastX(), 2300);
    }
}

TEST_F(WaveformTest, UniformNumberThatNamesNoEventPlaysNothing) {
    // 0, 25 and -2 lie outside the event numbers 1 to 20, and 3.5 is not a whole number.
    for (double uniform : {0.0, 25.0, 3.5, -2.0}) {
        SCOPED_TRACE(uniform);
        instrument.Train.Type = QString("uniform");
        instrument.EventList.Uniform = uniform;
        // Both flags start as true to show that the check clears them when no event plays, instead
        // of returning early and leaving old errors behind.
        instrument.Train.perError = instrument.Train.durError = true;
        EXPECT_FALSE(instrument.checkTrainParameters());
        EXPECT_FALSE(instrument.Train.perError);
        EXPECT_FALSE(instrument.Train.durError);
        const Instrument::TotalEventDuration total = instrument.getTotalEventDuration();
        EXPECT_EQ(total.total, 0);
        EXPECT_EQ(total.firstDelay, 0);
        EXPECT_EQ(pointsOf(instrument.getEventCoords().coords), (Points{{0, 1000}}));
        // With nothing to play, the outline is the same flat line that a fresh instrument draws,
        // because the train's delay, period and level keep their defaults.
        EXPECT_EQ(pointsOf(instrument.getCoords()),
                  (Points{{0, 1000}, {5000, 1000}, {5000, 1000}, {55000, 1000}, {55000, 1000}}));
    }
}

}  // namespace
}  // namespace orvex
