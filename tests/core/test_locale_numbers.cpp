/*
 * Checks that numbers are written and read with a decimal point while a locale with a decimal
 * comma is active. One fixture calls the formatting, parsing and configuration file functions
 * directly, the other sends a setting through a connected instrument and looks at the command and
 * the value kept. Both skip their tests where no such locale can be activated.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/files/config_file.h"
#include "core/format/value_format.h"
#include "core/protocol/wire_format.h"
#include "instrument_fixture.h"
#include "support/comma_decimal_locale.h"

namespace orvex {
namespace {

// A user's locale with a decimal comma changes no number on the wire, on screen or in files.
class CommaLocaleNumbers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!locale.active()) GTEST_SKIP() << test::CommaDecimalLocale::kSkipReason;
    }
    // As a member it is built before SetUp() asks whether it is active, and it lasts until the
    // test is over.
    test::CommaDecimalLocale locale;
};

TEST_F(CommaLocaleNumbers, TextsKeepThePoint) {
    struct Case {
        const char* what;
        std::function<QString()> text;
        QString expected;
    };
    // Periods come out with up to eight decimals and no trailing zeros, as "-2.5" shows. In the
    // read-back case a failed parse turns into 0, which cannot match the expected text.
    const std::vector<Case> cases = {
        {"wire period", [] { return formatWireNumber(1e6 / 3); }, "333333.33333333"},
        {"wire negative", [] { return formatWireNumber(-2.5); }, "-2.5"},
        {"wire huge", [] { return formatWireNumber(93600000000.5); }, "93600000000.5"},
        {"display time", [] { return calcDisplayTime(1500); }, "1.500 ms"},
        {"display time text", [] { return calcDisplayTime(QString("1500")); }, "1.500 ms"},
        {"display microseconds", [] { return calcDisplayTime(5); }, QString::fromUtf8("  5 µs")},
        {"display frequency", [] { return calcDisplayFreq(3); }, "333.333 kHz"},
        {"display voltage", [] { return calcDisplayVolts(-2500); }, "-2.500 mV"},
        {"display current", [] { return calcDisplayAmps(1500000); }, "1.500 A"},
        {"read back", [] { return formatWireNumber(parseNumber("333333.33333333").value_or(0)); },
         "333333.33333333"},
        // A comma is no decimal point on the wire, whatever the locale says.
        {"comma read", [] { return parseNumber("1,5") ? "number" : "none"; }, "none"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text(), c.expected) << c.what;
}

TEST_F(CommaLocaleNumbers, ConfigurationFileKeepsThePoint) {
    Instrument instrument;
    instrument.Train.setPeriod(1e6 / 3);
    const SettingsSnapshot snapshot = instrument.getSettings();
    const QByteArray file = configFile::encode(snapshot);
    EXPECT_TRUE(file.contains("333333.333")) << file.constData();
    EXPECT_FALSE(file.contains("333333,333"));
    EXPECT_EQ(configFile::decode(file), snapshot);
}

class CommaLocaleInstrument : public test::InstrumentFixture {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp(), so nothing is connected when the locale is missing.
        if (!locale.active()) GTEST_SKIP() << test::CommaDecimalLocale::kSkipReason;
        connect("M1,F0");
    }
    test::CommaDecimalLocale locale;
};

TEST_F(CommaLocaleInstrument, TrainPeriodGoesOutWithThePointAndComesBack) {
    instrument->Train.setPeriod(1e6 / 3);
    drain();
    EXPECT_EQ(commands(), std::vector<QString>{"s m 7 3 333333.33333333"});
    // The unrounded 1e6 / 3 is about 3.3e-9 away, more than the four units in the last place that
    // EXPECT_DOUBLE_EQ forgives, so the model must hold the number as it went out.
    EXPECT_DOUBLE_EQ(instrument->Train.Period, 333333.33333333);
}

}  // namespace
}  // namespace orvex
