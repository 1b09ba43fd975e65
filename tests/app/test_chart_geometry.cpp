#include <gtest/gtest.h>

#include "app/charts/chart_handles.h"
#include "app/charts/chart_scales.h"
#include "app/scenes/event_drags.h"
#include "core/session/my_data.h"
#include "support/test_name.h"

namespace orvex {
namespace {

TEST(ChartScales, TimeLabelsOfAThousandMicrosecondPeriod) {
    const std::vector<QString> expected = {"  0 µs", "250 µs", "500 µs", "750 µs", "1.000 ms"};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(timeLabel(i, 5, 1000), expected[size_t(i - 1)]) << i;
}

TEST(ChartScales, AmplitudeOutsideTheBandIsBroughtToAQuarterOfTheHeight) {
    // 10000 µV in a box 600 high at 100 units per µV is far beyond 95 % of the half-height.
    const double scale = fittedAmpScale(10000, 600, 100);
    EXPECT_DOUBLE_EQ(scale, 0.015);
    const std::vector<QString> expected = {"20.000 mV", "10.000 mV", "  0 µV", "-10.000 mV",
                                           "-20.000 mV"};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(ampLabel(i, 5, 600, scale, false), expected[size_t(i - 1)]) << i;
    }
    EXPECT_EQ(ampLabel(1, 5, 600, scale, true), "20.000 mA");
    // 0 shows ±2 units; a value inside the band keeps the scale.
    EXPECT_DOUBLE_EQ(fittedAmpScale(0, 600, 100), 150);
    EXPECT_DOUBLE_EQ(fittedAmpScale(10000, 600, 0.015), 0.015);
}

TEST(ChartScales, AZeroPeriodShowsThePulseOverItsOwnSpan) {
    PulseValues pulse{PulseType::Biphasic, 0, 100, 50, 100, 1000, -1000};
    EXPECT_DOUBLE_EQ(shownSpan(pulse), 250);
    EXPECT_DOUBLE_EQ(timeScaleFor(pulse, 500), 2);
    pulse.Dur1 = pulse.Intr = 0;
    EXPECT_DOUBLE_EQ(shownSpan(pulse), 1);
}

struct ReadBackCase {
    const char* label;
    PulseValues pulse;
};

class ChartReadBack : public ::testing::TestWithParam<ReadBackCase> {};

// Values that are not multiples of the steps, so any rounding in the round trip would show.
const ReadBackCase kReadBackCases[] = {
    {"monophasic", {PulseType::Monophasic, 997, 105, 33, 77, 123457, 0}},
    {"biphasic", {PulseType::Biphasic, 1003, 105, 33, 105, 123457, -123457}},
    {"asymm", {PulseType::Asymm, 1003, 105, 33, 77, 123457, -4321}},
    {"ramp", {PulseType::Ramp, 1003, 105, 33, 77, 123457, -4321}},
    {"pulse longer than its period", {PulseType::Asymm, 100, 105, 33, 77, 123457, -4321}},
};

TEST_P(ChartReadBack, APlainRedrawChangesNoValue) {
    resetMyData();
    myData().settings.timeSteps = 10;
    myData().settings.ampSteps = 10000;
    const PulseValues pulse = GetParam().pulse;
    const ChartFrame frame{
        720, 480, timeScaleFor(pulse, 720), fittedAmpScale(123457, 480, 100), 47.5, 10, 10000};
    const HandleSet handles = placeHandles(pulse, frame);
    ASSERT_EQ(int(handles.size()), handleCount(pulse.type));
    EXPECT_EQ(readBack(handles, pulse, false, frame), pulse);
    // No bar is shorter than a handle's side, so every handle stays a finger's target.
    for (const HandleBox& h : handles) {
        EXPECT_GE(h.w, frame.side);
        EXPECT_GE(h.h, frame.side);
    }
}

INSTANTIATE_TEST_SUITE_P(EachType, ChartReadBack, ::testing::ValuesIn(kReadBackCases),
                         [](const auto& info) { return test::testName(info.param.label); });

TEST(ChartHandles, ABiphasicSecondPhaseReadsAsTheFirstAfterADrag) {
    resetMyData();
    myData().settings.timeSteps = 10;
    myData().settings.ampSteps = 10000;
    // One µs and one step of 10000 µV are one unit and 10 units.
    const PulseValues pulse{PulseType::Biphasic, 720, 100, 50, 100, 100000, -100000};
    const ChartFrame frame{720, 480, 1, 0.001, 20, 10, 10000};
    const HandleSet atPress = placeHandles(pulse, frame);
    HandleSet handles = atPress;
    // The first phase's corner, one step right and one up.
    moveHandle(pulse.type, 7, atPress[6].centre + QPointF(10, -10), atPress, handles, frame);
    fitHandles(pulse.type, handles, frame.side);
    EXPECT_EQ(readBack(handles, pulse, false, frame),
              (PulseValues{PulseType::Biphasic, 720, 110, 30, 110, 110000, -110000}));
}

TEST(EventDrags, DelayFromZeroGrowsByOneStepToTheRightOnly) {
    EXPECT_EQ(draggedDelay(0, 400, 450, 10), 10);
    EXPECT_EQ(draggedDelay(0, 400, 350, 10), 0);
    EXPECT_EQ(draggedDelay(0, 400, 400, 10), 0);  // not moved
    EXPECT_EQ(draggedDelay(1000, 400, 600, 10), 1500);
    EXPECT_EQ(draggedDelay(1000, 400, 401, 10), 1000);  // 1002.5 rounds to the step
    EXPECT_EQ(draggedDelay(1000, 400, 407, 10), 1020);  // 1017.5 to the nearest one
}

TEST(EventDrags, PeriodNeverBelowThePulseSpan) {
    // Biphasic, D1 100 µs and I 50 µs: a span of 250 µs.
    EXPECT_EQ(draggedPeriod(1000, 100, 10000, 10, 250), 250);
    EXPECT_EQ(draggedPeriod(1000, 400, 200, 10, 250), 2000);
    EXPECT_EQ(draggedPeriod(1000, 400, 800, 10, 250), 500);
}

TEST(EventDrags, AmplitudeScaleShowsAtLeastTheEventsLargestAmplitude) {
    // An event of 2 V in a chart 480 high: a quarter of the height never shows less than 2 V.
    const std::optional<double> zoomedIn = draggedAmpScale(400, 10, 4e6, 10000, 2e6, 480);
    ASSERT_TRUE(zoomedIn);
    EXPECT_DOUBLE_EQ(480 / *zoomedIn / 4, 2e6);
    const std::optional<double> zoomedOut = draggedAmpScale(400, 800, 4e6, 10000, 2e6, 480);
    ASSERT_TRUE(zoomedOut);
    EXPECT_DOUBLE_EQ(480 / *zoomedOut / 4, 8e6);
    // All amplitudes 0 and a drag that rounds to 0: the scale stays.
    EXPECT_EQ(draggedAmpScale(400, 1, 1000, 10000, 0, 480), std::nullopt);
}

}  // namespace
}  // namespace orvex
