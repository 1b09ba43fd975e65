// Delta uploads: only what differs from the settings the instrument was proven to hold.
#include <gtest/gtest.h>

#include <functional>

#include "instrument_fixture.h"
#include "sim/simulated_instrument.h"

namespace orvex {
namespace {

using Lines = std::vector<QString>;

// Against the simulated instrument, which holds what it is sent; values the test sets answer
// in its place.
class DeltaUploadTest : public test::InstrumentFixture {
public:
    using InstrumentFixture::drain;
    using InstrumentFixture::values;

    // Answers come from three places in order: the front-panel flag, then a value set by the test,
    // then the simulated instrument. A command answered from values does not reach the simulation,
    // which therefore keeps its former setting.
    DeltaUploadTest() {
        peer->responder = [this](const QByteArray& line) {
            // exchange clears the flag as it reads it, so one condition read reports the panel and
            // the next does not. It stands after the command test so that other commands cannot
            // use up the flag. "C" is 0x43, so its bit 0 is set.
            if (SimulatedInstrument::withoutPin(line) == "g c" &&
                std::exchange(panelTouched, false))
                return QList<QByteArray>{line, "AC", "*"};  // byte 2, bit 0: the front panel
            if (values.count(SimulatedInstrument::withoutPin(line))) return answer(line);
            QList<QByteArray> replies;
            for (const QByteArray& reply : simulated.handleLine(line)) replies.push_back(reply);
            return replies;
        };
    }

    SimulatedInstrument simulated;
    bool panelTouched = false;  // the next condition read says the front panel changed settings

protected:
    // Returns the lines sent since the previous call, without the pin, so the expected lists do
    // not depend on it; with pin 1234, "1234 s m 7 1 7000" loses its first five characters.
    // Clearing commands makes each call start afresh.
    Lines sent() {
        Lines lines;
        const QString prefix = QString::number(pin) + " ";
        for (const QString& line : commands())
            lines.push_back(line.startsWith(prefix) ? line.mid(prefix.size()) : line);
        peer->commands.clear();
        return lines;
    }
    // The settings a script wants: the model's, with one change.
    SettingsSnapshot wanted(const std::function<void(Instrument&)>& change) {
        // The change is made on a scratch instrument, so the model keeps its old values until
        // uploadChanges gets the new ones.
        Instrument scratch;
        scratch.setMenuVals(instrument->getSettings());
        change(scratch);
        return scratch.getSettings();
    }
    // A download proves what the instrument holds.
    void prove() {
        // Needs a connected link. A failed ASSERT leaves this helper but not the calling test. The
        // last sent() discards the download's own commands so that they do not show in the next
        // comparison.
        instrument->downloadSettings();
        drain();
        ASSERT_TRUE(instrument->provenSettings().has_value());
        sent();
    }
};

const auto laterDelay = [](Instrument& i) { i.Train.Delay = 7000; };

TEST_F(DeltaUploadTest, AProvenInstrumentGetsOneSettingInSixExchanges) {
    connect();
    prove();
    instrument->uploadChanges(wanted(laterDelay));
    drain();
    // The condition is read before the write to learn whether the proof still holds, and the value
    // is read back afterwards. Train.Delay goes out as "s m 7 1".
    EXPECT_EQ(sent(), (Lines{"g c", "s a s", "s m 7 1 7000", "g m 7 1", "g c", "s a r"}));
    EXPECT_EQ(instrument->lastDeltaCount(), 1);
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
    EXPECT_TRUE(instrument->running);
    // What was read back is proven in its turn: the same settings again send nothing.
    instrument->uploadChanges(wanted(laterDelay));
    drain();
    // With no difference there is nothing to write, and "s a s" is left out too, but the closing
    // "s a r" still goes.
    EXPECT_EQ(sent(), (Lines{"g c", "g c", "s a r"}));
}

TEST_F(DeltaUploadTest, WithNothingProvenEverySettingIsReadFirst) {
    connect();
    instrument->uploadChanges(wanted(laterDelay));
    drain();
    const Lines lines = sent();
    // 216 settings are read, then five commands follow. The condition read that opens a proven
    // upload is absent, as there is no proof to check.
    ASSERT_EQ(lines.size(), 216u + 5u);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.begin() + 216,
                            [](const QString& line) { return line.startsWith("g m "); }));
    EXPECT_EQ(Lines(lines.end() - 5, lines.end()),
              (Lines{"s a s", "s m 7 1 7000", "g m 7 1", "g c", "s a r"}));
}

struct UnprovingCase {
    const char* name;
    std::function<void(DeltaUploadTest&, Instrument&)> between;
};

// GoogleTest finds this through the argument's type, so it must stay in the same namespace as
// UnprovingCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const UnprovingCase& c, std::ostream* os) {
    *os << c.name;
}

class DeltaUnproven : public DeltaUploadTest,
                      public ::testing::WithParamInterface<UnprovingCase> {};

TEST_P(DeltaUnproven, ReadsEverySettingAgain) {
    connect();
    prove();
    GetParam().between(*this, *instrument);
    sent();
    instrument->uploadChanges(wanted(laterDelay));
    drain();
    const Lines lines = sent();
    // At least 216, as the read-back after a write also starts with "g m ".
    EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                            [](const QString& line) { return line.startsWith("g m "); }),
              216);
    EXPECT_EQ(lines.back(), "s a r");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeltaUnproven,
    ::testing::Values(UnprovingCase{"AChangeOnTheFrontPanel",
                                    [](DeltaUploadTest& t, Instrument&) { t.panelTouched = true; }},
                      UnprovingCase{"ANewConnection",
                                    [](DeltaUploadTest& t, Instrument& i) {
                                        i.connection.reconnect();
                                        i.connection.runPass();
                                        t.drain();
                                    }},
                      UnprovingCase{"AWriteTheInstrumentAnsweredOtherwise",
                                    [](DeltaUploadTest& t, Instrument& i) {
                                        // The instrument answers 1500 to a write of 2000, so the
                                        // proof no longer stands. The answer is erased afterwards
                                        // so that the upload under test is answered by the
                                        // simulation.
                                        t.values["s m 7 6 2000"] = "1500";
                                        i.Train.Level = 2000;
                                        i.uploadChanges(i.getSettings(), false);
                                        t.drain();
                                        t.values.erase("s m 7 6 2000");
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeltaUploadTest, ARefusedWriteStartsNothing) {
    connect();
    prove();
    const auto simulatedAnswer = peer->responder;
    peer->responder = [simulatedAnswer](const QByteArray& line) -> QList<QByteArray> {
        if (line.endsWith("s m 7 1 7000")) return {line, "Bad Pin"};
        return simulatedAnswer(line);
    };
    instrument->uploadChanges(wanted(laterDelay));
    drain();
    const Lines lines = sent();
    // After a refused write the instrument still holds the old delay, so a start would run
    // settings that nobody asked for; restartNotice is filled instead.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "s a r"), 0);
    EXPECT_NE(instrument->inStep().state, InStep::State::InStep);
    EXPECT_FALSE(instrument->restartNotice.isEmpty());
}

TEST_F(DeltaUploadTest, ANewPulseShapeGoesWithEveryPhase) {
    connect();
    prove();
    instrument->uploadChanges(wanted([](Instrument& i) { i.event(2).setType("asymm"); }), false);
    drain();
    Lines writes;
    for (const QString& line : sent())
        if (line.startsWith("s m 11 ")) writes.push_back(line);
    // One setType call leads to six writes, the shape first, so the new shape is not combined with
    // phase values left from the old one.
    EXPECT_EQ(writes, (Lines{"s m 11 2 2", "s m 11 6 1000", "s m 11 9 1000", "s m 11 7 1000000",
                             "s m 11 10 -1000000", "s m 11 8 1000"}));
}

}  // namespace
}  // namespace orvex
