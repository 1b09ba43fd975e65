/*
 * Checks the revision numbers that an Instrument and its events report so that a caller can tell
 * whether stored settings have changed. Each test reads a number, writes settings by some route
 * and reads again: one change adds exactly one, and asking without a change adds nothing. Settings
 * are plain members that can be assigned directly, so a change has to be noticed when the revision
 * is asked for, not when the write happens.
 */
#include <gtest/gtest.h>

#include <functional>

#include "instrument_fixture.h"

namespace orvex {
namespace {

using test::InstrumentFixture;

class SettingsRevisionTest : public InstrumentFixture {};

TEST_F(SettingsRevisionTest, AskingAgainWithoutAChangeKeepsTheRevision) {
    const quint64 first = instrument->settingsRevision();
    EXPECT_EQ(instrument->settingsRevision(), first);
    EXPECT_EQ(instrument->event(3).settingsRevision(), instrument->event(3).settingsRevision());
}

// Every way a stored setting changes advances the revision once: the store paths, an answer,
// a snapshot, and members written directly by an editor.
TEST_F(SettingsRevisionTest, EveryKindOfWriteAdvancesTheRevisionOnce) {
    struct Case {
        const char* name;
        std::function<void(Instrument&)> write;
    };
    // The cases run in this order on one instrument, so a write must differ from what the earlier
    // ones left behind. A case that repeats a current value would not advance the revision.
    const Case cases[] = {
        {"train setter", [](Instrument& i) { i.Train.setDelay(7000); }},
        {"config setter", [](Instrument& i) { i.Config.setAuto("fill"); }},
        {"event setter", [](Instrument& i) { i.event(4).setDur1(2000); }},
        {"direct event member", [](Instrument& i) { i.event(20).Amp1 = 5; }},
        {"direct train member", [](Instrument& i) { i.Train.Level = 3; }},
        {"direct mixed slot", [](Instrument& i) { i.EventList.Mixed[19] = 4; }},
        {"direct uniform", [](Instrument& i) { i.EventList.Uniform = 9; }},
        {"event type", [](Instrument& i) { i.event(2).Type = "ramp"; }},
        {"event type absent", [](Instrument& i) { i.event(2).Type.reset(); }},
        {"snapshot",
         [](Instrument& i) {
             // Takes the current settings and raises one number, so loading the whole snapshot
             // amounts to a single change.
             SettingsSnapshot s = i.getSettings();
             (*s.Train->Quantity) += 1;
             i.setMenuVals(s);
         }},
    };
    connect();
    for (const Case& c : cases) {
        const quint64 before = instrument->settingsRevision();
        c.write(*instrument);
        drain();
        EXPECT_EQ(instrument->settingsRevision(), before + 1) << c.name;
        // The second read shows that the change was counted once and not again at each call.
        EXPECT_EQ(instrument->settingsRevision(), before + 1) << c.name;
    }
}

TEST_F(SettingsRevisionTest, AnAnswerThatChangesASettingAdvancesTheRevision) {
    connect();
    const quint64 before = instrument->settingsRevision();
    values["g m 10 3"] = "3000";  // event 1's delay
    instrument->event(1).getDelay();
    drain();
    // Asserted first, so that an answer that did not arrive fails here and not as a wrong
    // revision.
    ASSERT_EQ(instrument->event(1).Delay, 3000);
    EXPECT_EQ(instrument->settingsRevision(), before + 1);
}

TEST_F(SettingsRevisionTest, AnEventsRevisionFollowsOnlyItsOwnSettings) {
    Event& watched = instrument->event(5);
    const quint64 before = watched.settingsRevision();
    instrument->event(6).Dur1 = 4000;
    instrument->Train.Delay = 1;
    EXPECT_EQ(watched.settingsRevision(), before);
    watched.Quantity = 4;
    EXPECT_EQ(watched.settingsRevision(), before + 1);
}

TEST_F(SettingsRevisionTest, AWriteOfTheSameValueIsNoChange) {
    const quint64 before = instrument->settingsRevision();
    instrument->Train.Delay = instrument->Train.Delay;
    // Amp1 goes to 7 and back to its starting value of 1000000 before anyone asks, which counts as
    // no change.
    instrument->event(1).Amp1 = 7;
    instrument->event(1).Amp1 = 1000000;
    EXPECT_EQ(instrument->settingsRevision(), before);
}

}  // namespace
}  // namespace orvex
