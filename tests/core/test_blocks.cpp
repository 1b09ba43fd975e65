/*
 * Tests how the settings blocks (Config, Train, EventList and the events) turn values into command
 * lines and answers back into values. Setters limit a value, store it and queue an s m line;
 * getters queue a g m line whose scripted answer, taken from values, is applied when drain() runs.
 * A stored value can therefore be checked right after a setter, but only after drain() following a
 * getter. Expected lines can be compared whole because the M1,F0 revision used here sends them
 * without the PIN in front.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "instrument_fixture.h"

namespace orvex {
namespace {

class BlocksTest : public test::InstrumentFixture {
protected:
    void SetUp() override { connect("M1,F0"); }

    // The command lines that an operation queues, without running them.
    std::vector<QString> queuedBy(const std::function<void(Instrument&)>& operation) {
        // Nothing runs the event loop in between, so the queue holds still until drain().
        const size_t before = instrument->connection.queuedCount();
        operation(*instrument);
        // The lines are copied before drain() empties the queue.
        const std::vector<QString> queued = instrument->connection.queuedLines();
        drain();
        // Lines that were waiting before the operation are cut off: with 2 waiting before and 5
        // queued after, the last 3 are returned.
        return std::vector<QString>(queued.begin() + qsizetype(before), queued.end());
    }
};

// One instrument serves all cases in order, so what one case sets is still there for the next. The
// mode case has to stay behind the level and amplitude cases, which expect the limit of 200000000
// that holds before it; in current mode the limit is 100000.
TEST_F(BlocksTest, SetOperationsQueueTheWireLines) {
    struct Case {
        const char* what;
        std::function<void(Instrument&)> operation;
        std::vector<QString> lines;
    };
    // The first number of a line selects the block, and event n sits at n + 9: event 1 at 10,
    // event 20 at 29. Values out of range are clamped, such as a train period of 0 to 1, while an
    // unknown name queues nothing.
    const std::vector<Case> cases = {
        {"output", [](Instrument& i) { i.Config.setOutput("off"); }, {"s m 0 5 1"}},
        {"sync2", [](Instrument& i) { i.Config.setSync2("eventDuration2"); }, {"s m 1 2 4"}},
        {"not a member", [](Instrument& i) { i.Config.setMonitor("loud"); }, {}},
        {"period or freq", [](Instrument& i) { i.Config.setPeriodOrFreq(); }, {"s m 1 0 0"}},
        {"train period 0", [](Instrument& i) { i.Train.setPeriod(0); }, {"s m 7 3 1"}},
        {"train delay",
         [](Instrument& i) { i.Train.setDelay(100000000000); },
         {"s m 7 1 93600000000"}},
        {"train quantity 0", [](Instrument& i) { i.Train.setQuantity(0); }, {"s m 7 4 1"}},
        {"train quantity big",
         [](Instrument& i) { i.Train.setQuantity(1000000); },
         {"s m 7 4 1000000"}},
        {"train level", [](Instrument& i) { i.Train.setLevel(250000000); }, {"s m 7 6 200000000"}},
        {"offset", [](Instrument& i) { i.Train.setOffsetOrHold("offset"); }, {"s m 7 5 1"}},
        {"third of a second",
         [](Instrument& i) { i.Train.setPeriod(1e6 / 3); },
         {"s m 7 3 333333.33333333"}},
        {"event quantity",
         [](Instrument& i) { i.event(1).setQuantity(100000); },
         {"s m 10 4 99999"}},
        {"event amp",
         [](Instrument& i) { i.event(1).setAmp1(-300000000); },
         {"s m 10 7 -200000000"}},
        {"event 20 period",
         [](Instrument& i) { i.event(20).setPeriod(20000); },
         {"s m 29 5 20000"}},
        {"event 20 type read", [](Instrument& i) { i.event(20).getType(); }, {"g m 29 2"}},
        {"mode (changes the amplitude unit)",
         [](Instrument& i) { i.Config.setMode("intCurrent"); },
         {"s m 0 0 1"}},
        {"slot 11",
         [](Instrument& i) {
             EventListRecord r;
             // Only the last of the 11 slots gets a value; the others stay empty optionals.
             r.Mixed = std::vector<std::optional<double>>(11);
             r.Mixed->back() = 3;
             i.EventList.setMixed(r);
         },
         {}},
    };
    for (const Case& c : cases) {
        const auto lines = queuedBy(c.operation);
        // setMixed() sends 20 lines although the record holds 11 slots, so only the count and slot
        // 11 are checked. Slot 11 is written at 2 * 11 + 1 = 23, just as slot 3 is read at 7
        // further down.
        if (QString(c.what) == "slot 11") {
            ASSERT_EQ(lines.size(), 20u);
            EXPECT_EQ(lines[10], "s m 8 23 3");
            continue;
        }
        EXPECT_EQ(lines, c.lines) << c.what;
    }
}

// The limit applies to the stored value and the line alike and keeps the sign: -150000 becomes
// -100000.
TEST_F(BlocksTest, CurrentModeClampsAmplitudesAndLevelToMilliamps) {
    instrument->Config.Mode = "intCurrent";
    instrument->Train.setLevel(150000);
    instrument->event(2).setAmp1(-150000);
    EXPECT_EQ(instrument->Train.Level, 100000);
    EXPECT_EQ(instrument->event(2).Amp1, -100000);
    drain();
    EXPECT_EQ(commands(), (std::vector<QString>{"s m 7 6 100000", "s m 11 7 -100000"}));
}

TEST_F(BlocksTest, ReadsTranslateNumbersToNamesAndKeepUnknownNumbersAsTheirCode) {
    // The keys are the reads that the getters below send. The answers 9 and 7 are the ones that
    // match no name.
    values["g m 0 0"] = "1";
    values["g m 0 1"] = "9";
    values["g m 7 5"] = "1";
    values["g m 10 2"] = "7";
    instrument->Config.getMode();
    instrument->Config.getMonitor();
    instrument->Train.getOffsetOrHold();
    instrument->event(1).getType();
    drain();
    EXPECT_EQ(instrument->Config.Mode, "intCurrent");
    EXPECT_EQ(instrument->Config.Monitor, "#9");
    EXPECT_EQ(instrument->Train.OffsetOrHold, "offset");
    EXPECT_EQ(instrument->event(1).Type, "#7");

    // A code names no member: sending it queues nothing and keeps the code.
    EXPECT_TRUE(queuedBy([](Instrument& i) { i.Config.setMonitor("#9"); }).empty());
    EXPECT_TRUE(queuedBy([](Instrument& i) { i.event(1).setType("#7"); }).empty());
    EXPECT_EQ(instrument->Config.Monitor, "#9");
    // Files keep it as it was read.
    const QJsonObject file = instrument->getSettings().toJson();
    EXPECT_EQ(file["Config"].toObject()["Monitor"].toString(), "#9");
    const SettingsSnapshot read = SettingsSnapshot::fromJson(file);
    EXPECT_EQ(read.Config->Monitor, "#9");
    EXPECT_EQ((*read.Event)[0]->Type, "#7");
    // An upload of it sends the known settings around it and nothing for the code.
    const auto upload = queuedBy([&](Instrument& i) { i.Config.setMenuVals(*read.Config); });
    // The trailing space in the prefix keeps a line for setting 10 or above from counting as
    // setting 1.
    EXPECT_TRUE(std::none_of(upload.begin(), upload.end(),
                             [](const QString& line) { return line.startsWith("s m 0 1 "); }));
    // none_of is also true for an empty list, so this shows that the upload did send something.
    EXPECT_FALSE(upload.empty());
}

// The getter's answer of 1 leads to a write of 0, yet the stored name stays frequency.
TEST_F(BlocksTest, FrequencyReportedByTheInstrumentIsShownAndPutBackToPeriods) {
    values["g m 1 0"] = "1";
    instrument->Config.getPeriodOrFreq();
    drain();
    EXPECT_EQ(instrument->Config.PeriodOrFreq, "frequency");
    EXPECT_EQ(commands(), (std::vector<QString>{"g m 1 0", "s m 1 0 0"}));
}

// In a biphasic event Amp2 is -Amp1 and Dur2 is Dur1. Setting the second phase directly still
// sends its line but leaves the stored value as it was.
TEST_F(BlocksTest, BiphasicEventMirrorsTheSecondPhase) {
    Event& e = instrument->event(4);
    ASSERT_EQ(e.Type, "biphasic");
    e.setAmp1(2000000);
    EXPECT_EQ(e.Amp2, -2000000);
    e.setAmp2(500000);
    EXPECT_EQ(e.Amp2, -2000000);
    e.setDur1(3000);
    EXPECT_EQ(e.Dur2, 3000);
    e.setDur2(100);
    EXPECT_EQ(e.Dur2, 3000);
    drain();
    EXPECT_EQ(commands(), (std::vector<QString>{"s m 13 7 2000000", "s m 13 10 500000",
                                                "s m 13 6 3000", "s m 13 9 100"}));
    // Answers obey the same rules.
    values["g m 13 10"] = "42";
    e.getAmp2();
    drain();
    EXPECT_EQ(e.Amp2, -2000000);

    e.setAmp1(0);
    // Negating 0.0 gives -0.0, which compares equal to 0, so only the sign bit can tell them
    // apart.
    EXPECT_FALSE(std::signbit(e.Amp2));
}

// Once the type is asymm the mirroring stops, and values set for the second phase are stored as
// given.
TEST_F(BlocksTest, AsymmetricEventKeepsItsOwnSecondPhase) {
    Event& e = instrument->event(4);
    e.setType("asymm");
    e.setAmp2(500000);
    e.setDur2(100);
    EXPECT_EQ(e.Amp2, 500000);
    EXPECT_EQ(e.Dur2, 100);
}

// The old 123 would survive if the mirroring went by the old type, so the record's type has to be
// in effect when its Amp1 is applied.
TEST_F(BlocksTest, UploadWithNewTypeAppliesBiphasicRulesWithIt) {
    Event& e = instrument->event(6);
    e.setType("asymm");
    e.setAmp2(123);
    EventRecord record;
    record.Type = "biphasic";
    record.Amp1 = 5000;
    e.setMenuVals(record);
    EXPECT_EQ(e.Amp2, -5000);
}

TEST_F(BlocksTest, EventListLimitsUniformAnswersAndEmptiesSilentSlots) {
    struct Case {
        const char* answer;
        double uniform;
    };
    // Answers are held within 1 to 20, so 25 becomes 20 and 0 becomes 1.
    for (const Case& c : {Case{"25", 20}, Case{"0", 1}, Case{"7", 7}}) {
        values["g m 4 0"] = c.answer;
        instrument->EventList.getUniform();
        drain();
        EXPECT_EQ(instrument->EventList.Uniform, c.uniform) << c.answer;
    }
    // The slot starts with an event number so that the -1 below has to come from the silent
    // answer.
    instrument->EventList.Mixed[2] = 9;
    peer->responder = [this](const QByteArray& command) -> QList<QByteArray> {
        if (command == "g m 8 7") return {command, "*"};  // slot 3 answers with no value
        return answer(command);
    };
    instrument->EventList.getMixed();
    drain();
    EXPECT_EQ(instrument->EventList.Mixed[2], -1);
}

// The record names two values, yet 7 lines go out: fields missing from it keep what the train
// already holds, as Dur keeps 50000.
TEST_F(BlocksTest, TrainUploadTakesRecordValuesAndKeepsItsOwnOtherwise) {
    TrainRecord record;
    record.OffsetOrHold = "offset";
    record.Delay = 42;
    instrument->Train.setMenuVals(record);
    EXPECT_EQ(instrument->Train.OffsetOrHold, "offset");
    EXPECT_EQ(instrument->Train.Delay, 42);
    EXPECT_EQ(instrument->Train.Dur, 50000);
    drain();
    EXPECT_EQ(commands().size(), 7u);
    EXPECT_EQ(commands().back(), "s m 7 5 1");
}

}  // namespace
}  // namespace orvex
