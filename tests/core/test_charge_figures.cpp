/*
 * Checks the charge worked out for a pulse and for a whole train against values computed by hand.
 * The first tests fill one event and compare its phases in pC, its imbalance mark and its summary
 * text. The train tests run chargeFigures on a complete instrument, where the event list, train
 * timing and mode decide the result. There the pulse charges of a train period are summed and
 * divided by that period in seconds.
 */
#include <gtest/gtest.h>

#include "core/model/charge_figures.h"
#include "core/model/instrument.h"

namespace orvex {
namespace {

// The expected fields follow from the timing and amplitude fields of the same row, so changing a
// number means recomputing phases, imbalanced and summary together.
struct Pulse {
    const char* name;
    const char* type;
    double dur1, amp1, intr, dur2, amp2;
    std::vector<double> phases;  // pC
    bool imbalanced;
    const char* summary;
};

class ChargeFiguresTest : public ::testing::TestWithParam<Pulse> {
protected:
    Instrument instrument;
};

TEST_P(ChargeFiguresTest, PhasesAndNetChargeMatchTheHandComputedValues) {
    const Pulse& p = GetParam();
    Event& e = instrument.event(1);
    e.Type = QString(p.type);
    e.Period = 1000;
    e.Dur1 = p.dur1;
    e.Amp1 = p.amp1;
    e.Intr = p.intr;
    e.Dur2 = p.dur2;
    e.Amp2 = p.amp2;
    const EventCharge charge = eventCharge(e, 1, 1.0);
    // Stops here on a different phase count, since the loop below indexes both lists with the same
    // k.
    ASSERT_EQ(charge.phases.size(), p.phases.size());
    for (size_t k = 0; k < p.phases.size(); ++k) EXPECT_DOUBLE_EQ(charge.phases[k], p.phases[k]);
    EXPECT_EQ(charge.imbalanced, p.imbalanced);
    // The expected text holds a middle dot and a true minus sign, which are not ASCII, so it has
    // to be decoded as UTF-8 to match.
    EXPECT_EQ(chargeSummary(charge), QString::fromUtf8(p.summary));
}

// Amplitudes in µA, times in µs: µA·µs = pC.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ChargeFiguresTest,
    ::testing::Values(
        Pulse{"Biphasic",
              "biphasic",
              200,
              1000,
              50,
              0,
              0,
              {200000, -200000},
              false,
              "Phase 1: 200.0 nC · Phase 2: −200.0 nC · net 0 nC"},
        Pulse{"AsymmetricImbalanced",
              "asymm",
              100,
              2000,
              50,
              400,
              -400,
              {200000, -160000},
              true,
              "Phase 1: 200.0 nC · Phase 2: −160.0 nC · net 40.0 nC"},
        // Up over 100 µs, flat for 200 µs, down over 100 µs: 50 + 200 + 50 nC.
        Pulse{"Ramp",
              "ramp",
              100,
              1000,
              200,
              100,
              1000,
              {300000},
              true,
              "Phase 1: 300.0 nC · net 300.0 nC"},
        // A ramp through zero splits where it crosses: 50 + 50 nC up, 50 + 50 nC down.
        Pulse{"RampThroughZero",
              "ramp",
              100,
              1000,
              200,
              100,
              -1000,
              {100000, -100000},
              false,
              "Phase 1: 100.0 nC · Phase 2: −100.0 nC · net 0 nC"},
        Pulse{"Monophasic",
              "monophasic",
              500,
              -20,
              0,
              0,
              0,
              {-10000},
              true,
              "Phase 1: −10.0 nC · net −10.0 nC"}),
    [](const ::testing::TestParamInfo<Pulse>& info) { return std::string(info.param.name); });

TEST(ChargeFigures, AnImbalanceOfExactlyOnePercentIsNotMarked) {
    Instrument instrument;
    Event& e = instrument.event(1);
    e.Type = QString("asymm");
    e.Period = 1000;
    e.Dur1 = 100;
    e.Amp1 = 1000;
    e.Intr = 0;
    e.Dur2 = 99;
    e.Amp2 = -1000;
    // 100 µs at 1000 µA is 100000 pC and 99 µs back is 99000 pC, which leaves 1000 pC, or 1% of
    // the first phase. The limit itself still counts as balanced; at 98 µs the net is 2000 pC, or
    // 2%, and the mark appears.
    EXPECT_FALSE(eventCharge(e, 1, 1.0).imbalanced);
    e.Dur2 = 98;
    EXPECT_TRUE(eventCharge(e, 1, 1.0).imbalanced);
}

TEST(ChargeFigures, AreNotAvailableInVoltageModes) {
    Instrument instrument;
    // An amplitude in a voltage mode is not a current, so multiplying it by time gives no charge.
    for (const char* mode : {"intVolt", "ext20VperV"}) {
        instrument.Config.Mode = QString(mode);
        EXPECT_FALSE(chargeFigures(instrument).available) << mode;
    }
    instrument.Config.Mode = QString("ext1mAperV");
    EXPECT_TRUE(chargeFigures(instrument).available);
}

class TrainChargeTest : public ::testing::Test {
protected:
    void SetUp() override {
        instrument.Config.Mode = QString("intCurrent");
        instrument.Config.Auto = QString("none");
        instrument.Train.Type = QString("uniform");
        instrument.Train.Period = 100000;
        instrument.Train.Dur = 50000;
        instrument.Train.OffsetOrHold = QString("hold");
        instrument.Train.Level = 0;
        instrument.EventList.Uniform = 2;
        Event& e = instrument.event(2);
        e.Type = QString("asymm");
        e.Delay = 0;
        e.Quantity = 3;
        e.Period = 1000;
        e.Dur1 = 200;
        e.Amp1 = 1000;
        e.Intr = 50;
        e.Dur2 = 100;
        e.Amp2 = -1000;
    }
    Instrument instrument;
};

TEST_F(TrainChargeTest, ChargePerSecondCountsEveryPulseOfATrainPeriod) {
    // Three pulses of +200 and −100 nC every 100 ms.
    const ChargeFigures figures = chargeFigures(instrument);
    ASSERT_TRUE(figures.available);
    ASSERT_EQ(figures.events.size(), 1u);
    EXPECT_EQ(figures.events[0].number, 2);
    // Each pulse nets 200000 − 100000 = 100000 pC and moves 300000 pC in total. Three pulses in
    // 0.1 s give 3000000 and 9000000 pC/s, shown as 3.0 and 9.0 µC/s.
    EXPECT_DOUBLE_EQ(figures.netPerSecond, 3 * 100000 / 0.1);
    EXPECT_DOUBLE_EQ(figures.totalPerSecond, 3 * 300000 / 0.1);
    EXPECT_EQ(chargeRateSummary(figures), QString::fromUtf8("3.0 µC/s net, 9.0 µC/s total"));
}

TEST_F(TrainChargeTest, AnOffsetLevelIsTheReferenceAndAHeldLevelAddsNothing) {
    const ChargeFigures plain = chargeFigures(instrument);
    instrument.Train.Level = 500;
    EXPECT_DOUBLE_EQ(chargeFigures(instrument).netPerSecond, plain.netPerSecond);
    instrument.Train.OffsetOrHold = QString("offset");
    EXPECT_DOUBLE_EQ(chargeFigures(instrument).netPerSecond, plain.netPerSecond);
}

TEST_F(TrainChargeTest, APulseTheTrainDurationCutsCountsAsTheOutlineDrawsIt) {
    instrument.Train.Dur = 2100;  // the outline keeps only the third pulse's rising edge
    const ChargeFigures figures = chargeFigures(instrument);
    // Pulses start at 0, 1000 and 2000 µs. The cut at 2100 µs falls inside the third one's first
    // phase, which would run to 2200 µs, so two pulses of 100000 pC are left to count.
    EXPECT_DOUBLE_EQ(figures.netPerSecond, 2 * 100000 / 0.1);
}

}  // namespace
}  // namespace orvex
