/*
 * Compares the settings snapshots of two instruments with compareSnapshots, screen first, and
 * checks the list of differences it returns: block, key and both values as shown to a user. The
 * table-driven test changes a single setting on a fresh Instrument and compares it with an
 * untouched one, so the defaults of Instrument supply the second value of each expected row. The
 * other tests cover equal snapshots, settings left out of the comparison, values that one side
 * lacks, and units that follow the output mode.
 */
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "core/model/instrument.h"
#include "core/model/settings_diff.h"

namespace orvex {

// googletest finds this by argument-dependent lookup, which searches the namespace of
// SettingDifference and ignores the unnamed one below. Moved in there, it would no longer be found
// and failures would print in the generic form.
void PrintTo(const SettingDifference& d, std::ostream* os) {
    *os << d.block.toStdString() << " " << d.key.toStdString() << ": " << d.screen.toStdString()
        << " / " << d.instrument.toStdString();
}

namespace {

// An em dash stands in for a value that one side does not have.
const QString kLacking = QStringLiteral("\u2014");

struct OneDifference {
    const char* name;
    std::function<void(Instrument&)> change;  // made to the screen's instrument only
    SettingDifference expected;
};

class OneDifferenceTest : public ::testing::TestWithParam<OneDifference> {};

TEST_P(OneDifferenceTest, IsTheOnlyDifferenceShownInDisplayUnits) {
    Instrument screen;
    GetParam().change(screen);
    const Instrument instrument;
    // Comparing whole vectors also fails on a second, unexpected row.
    EXPECT_EQ(compareSnapshots(screen.getSettings(), instrument.getSettings()),
              std::vector<SettingDifference>{GetParam().expected});
}

// Times are stored in microseconds and voltages in microvolts, so 1500 reads 1.500 ms and -2500000
// reads -2.500 V. Slots of Mixed count from 0 in the model but from 1 in the key: Mixed[2] is
// "Mixed 3".
const OneDifference kDifferences[] = {
    {"SerialNumber",
     [](Instrument& i) { i.SerialNumber = 4242.0; },
     {"Instrument", "SerialNumber", "4242", "100001"}},
    {"ConfigOutput",
     [](Instrument& i) { i.Config.Output = "off"; },
     {"Config", "Output", "off", "on"}},
    {"TrainDelay",
     [](Instrument& i) { i.Train.Delay = 1500; },
     {"Train", "Delay", "1.500 ms", "5.000 ms"}},
    {"TrainLevelInVolts",
     [](Instrument& i) { i.Train.Level = -2500000; },
     {"Train", "Level", "-2.500 V", "1.000 mV"}},
    {"UniformEvent",
     [](Instrument& i) { i.EventList.Uniform = 7; },
     {"EventList", "Uniform", "7", "1"}},
    {"MixedSlot",
     [](Instrument& i) { i.EventList.Mixed[2] = 4; },
     {"EventList", "Mixed 3", "4", "empty"}},
    {"EventPeriodNotItsFrequency",
     [](Instrument& i) { i.event(3).setPeriod(2000); },
     {"Event 3", "Period", "2.000 ms", "10.000 ms"}},
    {"EventType",
     [](Instrument& i) { i.event(20).Type = "ramp"; },
     {"Event 20", "Type", "ramp", "biphasic"}},
};

INSTANTIATE_TEST_SUITE_P(Blocks, OneDifferenceTest, ::testing::ValuesIn(kDifferences),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsDiff, EqualSnapshotsHaveNoDifferences) {
    Instrument screen;
    screen.Train.setPeriod(12345);
    screen.event(5).setType("asymm");
    screen.event(5).setAmp2(-300);
    Instrument instrument;
    // Loading the first instrument's snapshot into the second has to carry over all compared
    // settings.
    instrument.setMenuVals(screen.getSettings());
    EXPECT_TRUE(compareSnapshots(screen.getSettings(), instrument.getSettings()).empty());
    EXPECT_TRUE(compareSnapshots(SettingsSnapshot{}, SettingsSnapshot{}).empty());
}

TEST(SettingsDiff, SettingsKeptByTheApplicationAreNotCompared) {
    Instrument screen;
    screen.InstrumentName = "Rig A";
    screen.Description = "Twitch";
    screen.LibID = 7;
    screen.UniformEventNumber = 3;
    screen.Config.PeriodOrFreq = "frequency";
    screen.Config.DurOrCount = "counts";
    screen.event(2).Frequency = 1;
    screen.EventList.Mixed[4] = 0;  // empty like -1
    EXPECT_TRUE(compareSnapshots(screen.getSettings(), Instrument().getSettings()).empty());
}

TEST(SettingsDiff, EnumerationOneSideLacksShowsADash) {
    const SettingsSnapshot screen = Instrument().getSettings();
    SettingsSnapshot instrument = screen;
    instrument.Config->Monitor.reset();  // an answer with no name in the enumeration
    EXPECT_EQ(compareSnapshots(screen, instrument),
              (std::vector<SettingDifference>{{"Config", "Monitor", "scale1VperV", kLacking}}));
}

TEST(SettingsDiff, AmplitudesFollowEachSidesOutputMode) {
    Instrument screen;
    screen.Config.Mode = "intCurrent";
    screen.Train.Level = 1500;
    Instrument instrument;
    // Both sides get the same mode, or Mode itself would be listed too. The untouched Level of
    // 1000 now reads 1.000 mA, where the table above has 1.000 mV for it.
    instrument.Config.Mode = "intCurrent";
    EXPECT_EQ(compareSnapshots(screen.getSettings(), instrument.getSettings()),
              (std::vector<SettingDifference>{{"Train", "Level", "1.500 mA", "1.000 mA"}}));
}

TEST(SettingsDiff, EventOneSideLacksShowsEveryComparedSetting) {
    const SettingsSnapshot screen = Instrument().getSettings();
    SettingsSnapshot instrument = screen;
    // Leaves events 1 to 19, so each compared setting of event 20 gives a row of its own, from
    // Type to Quantity.
    instrument.Event->resize(19);
    const auto differences = compareSnapshots(screen, instrument);
    ASSERT_EQ(differences.size(), 9u);
    EXPECT_EQ(differences.front(), (SettingDifference{"Event 20", "Type", "biphasic", kLacking}));
    EXPECT_EQ(differences.back(), (SettingDifference{"Event 20", "Quantity", "1", kLacking}));
}

}  // namespace
}  // namespace orvex
