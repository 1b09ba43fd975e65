/*
 * Checks the set of change flags that an Instrument keeps in its changes member. Raising marks a
 * flag, isRaised looks without altering it, and take reports the flag and clears it in one step,
 * so whoever takes it sees a pending change once. Flags do not affect one another, and neither do
 * the sets of two instruments.
 */
#include <gtest/gtest.h>

#include "core/model/change_flags.h"
#include "core/model/instrument.h"

namespace orvex {
namespace {

TEST(ChangeFlags, TakeReportsARaisedFlagOnceAndClearsIt) {
    ChangeFlags flags;
    EXPECT_FALSE(flags.take(ChangeFlag::updateTrain));
    flags.raise(ChangeFlag::updateTrain);
    flags.raise(ChangeFlag::updateTrain);  // raising twice is still one change to send
    EXPECT_TRUE(flags.isRaised(ChangeFlag::updateTrain));
    EXPECT_TRUE(flags.take(ChangeFlag::updateTrain));
    EXPECT_FALSE(flags.isRaised(ChangeFlag::updateTrain));
    EXPECT_FALSE(flags.take(ChangeFlag::updateTrain));
}

TEST(ChangeFlags, EachFlagIsTakenOnItsOwn) {
    const ChangeFlag all[] = {ChangeFlag::updateConfig, ChangeFlag::updateEvent,
                              ChangeFlag::updateHome,   ChangeFlag::updatePeriods,
                              ChangeFlag::updatePulse,  ChangeFlag::updateTrain};
    for (ChangeFlag raised : all) {
        ChangeFlags flags;
        flags.raise(raised);
        for (ChangeFlag other : all) {
            if (other != raised) {
                EXPECT_FALSE(flags.take(other)) << int(raised) << int(other);
            }
        }
        // Taken last, after takes of the other five flags, which shows that those left this one
        // raised.
        EXPECT_TRUE(flags.take(raised)) << int(raised);
    }
}

TEST(ChangeFlags, AFlagRaisedForOneInstrumentIsNotTakenByAnother) {
    Instrument shown;
    Instrument other;
    other.changes.raise(ChangeFlag::updateTrain);
    EXPECT_FALSE(shown.changes.take(ChangeFlag::updateTrain));
    EXPECT_TRUE(other.changes.take(ChangeFlag::updateTrain));
}

}  // namespace
}  // namespace orvex
