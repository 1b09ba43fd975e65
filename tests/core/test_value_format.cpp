/*
 * Checks the text shown for times, frequencies, voltages and currents, and the arithmetic that
 * turns a chart drag into a new value. Formatting picks a unit by size, pads small whole numbers
 * to three places and shows dashes where there is no number. A drag takes two positions, the
 * current value and a DragSnap of scale and step, and the result is rounded and limited. The
 * tables sit close to the thresholds and the halves, where a changed comparison or rounding shows
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/format/value_format.h"

namespace orvex {
namespace {

TEST(ValueFormat, TimeStepsUpAboveThresholdsAndPadsMicroseconds) {
    // Below 1000 the number is whole and padded to three places; from 1000 it is shown in ms and
    // from 1000000 in s, with three decimals. Since -5000 is below 1000, it stays in microseconds.
    const struct {
        double us;
        QString text;
    } cases[] = {
        {5, QStringLiteral("  5 \u00B5s")},
        {0, QStringLiteral("  0 \u00B5s")},
        {999, QStringLiteral("999 \u00B5s")},
        {1000, "1.000 ms"},
        {999999, "999.999 ms"},
        {1000000, "1.000 s"},
        {93600000000, "93600.000 s"},
        {-5000, QStringLiteral("-5000 \u00B5s")},  // a negative time is compared as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(calcDisplayTime(c.us), c.text);
    }
}

TEST(ValueFormat, FrequencyComesFromTheMagnitudeOfThePeriod) {
    // The frequency is 1000000 divided by the period. A period of 1002 gives 998.004 and stays in
    // Hz, whereas 1001 gives 999.001, which already moves to kHz and reads 0.999. A period of 0
    // has no frequency and gives dashes.
    const struct {
        double periodUs;
        QString text;
    } cases[] = {
        {10000, "100.000 Hz"}, {1000, "1.000 kHz"},   {3, "333.333 kHz"},
        {1, "1.000 MHz"},      {1000000, "1.000 Hz"}, {-10000, "100.000 Hz"},
        {1002, "998.004 Hz"},  {1001, "0.999 kHz"},  // the frequency, not the period, is compared
        {0.5, "2.000 MHz"},    {0, "--- Hz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.periodUs);
        EXPECT_EQ(calcDisplayFreq(c.periodUs), c.text);
    }
}

TEST(ValueFormat, AmplitudesCompareTheMagnitudeAndKeepTheSign) {
    // Values are in millionths of a volt or ampere. The magnitude picks the prefix, so -999 stays
    // whole and -1000 becomes -1.000 with "m". Negative zero prints without a sign.
    const struct {
        double value;
        const char* number;
        QString prefix;
    } cases[] = {
        {-2500, "-2.500", "m"},
        {50, " 50", QStringLiteral("\u00B5")},
        {-50, "-50", QStringLiteral("\u00B5")},
        {-999, "-999", QStringLiteral("\u00B5")},
        {-1000, "-1.000", "m"},
        {200000000, "200.000", ""},
        {-1000000, "-1.000", ""},
        {-0.0, "  0", QStringLiteral("\u00B5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const QString number = QString::fromLatin1(c.number) + ' ' + c.prefix;
        EXPECT_EQ(calcDisplayVolts(c.value), number + 'V');
        EXPECT_EQ(calcDisplayAmps(c.value), number + 'A');
    }
}

TEST(ValueFormat, NumericTextReadsAsTheNumberAndOtherTextAsNoValue) {
    EXPECT_EQ(calcDisplayTime(QString("1500")), "1.500 ms");
    EXPECT_EQ(calcDisplayTime(QString(" 1500 ")), "1.500 ms");
    EXPECT_EQ(calcDisplayFreq(QString("10000")), "100.000 Hz");
    EXPECT_EQ(calcDisplayVolts(QString("-2500")), "-2.500 mV");
    EXPECT_EQ(calcDisplayAmps(QString("50")), QStringLiteral(" 50 \u00B5A"));
    // Surrounding blanks are accepted, but trailing text makes the whole string no value, shown as
    // dashes with the smallest unit.
    EXPECT_EQ(calcDisplayTime(QString("12 ms")), QStringLiteral("--- \u00B5s"));
    EXPECT_EQ(calcDisplayFreq(QString("")), "--- Hz");
    EXPECT_EQ(calcDisplayVolts(std::numeric_limits<double>::quiet_NaN()),
              QStringLiteral("--- \u00B5V"));
    EXPECT_EQ(calcDisplayTime(std::numeric_limits<double>::infinity()),
              QStringLiteral("--- \u00B5s"));
}

TEST(ValueFormat, HugeValuesPrintInFull) {
    const QString text = calcDisplayTime(1e300);
    EXPECT_TRUE(text.endsWith(".000 s"));
    // 1e300 microseconds are 1e294 seconds, a number of 295 digits, followed by the six characters
    // of ".000 s".
    EXPECT_EQ(text.size(), 295 + 6);
}

TEST(ChartDrag, TimeMovesByWholeStepsFromTheCurrentValue) {
    // The drag distance divided by the scale is the target, and the current value moves towards it
    // in whole steps of 10. For 0 to 131 from 105 the change is 26, or 2.6 steps, rounded to 3:
    // 105 + 30 = 135. With scale 2, 272 - 10 = 262 gives the same target of 131. Results are held
    // between 0 and 93600000000.
    const struct {
        double scale, first, second, current, expected;
    } cases[] = {
        {1, 0, 131, 105, 135},  // change 26 is 3 steps: the remainder 5 stays
        {1, 0, 129, 105, 125},        {1, 0, 110, 105, 115},  // half a step rounds up
        {1, 0, 100, 105, 105},  // minus half a step rounds towards +infinity too
        {1, 200, 69, 105, 0},   // a negative time
        {1, 0, 1e12, 0, 93600000000}, {2, 10, 272, 105, 135},  // positions are in content units
        {1, 0, 131, 105.4, 135},                               // the result is a whole number
        {0, 0, 131, 105, 105},                                 // no scale: the value stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.first << "->" << c.second);
        EXPECT_EQ(calcTime(c.first, c.second, c.current, {c.scale, 10}), c.expected);
    }
}

TEST(ChartDrag, ZeroStepFollowsTheDragRoundedHalfUp) {
    // With a step of 0 the current value plays no part: the target itself is rounded, which is why
    // 105 and 7 leave no trace in the results.
    const DragSnap noStep{1, 0};
    EXPECT_EQ(calcTime(0, 131.4, 105, noStep), 131);
    EXPECT_EQ(calcTime(0, 131.5, 105, noStep), 132);
    // This is the largest double below one half. Adding 0.5 and taking the floor would give 1,
    // because the sum rounds up to 1.0, so the rounding has to avoid that.
    EXPECT_EQ(calcTime(0, 0.49999999999999994, 7, noStep), 0);
    EXPECT_EQ(calcAmplitude(0, 2.5, 0, noStep), 3);
    EXPECT_EQ(calcAmplitude(0, -2.5, 0, noStep), -2);
}

TEST(ChartDrag, AmplitudeSnapsAndStaysWithinTheLimits) {
    // From 1000 to 26000 the change is 25000, or 2.5 steps of 10000, rounded to 3: 1000 + 30000 =
    // 31000. The limits of plus and minus 200000000 are applied after snapping, so a limited
    // result need not lie a whole number of steps from the current value.
    const struct {
        double scale, second, current, expected;
    } cases[] = {
        {1, 26000, 1000, 31000},    // change 25000 is 2.5 steps: rounds up
        {1, -26000, 1000, -29000},  // change -27000 is -2.7 steps
        {1, -24000, 1000, -19000},  // change -25000 is -2.5 steps: rounds towards +infinity
        {100, 2600000, 1000, 31000}, {1, 1e12, 5, 200000000},
        {1, -1e12, 5, -200000000},   {1, 3e8, 5, 200000000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.second << " from " << c.current);
        EXPECT_EQ(calcAmplitude(0, c.second, c.current, {c.scale, 10000}), c.expected);
    }
}

}  // namespace
}  // namespace orvex
