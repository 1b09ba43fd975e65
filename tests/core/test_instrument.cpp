/*
 * Exercises an Instrument by comparing the text commands it produces and the state it holds after
 * replies. The offline tests use a bare Instrument, while the fixture tests connect at a chosen
 * revision, put replies in values and let drain() carry the traffic through. A test that inspects
 * queuedLines() must do so before draining, because it looks at commands still waiting; commands()
 * shows what the peer received. Expected lines depend on the revision given to connect(), since
 * that decides whether a pin goes in front.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "instrument_fixture.h"

namespace orvex {
namespace {

using test::InstrumentFixture;

// Builds the expected form of a command that carries the default pin: the number, one space, then
// the command. Identity and status reads are expected without it, even at revisions that use pins.
QString pinned(const QString& command) {
    return QString::number(kDefaultPin) + " " + command;
}

TEST(InstrumentOffline, QueuesNothingAndPollMarksItUnreachable) {
    Instrument instrument;
    EXPECT_FALSE(instrument.addMessageToBuffer("g a", nullptr, true));
    // The setter still changes the local value although no command can be queued, so settings can
    // be edited offline.
    instrument.Train.setDelay(7000);
    EXPECT_EQ(instrument.Train.Delay, 7000);
    EXPECT_EQ(instrument.connection.queuedCount(), 0u);
    instrument.getStatus();
    EXPECT_EQ(instrument.Revision, "Orvex Q7");
    // The unreachable state is an empty JSON string, whereas a connected instrument holds the
    // serial as a JSON number. The comparison therefore checks the type as well as the content.
    EXPECT_EQ(instrument.SerialNumber, QJsonValue(QString("")));
}

// Events are numbered from 1 to 20. A new biphasic event must already satisfy Amp2 == -Amp1 and
// Dur2 == Dur1, and a settings snapshot must reproduce this in another instrument.
TEST(InstrumentOffline, NewBiphasicEventsMirrorTheirFirstPhaseAndCopyExactly) {
    Instrument original;
    for (int n = 1; n <= 20; ++n) {
        const Event& e = original.event(n);
        ASSERT_TRUE(e.isBiphasic());
        EXPECT_EQ(e.Amp2, -e.Amp1) << n;
        EXPECT_EQ(e.Dur2, e.Dur1) << n;
    }
    Instrument copy;
    copy.setMenuVals(original.getSettings());
    EXPECT_EQ(copy.getSettings(), original.getSettings());
}

class InstrumentTest : public InstrumentFixture {};

TEST_F(InstrumentTest, UploadOfANewInstrumentSendsNoPositiveSecondPhase) {
    connect("M1,F0");
    instrument->setMenuVals();
    drain();
    const std::vector<QString> sentLines = commands();
    for (int n = 1; n <= 20; ++n) {
        // Event n lives on channel 9 + n, so event 1 gives "s m 10 10 " and event 20 gives "s m 29
        // 10 ". The trailing space ends the item number, so a longer item starting with 10 can't
        // match.
        const QString amp2 = QString("s m %1 10 ").arg(9 + n);
        const auto sent = std::find_if(sentLines.begin(), sentLines.end(),
                                       [&](const QString& c) { return c.startsWith(amp2); });
        // Must stop the test here on a miss, because the next check dereferences the iterator.
        ASSERT_NE(sent, sentLines.end()) << n;
        EXPECT_EQ(*sent, amp2 + "-1000000");
    }
}

TEST_F(InstrumentTest, ConnectReadsSerialAndRevision) {
    connect("M2,F1");
    EXPECT_EQ(instrument->SerialNumber, QJsonValue(4242.0));
}

TEST_F(InstrumentTest, CommandsBeforeTheRevisionIsKnownCarryNoPin) {
    // Without a responder the revision request gets no answer, so the link is up while the
    // revision is still unknown. In that state a setting is sent bare, since the need for a pin
    // can't be decided yet.
    peer->responder = nullptr;
    instrument->startComms();
    ASSERT_TRUE(instrument->connection.connected);
    instrument->Train.setDelay(5000);
    ASSERT_NE(instrument->connection.last(), nullptr);
    EXPECT_EQ(instrument->connection.last()->message, "s m 7 1 5000");
}

TEST_F(InstrumentTest, PinPrefixFollowsTheRevision) {
    for (const char* rev : {"M2,F1", "M3,F2", "M1,F0"}) {
        connect(rev);
        instrument->Train.setDelay(5000);
        drain();
        // Of these three revisions only M1,F0 takes commands without the pin; M2,F1 and M3,F2 need
        // it.
        const bool pin = QString(rev) != "M1,F0";
        EXPECT_EQ(commands(), std::vector<QString>{pin ? pinned("s m 7 1 5000") : "s m 7 1 5000"})
            << rev;
        // Each round compares the complete command list, so the link is closed and the recorded
        // commands are dropped before the next revision. Resetting Revision keeps the previous
        // round's value from deciding the prefix.
        instrument->stopComms();
        peer->commands.clear();
        instrument->Revision = "M0,F0";
    }
}

TEST_F(InstrumentTest, DifferentPinsLetOnlyForcedReadsThrough) {
    connect("M2,F1");
    // A local pin that differs from the instrument's blocks ordinary reads and writes before they
    // reach the queue. The trigger field still takes its new value, so local state can run ahead
    // of the instrument here.
    instrument->localPinNumber = 9999;
    instrument->Train.setDelay(5000);
    instrument->Config.getMode();
    instrument->TriggerFreeRun();
    EXPECT_EQ(instrument->trigger, "freeRun");
    EXPECT_EQ(instrument->connection.queuedCount(), 0u);
    // These five reads pass despite the mismatch and carry no prefix, although M2,F1 normally uses
    // one. The pin read has to be among them, or a mismatch could not be noticed as resolved.
    instrument->getActive();
    instrument->getCondition();
    instrument->getRevision();
    instrument->getSerialNumber();
    instrument->getPinNumber();
    drain();
    EXPECT_EQ(commands(), (std::vector<QString>{"g a", "g c", "g r", "g m 1 6", "g m 3 3"}));
}

// Serial and revision are already known after connecting, so the poll doesn't ask for them again.
// The activity reply also drives running, not just the Active text.
TEST_F(InstrumentTest, StatusPollReadsActivityConditionAndPin) {
    connect("M2,F1");
    values["g a"] = "Generating pulses";
    instrument->getStatus();
    drain();
    EXPECT_EQ(commands(), (std::vector<QString>{"g a", "g c", "g m 3 3"}));
    EXPECT_TRUE(instrument->running);
    EXPECT_EQ(instrument->Active, "Generating pulses");
}

TEST_F(InstrumentTest, StatusPollHoldsBackWhileFiveCommandsWait) {
    connect("M2,F1");
    // Nothing runs the event loop here, so the queue stays as it is.
    for (int i = 0; i < 5; ++i) instrument->Train.setDelay(i);
    // Puts both identity values back to unknown so that the poll has a reason to request them. The
    // activity, condition and pin reads are held back by the five waiting commands, but the
    // identity reads are not: 5 + 2 gives the 7 lines expected below.
    instrument->SerialNumber = QString("");
    instrument->Revision = "M0,F0";
    instrument->getStatus();
    const std::vector<QString> queued = instrument->connection.queuedLines();
    ASSERT_EQ(queued.size(), 7u);
    EXPECT_EQ(queued[5], "g m 1 6");
    EXPECT_EQ(queued[6], "g r");
}

// The second poll finds the first poll's reads still queued and adds nothing. At M1,F0 there is no
// pin read either, unlike the poll at M2,F1.
TEST_F(InstrumentTest, StatusPollNeverDoublesActivityOrConditionReads) {
    connect("M1,F0");
    instrument->getStatus();
    instrument->getStatus();
    const std::vector<QString> queued = instrument->connection.queuedLines();
    EXPECT_EQ(queued, (std::vector<QString>{"g a", "g c"}));
}

TEST_F(InstrumentTest, ConditionBytesDecodeToFlags) {
    connect("M1,F0");
    // The first byte is 24, bits 3 and 4, which give Imon and Vmon. The second is 2, bit 1, which
    // gives RelayClosed.
    values["g c"] = QByteArray{"\x18\x02"};
    instrument->getCondition();
    drain();
    const ConditionFlags& c = instrument->condition;
    EXPECT_TRUE(c.Vmon);
    EXPECT_TRUE(c.Imon);
    EXPECT_FALSE(c.Enable);
    EXPECT_TRUE(c.RelayClosed);
    EXPECT_FALSE(c.FPGAgen || c.FPGArun || c.FrontPanelFreeRun || c.FrontPanelChanged);
    EXPECT_EQ(c.val1Bit7, false);

    // The reply is two raw bytes whatever they are: a lone "x" is read with the CR after it.
    values["g c"] = "x";
    instrument->getCondition();
    drain();
    EXPECT_TRUE(instrument->condition.Vmon);
    EXPECT_TRUE(instrument->condition.FrontPanelFreeRun);  // 13 has bit 2
    EXPECT_TRUE(instrument->condition.FrontPanelChanged);  // and bit 0
}

// Bytes 10 and 13 are line ends elsewhere; in a condition reply they are flags.
TEST_F(InstrumentTest, ConditionBytesThatLookLikeLineEndsStillDecode) {
    connect("M1,F0");
    struct Case {
        char byte1, byte2;
        bool Vmon, Imon, FPGAgen, FPGArun, Enable, FrontPanelFreeRun, RelayClosed;
    };
    // In the first byte, bits 0 to 4 mean Enable, FPGArun, FPGAgen, Imon and Vmon. So 13 = 8 + 4 +
    // 1 sets Imon, FPGAgen and Enable, while 17 = 16 + 1 sets Vmon and Enable.
    const Case cases[] = {
        {13, 2, false, true, true, false, true, false, true},  // over-current while generating
        {10, 2, false, true, false, true, false, false, true},
        {17, 10, true, false, false, false, true, false, true},  // 10: relay and bit 3
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.byte1) << "," << int(c.byte2));
        // Starting from an empty array makes each + append a byte; adding the two chars directly
        // would sum them as integers.
        values["g c"] = QByteArray{} + c.byte1 + c.byte2;
        instrument->getCondition();
        instrument->getActive();  // the next reply must still be read as its own
        drain();
        const ConditionFlags& f = instrument->condition;
        EXPECT_EQ(f.Vmon, c.Vmon);
        EXPECT_EQ(f.Imon, c.Imon);
        EXPECT_EQ(f.FPGAgen, c.FPGAgen);
        EXPECT_EQ(f.FPGArun, c.FPGArun);
        EXPECT_EQ(f.Enable, c.Enable);
        EXPECT_EQ(f.FrontPanelFreeRun, c.FrontPanelFreeRun);
        EXPECT_EQ(f.RelayClosed, c.RelayClosed);
        EXPECT_EQ(f.val2Bit3, c.byte2 == 10);
        EXPECT_FALSE(f.FrontPanelChanged);
        EXPECT_EQ(instrument->Active, "Stopped");
    }
}

// A missing value is refused with false before anything is queued, even while connected.
TEST_F(InstrumentTest, SetInfoWithoutValueQueuesNothing) {
    connect("M1,F0");
    EXPECT_FALSE(instrument->setInfo(7, 1, std::nullopt, nullptr));
    EXPECT_EQ(instrument->connection.queuedCount(), 0u);
}

TEST_F(InstrumentTest, DownloadReadsEverySettingInOrder) {
    connect("M2,F1");
    instrument->getMenuVals();
    const std::vector<QString> queued = instrument->connection.queuedLines();
    // 2 identity reads, 16 general settings, 20 mixed-list items and 20 events of 9 items each: 2
    // + 16 + 20 + 180 = 218.
    ASSERT_EQ(queued.size(), 218u);
    std::vector<QString> expected{"g r", "g m 1 6"};
    for (const char* c : {"0 0", "0 2", "0 3", "0 1", "1 1", "1 2", "0 5", "1 0", "7 0", "7 1",
                          "7 2", "7 3", "7 4", "7 6", "7 5", "4 0"}) {
        expected.push_back(pinned(QString("g m ") + c));
    }
    // The mixed list is split over two item ranges: entries 0 to 9 use items 5 to 14, and entries
    // 10 to 19 use items 23 to 32.
    for (int item : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32}) {
        expected.push_back(pinned(QString("g m 8 %1").arg(item)));
    }
    for (int n = 1; n <= 20; ++n) {
        for (int item : {2, 3, 6, 9, 7, 10, 8, 5, 4}) {
            expected.push_back(pinned(QString("g m %1 %2").arg(9 + n).arg(item)));
        }
    }
    EXPECT_EQ(queued, expected);
}

TEST_F(InstrumentTest, DownloadStoresWhatTheInstrumentHolds) {
    connect("M2,F1");
    values["g m 0 0"] = "1";
    values["g m 0 1"] = "9";  // no such monitor scale
    values["g m 7 1"] = "100000000000";
    values["g m 29 5"] = "20000";
    values["g m 8 7"] = "3";
    values["g m 4 0"] = "25";
    instrument->getMenuVals();
    drain();
    EXPECT_EQ(instrument->Config.Mode, "intCurrent");
    EXPECT_EQ(instrument->Config.Monitor, "#9");  // kept as its code
    // The reply of 100000000000 is above the upper limit, so the limit is stored instead. The same
    // happens to Uniform below, where 25 becomes 20.
    EXPECT_EQ(instrument->Train.Delay, 93600000000.0);
    EXPECT_EQ(instrument->event(20).Period, 20000);
    // Frequency is not downloaded but follows from the period: 1000000 / 20000 = 50.
    EXPECT_EQ(instrument->event(20).Frequency, 50);
    EXPECT_EQ(instrument->EventList.Mixed[2], 3);
    EXPECT_EQ(instrument->EventList.Uniform, 20);
}

TEST_F(InstrumentTest, UploadWritesEverySettingInOrder) {
    connect("M1,F0");
    instrument->event(3).setType("monophasic");
    instrument->EventList.Mixed[10] = 3;
    // Clears the command queued by setType, so that the counts and positions below cover the
    // upload alone.
    drain();
    instrument->setMenuVals();
    const std::vector<QString> queued = instrument->connection.queuedLines();
    // The same sequence as the download without its two identity reads, hence 216. Code that
    // changes one order must keep these offsets in step.
    ASSERT_EQ(queued.size(), 216u);
    const std::vector<QString> head{"s m 0 0 0", "s m 0 2 0",    "s m 0 3 0",     "s m 0 1 1",
                                    "s m 1 1 1", "s m 1 2 1",    "s m 0 5 0",     "s m 1 0 0",
                                    "s m 7 0 1", "s m 7 1 5000", "s m 7 2 50000", "s m 7 3 50000",
                                    "s m 7 4 1", "s m 7 6 1000", "s m 7 5 0",     "s m 4 0 1"};
    EXPECT_EQ(std::vector<QString>(queued.begin(), queued.begin() + 16), head);
    EXPECT_EQ(queued[16 + 10], "s m 8 23 3");
    // Event 3 was made biphasic, so its Amp2 holds the mirror of Amp1.
    const std::vector<QString> event3{"s m 12 2 0",    "s m 12 3 1000",    "s m 12 6 1000",
                                      "s m 12 9 1000", "s m 12 7 1000000", "s m 12 10 -1000000",
                                      "s m 12 8 1000", "s m 12 5 10000",   "s m 12 4 1"};
    // Events start at 16 + 20 = 36. Events 1 and 2 take 18 lines, so event 3 fills the next 9, on
    // channel 12.
    EXPECT_EQ(std::vector<QString>(queued.begin() + 36 + 18, queued.begin() + 36 + 27), event3);
}

TEST_F(InstrumentTest, SnapshotCarriesSettingsToAnotherInstrument) {
    connect("M1,F0");
    instrument->InstrumentName = "Rig A";
    instrument->Description = "Twitch";
    instrument->Train.setPeriod(12345);
    instrument->event(5).setType("asymm");
    // This value is not the mirror of Amp1, so the copy would fail the check if it derived Amp2
    // again.
    instrument->event(5).setAmp2(-300);
    instrument->EventList.Mixed[0] = 5;
    instrument->localPinNumber = 77;
    Instrument other;
    other.connection.address = "10.1.1.1";
    other.setMenuVals(instrument->getSettings());
    EXPECT_EQ(other.InstrumentName, "Rig A");
    EXPECT_EQ(other.Description, "Twitch");
    EXPECT_EQ(other.Train.Period, 12345);
    EXPECT_EQ(other.event(5).Type, "asymm");
    EXPECT_EQ(other.event(5).Amp2, -300);
    EXPECT_EQ(other.EventList.Mixed[0], 5);
    // The pin and the address belong to the receiving instrument and are not replaced by a
    // snapshot.
    EXPECT_EQ(other.localPinNumber, kDefaultPin);
    EXPECT_EQ(other.connection.address, "10.1.1.1");
    EXPECT_EQ(other.event(5).toRecord(), instrument->event(5).toRecord());
}

}  // namespace
}  // namespace orvex
