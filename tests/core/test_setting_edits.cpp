// Edits through the settings' descriptions, and the one sender that decides what goes out.
#include <gtest/gtest.h>

#include <functional>

#include "core/model/setting_edit.h"
#include "instrument_fixture.h"

namespace orvex {
namespace {

// Lets a test edit the model of a fixture instrument and compare the exact command lines its
// scripted peer received.
class SettingEditTest : public test::InstrumentFixture {
protected:
    // What reached the instrument since the last call, without the PIN prefix.
    std::vector<QString> sent() {
        std::vector<QString> lines;
        const QString prefix = QString::number(pin) + " ";
        for (const QString& line : commands())
            lines.push_back(line.startsWith(prefix) ? line.mid(prefix.size()) : line);
        // Clearing makes the next call report new lines only; some tests call this just to discard
        // what came before.
        peer->commands.clear();
        return lines;
    }
    // The frame's end: the sender sends, the link answers.
    std::vector<QString> sendAndAnswer() {
        instrument->sendChanges();
        drain();
        return sent();
    }
};

using Lines = std::vector<QString>;

// One row of the edit table. setUp may be empty and prepares the model directly; change makes the
// edit under test; expected lists the lines in the order they must go out.
struct EditCase {
    const char* name;
    bool running;
    std::function<void(Instrument&)> setUp;
    std::function<void(Instrument&)> change;
    Lines expected;
};

// A running output gets a stop before the writes and a start after them, but only when the edit
// affects what it plays. Preparation done directly on the model is not sent: the count case sets a
// Quantity, yet no line carries it. Limits apply before sending, so 1e11 goes out as 93600000000.
const EditCase kEditCases[] = {
    {"TrainDelayOnAStoppedInstrumentSendsTheDelayAlone",
     false,
     {},
     [](Instrument& i) { edit(i, Setting::TrainDelay, 7000.0); },
     {"s m 7 1 7000"}},
    {"TrainDelayOnARunningInstrumentStopsSendsAndStartsAgain",
     true,
     {},
     [](Instrument& i) { edit(i, Setting::TrainDelay, 7000.0); },
     {"s a s", "s m 7 1 7000", "s a r"}},
    {"TheSameValueAgainSendsNothing",
     true,
     {},
     [](Instrument& i) { edit(i, Setting::TrainDelay, 5000.0); },
     {}},
    {"AValueBeyondTheLimitIsSentClamped",
     false,
     {},
     [](Instrument& i) { edit(i, Setting::TrainDelay, 1e11); },
     {"s m 7 1 93600000000"}},
    {"ABiphasicDurationSendsItsMirrorButNoRestartForAnEventNotPlayed",
     true,
     {},
     [](Instrument& i) { edit(i, Setting::EventDur1, 250.0, 3); },
     {"s m 12 6 250", "s m 12 9 250"}},
    {"APlayedEventsAmplitudeRestartsARunningOutput",
     true,
     [](Instrument& i) {
         // Makes event 3 the one being played. The same kind of edit to an event that is not
         // played, as in the duration case, must not interrupt the output.
         i.Train.Type = QString("uniform");
         i.EventList.Uniform = 3;
     },
     [](Instrument& i) { edit(i, Setting::EventAmp1, 2000000.0, 3); },
     {"s a s", "s m 12 7 2000000", "s m 12 10 -2000000", "s a r"}},
    {"ShowingFrequenciesWritesPeriodsAndNeverRestarts",
     true,
     {},
     [](Instrument& i) { edit(i, Setting::PeriodOrFreq, QString("frequency")); },
     {"s m 1 0 0"}},
    {"CountModeSendsTheDerivedTrain",
     false,
     [](Instrument& i) {
         i.EventList.Mixed[0] = 2;
         i.event(2).Quantity = 3;
     },
     [](Instrument& i) { edit(i, Setting::Auto, QString("count")); },
     {"s m 0 3 1", "s m 7 2 31000", "s m 7 3 31000"}},
    {"AListEditSendsOnlyTheSlotsThatChanged",
     false,
     {},
     [](Instrument& i) {
         std::array<double, 20> entries;
         // The fill value matches what the untouched slots already hold, so only three of the
         // twenty differ. Slot numbers are not a fixed offset from the wire index: slots 0 and 1
         // go out as 5 and 6, slot 19 as 32.
         entries.fill(-1);
         entries[0] = 4;
         entries[1] = 7;
         entries[19] = 9;
         editMixed(i, entries);
     },
     {"s m 8 5 4", "s m 8 6 7", "s m 8 32 9"}},
    {"ANameStaysInTheApplication",
     true,
     {},
     [](Instrument& i) { edit(i, Setting::Description, QString("Ramp")); },
     {}},
    {"ANameOutsideTheEnumerationChangesNothing",
     true,
     {},
     [](Instrument& i) { EXPECT_EQ(edit(i, Setting::Mode, QString("x")), EditOutcome::Refused); },
     {}},
    {"ACopiedEventSendsWhatItChanged",
     false,
     [](Instrument& i) { i.event(1).Period = 20000; },
     [](Instrument& i) { editEvent(i, 2, i.event(1).toRecord()); },
     {"s m 11 5 20000"}},
};

// SettingEditTest already derives from the GoogleTest base class, so the parameter comes through
// WithParamInterface; TestWithParam would bring in that base a second time.
class EditTable : public SettingEditTest, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditTable, SendsExactlyWhatChanged) {
    connect();
    const EditCase& c = GetParam();
    // Many rows leave setUp empty, and calling an empty std::function throws.
    if (c.setUp) c.setUp(*instrument);
    // Set directly instead of by a start command, so no extra line shows up in the comparison.
    instrument->running = c.running;
    c.change(*instrument);
    EXPECT_EQ(sendAndAnswer(), c.expected);
    EXPECT_FALSE(instrument->pendingChanges().any());
}

INSTANTIATE_TEST_SUITE_P(Edits, EditTable, ::testing::ValuesIn(kEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingEditTest, AnOfflineInstrumentKeepsTheEditInItsModelOnly) {
    EXPECT_EQ(edit(*instrument, Setting::TrainDelay, 7000.0), EditOutcome::Changed);
    // With no link the change is dropped from the pending set but kept in the model, so it does
    // not queue up for a later connection.
    EXPECT_FALSE(instrument->sendChanges());
    EXPECT_EQ(instrument->Train.Delay, 7000);
    EXPECT_FALSE(instrument->pendingChanges().any());
}

TEST_F(SettingEditTest, AHeldGestureSendsOnceWhenReleased) {
    connect();
    instrument->holdChanges(true);
    // Three steps of one drag: while held they reach the model but not the link, and after release
    // only the last value, 7000, is sent.
    for (double delay : {6000.0, 6500.0, 7000.0}) edit(*instrument, Setting::EventDelay, delay, 1);
    EXPECT_FALSE(instrument->sendChanges());
    EXPECT_TRUE(sent().empty());
    instrument->holdChanges(false);
    EXPECT_EQ(sendAndAnswer(), Lines{"s m 10 3 7000"});
}

// The batch is stop, two writes, start. The link is dropped once the stop has been answered, so
// the output stands still with its edits unfinished. After reconnecting, the edits must arrive but
// the old start must not, since it would switch on an output the user was told had not been
// started.
TEST_F(SettingEditTest, AnEditBatchCutByADropIsSentAgainWithoutItsStart) {
    connect();
    instrument->running = true;
    edit(*instrument, Setting::TrainDelay, 7000.0);
    edit(*instrument, Setting::TrainLevel, 2000.0);
    instrument->sendChanges();
    instrument->connection.runPass();  // the stop is written and answered
    instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    ASSERT_FALSE(instrument->connection.connected);
    EXPECT_EQ(instrument->linkDropNotice,
              "Link dropped while sending; the output was not started.");
    peer->closedByPeer = false;
    // Called to discard the lines from before the drop, so that what follows shows only the new
    // connection.
    sent();
    instrument->connection.runPass();  // connects again
    drain();
    const Lines again = sent();
    // Connecting may send lines of its own first, so only the last three are compared. This check
    // keeps the iterator arithmetic within the vector.
    ASSERT_GE(again.size(), 3u);
    const Lines edits(again.end() - 3, again.end());
    EXPECT_EQ(edits, (Lines{"s a s", "s m 7 1 7000", "s m 7 6 2000"}));
    EXPECT_EQ(std::count(again.begin(), again.end(), "s a r"), 0);
}

TEST_F(SettingEditTest, AWriteAnsweredWithAnotherValueLeavesTheOutputStopped) {
    connect();
    instrument->running = true;
    // The peer will confirm 6000 where 7000 was asked. A mismatch must cancel the start at the end
    // of the batch, and the model takes over the value the instrument reports.
    values["s m 7 1 7000"] = "6000";
    edit(*instrument, Setting::TrainDelay, 7000.0);
    EXPECT_EQ(sendAndAnswer(), (Lines{"s a s", "s m 7 1 7000"}));
    EXPECT_FALSE(instrument->restartNotice.isEmpty());
    EXPECT_EQ(instrument->Train.Delay, 6000);  // what the instrument says it holds
}

TEST_F(SettingEditTest, AQuestionMarkToAWriteIsARefusal) {
    connect();
    instrument->running = true;
    peer->responder = [this](const QByteArray& line) -> QList<QByteArray> {
        // Lines arrive with the PIN in front, hence endsWith. Other commands get the fixture's
        // normal answer, so only this write is questioned, and the start behind it must not go
        // out.
        if (line.endsWith("s m 7 1 7000")) return {line, "?", "*"};
        return answer(line);
    };
    edit(*instrument, Setting::TrainDelay, 7000.0);
    EXPECT_EQ(sendAndAnswer(), (Lines{"s a s", "s m 7 1 7000"}));
    EXPECT_EQ(instrument->questionedCommands(), 1);
}

// When the stop fails, the output may still be running, so neither the write nor the start may
// follow. The rest of the batch is discarded, not kept for another try.
TEST_F(SettingEditTest, ARefusedStopSendsNothingAfterIt) {
    connect();
    instrument->running = true;
    values["s a s"] = "Bad Pin";
    peer->responder = [this](const QByteArray& line) -> QList<QByteArray> {
        if (line.endsWith("s a s")) return {line, "Bad Pin"};
        return answer(line);
    };
    edit(*instrument, Setting::TrainDelay, 7000.0);
    EXPECT_EQ(sendAndAnswer(), Lines{"s a s"});
    EXPECT_EQ(instrument->stopFailure, "BAD PIN");
    EXPECT_FALSE(instrument->batchesPending());
}

TEST_F(SettingEditTest, AStopGivenWhileAnEditIsSentKeepsTheOutputStopped) {
    connect();
    instrument->running = true;
    edit(*instrument, Setting::TrainDelay, 7000.0);
    ASSERT_TRUE(instrument->sendChanges());
    // The stop comes while the batch, with its own start at the end, is already under way. The
    // edit still goes out exactly once, but the user's stop outranks that start.
    instrument->StopNow({});
    drain();
    const Lines lines = sent();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "s m 7 1 7000"), 1);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "s a r"), 0);
    EXPECT_FALSE(instrument->running);
}

TEST_F(SettingEditTest, TheNextChangesWaitForTheBatchInFlight) {
    connect();
    edit(*instrument, Setting::TrainDelay, 7000.0);
    ASSERT_TRUE(instrument->sendChanges());
    edit(*instrument, Setting::TrainDelay, 8000.0);
    // Only one batch may be under way, so this call refuses and the newer value stays pending
    // until the first has been answered.
    EXPECT_FALSE(instrument->sendChanges());
    drain();
    EXPECT_EQ(sent(), Lines{"s m 7 1 7000"});
    // The answer to the first write does not undo the newer edit.
    EXPECT_EQ(instrument->Train.Delay, 8000);
    EXPECT_EQ(sendAndAnswer(), Lines{"s m 7 1 8000"});
}

// Works on the model without a connection. Switching to current mode clamps amplitudes by size and
// keeps their sign: 1000000 becomes 100000 and -500000 becomes -100000, while 5000 is within the
// limit and stays. Switching back must return the clamped values, so they have to be remembered.
TEST_F(SettingEditTest, SwitchingToCurrentAndBackRestoresTheAmplitudes) {
    edit(*instrument, Setting::EventAmp1, 1000000.0, 1);
    edit(*instrument, Setting::EventType, QString("monophasic"), 2);
    edit(*instrument, Setting::EventAmp1, -500000.0, 2);
    edit(*instrument, Setting::EventAmp1, 5000.0, 3);
    // Asked before the switch, because it describes what the switch is going to change.
    const auto effects = modeSwitchEffects(*instrument, "intCurrent");
    ASSERT_FALSE(effects.empty());
    EXPECT_TRUE(effects.back().startsWith("19 amplitudes above 100.000 mA"))
        << effects.back().toStdString();

    edit(*instrument, Setting::Mode, QString("intCurrent"));
    EXPECT_EQ(instrument->event(1).Amp1, 100000);
    EXPECT_EQ(instrument->event(1).Amp2, -100000);
    EXPECT_EQ(instrument->event(2).Amp1, -100000);
    EXPECT_EQ(instrument->event(3).Amp1, 5000);
    // An amplitude changed in current mode is the user's: it stays.
    edit(*instrument, Setting::EventAmp1, 20000.0, 4);

    // Event 4 was edited after the clamp, so its 20000 must win over the remembered amplitude; the
    // others return to their earlier values.
    edit(*instrument, Setting::Mode, QString("ext20VperV"));
    EXPECT_EQ(instrument->event(1).Amp1, 1000000);
    EXPECT_EQ(instrument->event(1).Amp2, -1000000);
    EXPECT_EQ(instrument->event(2).Amp1, -500000);
    EXPECT_EQ(instrument->event(3).Amp1, 5000);
    EXPECT_EQ(instrument->event(4).Amp1, 20000);
}

TEST_F(SettingEditTest, RefusedValuesChangeNothing) {
    // A string for a number, a value that is not a number, a name outside the enumeration and a
    // number for a text: each must be refused before it touches the model or the pending set.
    const struct {
        Setting setting;
        SettingValue value;
    } cases[] = {
        {Setting::TrainDelay, QString("7000")},
        {Setting::TrainDelay, std::nan("")},
        {Setting::EventType, QString("square")},
        {Setting::InstrumentName, 3.0},
    };
    const SettingsSnapshot before = instrument->getSettings();
    for (const auto& c : cases) {
        EXPECT_EQ(edit(*instrument, c.setting, c.value, 1), EditOutcome::Refused);
    }
    EXPECT_EQ(instrument->getSettings(), before);
    EXPECT_FALSE(instrument->pendingChanges().any());
}

TEST_F(SettingEditTest, LinesThatArriveBeforeTheirCommandAnswerNothing) {
    connect();
    // An instrument that answers the start before it was asked, right behind the reply to the
    // write the start waits for.
    peer->responder = [this](const QByteArray& line) -> QList<QByteArray> {
        // The normal reply comes first, then an echo and a prompt that would fit the start
        // command, which has not been written yet. If early lines counted as answers, the sender
        // would believe the output had started without ever asking.
        QList<QByteArray> reply = answer(line);
        if (line.endsWith("s m 7 1 7000"))
            reply << "1234 s a r"
                  << "*";
        return reply;
    };
    instrument->running = true;
    edit(*instrument, Setting::TrainDelay, 7000.0);
    instrument->sendChanges();
    drain();
    const Lines lines = sent();
    // The start was written, not taken from the early lines.
    EXPECT_EQ(lines, (Lines{"s a s", "s m 7 1 7000", "s a r"}));
    // The early echo and the early prompt make two lines; at least these must be counted as
    // discarded.
    EXPECT_GE(instrument->connection.discardedLines(), 2u);
}

}  // namespace
}  // namespace orvex
