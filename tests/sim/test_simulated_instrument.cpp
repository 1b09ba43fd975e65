/*
 * Tests the simulated instrument without a network, passing one command line at a time to
 * handleLine() and comparing the returned lines. Most behaviour sits in two tables: Replies gives
 * the exact answer to a line after some preparation, and Danger tells which settings make a start
 * ask for confirmation. The remaining tests cover defaults, trigger state, condition bytes and
 * number formats. State lives in the instrument object, so each case builds its own and earlier
 * lines matter only within that case.
 */
#include "sim/simulated_instrument.h"
#include "support/comma_decimal_locale.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvex {
namespace {

using Lines = std::vector<QByteArray>;

// The command lines in the tables spell this number out as 4321, so changing it here alone would
// turn their answers into "Bad Pin".
constexpr int kPin = 4321;

// Fixes the identity values that the expected replies quote, so the cases do not depend on the
// build's own defaults.
SimulatedInstrument::Options options(const char* revision = "M2,F1") {
    SimulatedInstrument::Options result;
    result.revision = QString::fromLatin1(revision);
    result.pin = kPin;
    result.serial = QStringLiteral("556677");
    return result;
}

// Replies to the preparing lines are discarded. A preparing line that is refused therefore shows
// up only through a wrong answer to the line under test, and some cases use a refused line on
// purpose, such as BadPinDropsWrite.
SimulatedInstrument prepared(const Lines& before, const char* revision = "M2,F1") {
    SimulatedInstrument instrument(options(revision));
    for (const QByteArray& line : before) instrument.handleLine(line);
    return instrument;
}

// Makes event 2 dangerous and has a uniform train play it.
const Lines kDangerousUniform{"4321 s m 7 0 0", "4321 s m 4 0 2", "4321 s m 11 7 40000000"};

// Takes the base lines by value, so the shared constants stay unchanged while a case adds its own
// steps.
Lines with(Lines lines, std::initializer_list<QByteArray> more) {
    lines.insert(lines.end(), more);
    return lines;
}

// The first line is the echo, so this matches only a start sent exactly as "4321 s a r". The
// Danger tests compare with it as well.
const Lines kConfirmRequest{"4321 s a r", "Dangerous output requested.", "Send ok to confirm",
                            "or anything else to cancel", "*"};

// One row of the table: the lines in before are sent first, then line must give exactly expected.
// The name becomes part of the test's name, so it must be unique within the table and made of
// letters and digits. The revision comes last with a default because few rows change it, and it
// decides the PIN rule: under M1,F4 a write works without a PIN and a line that starts with one
// gets "?".
struct ReplyCase {
    const char* name;
    Lines before;
    QByteArray line;
    Lines expected;
    const char* revision = "M2,F1";
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows share a few rules. A number out of range is stored at the nearest limit and echoed as
// stored: 100000000000 for a train delay becomes 93600000000. A value outside an enumeration is
// refused with "?" instead. A missing or wrong PIN ends the reply after "Bad Pin", with no "*". A
// pending start survives only an empty line; any other line, even one with a bad PIN, cancels it,
// and a later ok gets "?".
class Replies : public testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AnswerTheLine) {
    const ReplyCase& c = GetParam();
    SimulatedInstrument instrument = prepared(c.before, c.revision);
    // The whole reply is compared, so a missing or extra line fails as well as a wrong value.
    EXPECT_EQ(instrument.handleLine(c.line), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SimulatedInstrument, Replies, testing::Values(
    // reads
    ReplyCase{"ReadTrainDelay", {}, "4321 g m 7 1", {"4321 g m 7 1", "5000", "*"}},
    ReplyCase{"ReadEvent20Type", {}, "4321 g m 29 2", {"4321 g m 29 2", "1", "*"}},
    ReplyCase{"ReadMixedSlot11", {}, "4321 g m 8 23", {"4321 g m 8 23", "-1", "*"}},
    ReplyCase{"ReadNetworkAddress", {}, "4321 g m 3 0", {"4321 g m 3 0", "192.168.1.100", "*"}},
    ReplyCase{"ReadSerialForced", {}, "g m 1 6", {"g m 1 6", "556677", "*"}},
    ReplyCase{"ReadPinForced", {}, "g m 3 3", {"g m 3 3", "4321", "*"}},
    ReplyCase{"ReadRevisionForced", {}, "g r", {"g r", "M2,F1", "*"}},
    ReplyCase{"ForcedWithPin", {}, "4321 g r", {"4321 g r", "M2,F1", "*"}},
    ReplyCase{"ActivityStopped", {}, "g a", {"g a", "Stopped", "*"}},
    // writes echo the value as stored
    ReplyCase{"WriteEchoesValue", {}, "4321 s m 10 6 2500", {"4321 s m 10 6 2500", "2500", "*"}},
    ReplyCase{"WriteIsKept", {"4321 s m 7 1 7000"}, "4321 g m 7 1", {"4321 g m 7 1", "7000", "*"}},
    ReplyCase{"TimeClampedHigh", {}, "4321 s m 7 1 100000000000", {"4321 s m 7 1 100000000000", "93600000000", "*"}},
    ReplyCase{"TimeClampedLow", {}, "4321 s m 12 8 -5", {"4321 s m 12 8 -5", "0", "*"}},
    ReplyCase{"PeriodAtLeastOne", {}, "4321 s m 7 3 0", {"4321 s m 7 3 0", "1", "*"}},
    ReplyCase{"FractionalPeriod", {}, "4321 s m 10 5 333333.33333333", {"4321 s m 10 5 333333.33333333", "333333.33333333", "*"}},
    ReplyCase{"EventQuantityHigh", {}, "4321 s m 10 4 100000", {"4321 s m 10 4 100000", "99999", "*"}},
    ReplyCase{"EventQuantityLow", {}, "4321 s m 10 4 0", {"4321 s m 10 4 0", "1", "*"}},
    ReplyCase{"TrainQuantityUnbounded", {}, "4321 s m 7 4 1000000", {"4321 s m 7 4 1000000", "1000000", "*"}},
    ReplyCase{"TrainQuantityLow", {}, "4321 s m 7 4 0", {"4321 s m 7 4 0", "1", "*"}},
    ReplyCase{"AmplitudeVoltageLimit", {}, "4321 s m 10 7 -300000000", {"4321 s m 10 7 -300000000", "-200000000", "*"}},
    ReplyCase{"LevelVoltageLimit", {}, "4321 s m 7 6 250000000", {"4321 s m 7 6 250000000", "200000000", "*"}},
    ReplyCase{"AmplitudeCurrentLimit", {"4321 s m 0 0 1"}, "4321 s m 10 10 150000", {"4321 s m 10 10 150000", "100000", "*"}},
    ReplyCase{"UniformEventHigh", {}, "4321 s m 4 0 25", {"4321 s m 4 0 25", "20", "*"}},
    ReplyCase{"UniformEventLow", {}, "4321 s m 4 0 0", {"4321 s m 4 0 0", "1", "*"}},
    ReplyCase{"MixedSlot", {}, "4321 s m 8 23 3", {"4321 s m 8 23 3", "3", "*"}},
    ReplyCase{"EnumerationMember", {}, "4321 s m 0 0 1", {"4321 s m 0 0 1", "1", "*"}},
    // what cannot be done gets echo, "?", "*"
    ReplyCase{"EnumerationNonMember", {}, "4321 s m 0 0 7", {"4321 s m 0 0 7", "?", "*"}},
    ReplyCase{"EnumerationFraction", {}, "4321 s m 29 2 0.5", {"4321 s m 29 2 0.5", "?", "*"}},
    ReplyCase{"UnknownMenu", {}, "4321 g m 2 0", {"4321 g m 2 0", "?", "*"}},
    ReplyCase{"MenuAfterEvents", {}, "4321 g m 30 2", {"4321 g m 30 2", "?", "*"}},
    ReplyCase{"NotASlot", {}, "4321 g m 8 15", {"4321 g m 8 15", "?", "*"}},
    ReplyCase{"UnknownItem", {}, "4321 g m 7 7", {"4321 g m 7 7", "?", "*"}},
    ReplyCase{"NegativeMenu", {}, "4321 g m -1 0", {"4321 g m -1 0", "?", "*"}},
    ReplyCase{"BadNumber", {}, "4321 s m 7 1 abc", {"4321 s m 7 1 abc", "?", "*"}},
    ReplyCase{"MissingValue", {}, "4321 s m 7 1", {"4321 s m 7 1", "?", "*"}},
    ReplyCase{"ExtraWord", {}, "4321 g m 7 1 5", {"4321 g m 7 1 5", "?", "*"}},
    ReplyCase{"DoubleSpace", {}, "4321 g  m 7 1", {"4321 g  m 7 1", "?", "*"}},
    ReplyCase{"UnknownCommand", {}, "4321 hello", {"4321 hello", "?", "*"}},
    ReplyCase{"EmptyCommand", {}, "4321 ", {"4321 ", "?", "*"}},
    ReplyCase{"UnknownTrigger", {}, "4321 s t x", {"4321 s t x", "?", "*"}},
    ReplyCase{"SerialReadOnly", {}, "4321 s m 1 6 5", {"4321 s m 1 6 5", "?", "*"}},
    ReplyCase{"PinReadOnly", {}, "4321 s m 3 3 1111", {"4321 s m 3 3 1111", "?", "*"}},
    ReplyCase{"OkWithoutRequest", {}, "4321 ok", {"4321 ok", "?", "*"}},
    // the PIN rule
    ReplyCase{"NoPin", {}, "s m 7 1 5000", {"s m 7 1 5000", "Bad Pin"}},
    ReplyCase{"WrongPin", {}, "1111 s m 7 1 5000", {"1111 s m 7 1 5000", "Bad Pin"}},
    ReplyCase{"PinWithoutSpace", {}, "4321s m 7 1 5000", {"4321s m 7 1 5000", "Bad Pin"}},
    ReplyCase{"ForcedWithWrongPin", {}, "1111 g a", {"1111 g a", "Bad Pin"}},
    ReplyCase{"UnparsableWithoutPin", {}, "hello", {"hello", "Bad Pin"}},
    ReplyCase{"BadPinDropsWrite", {"s m 7 1 7000"}, "4321 g m 7 1", {"4321 g m 7 1", "5000", "*"}},
    ReplyCase{"SecondPinRevision", {}, "s m 7 1 5000", {"s m 7 1 5000", "Bad Pin"}, "M3,F2"},
    ReplyCase{"OtherRevisionNeedsNoPin", {}, "s m 7 1 6000", {"s m 7 1 6000", "6000", "*"}, "M1,F4"},
    ReplyCase{"OtherRevisionRefusesPin", {}, "4321 s m 7 1 6000", {"4321 s m 7 1 6000", "?", "*"}, "M1,F4"},
    // actions
    ReplyCase{"EmptyLineUnanswered", {}, "", {}},
    ReplyCase{"RelayStartsClosed", {}, "g c", {"g c", "AB", "*"}},
    ReplyCase{"RelayOpened", {"4321 s r o"}, "g c", {"g c", "A@", "*"}},
    ReplyCase{"RelayClosed", {"4321 s r o", "4321 s r c"}, "g c", {"g c", "AB", "*"}},
    ReplyCase{"RelayOpenedAgain", {"4321 s r c", "4321 s r o"}, "g c", {"g c", "A@", "*"}},
    ReplyCase{"SafeStartRunsAtOnce", {}, "4321 s a r", {"4321 s a r", "*"}},
    ReplyCase{"SafeOutputActivity", {"4321 s a r"}, "g a", {"g a", "Generating pulses", "*"}},
    ReplyCase{"StopEndsOutput", {"4321 s a r", "4321 s a s"}, "g a", {"g a", "Stopped", "*"}},
    ReplyCase{"DangerousStartAsks", kDangerousUniform, "4321 s a r", kConfirmRequest},
    ReplyCase{"DangerousNotYetRunning", with(kDangerousUniform, {"4321 s a r"}), "g a", {"g a", "Stopped", "*"}},
    ReplyCase{"OkConfirms", with(kDangerousUniform, {"4321 s a r"}), "4321 ok", {"4321 ok", "*"}},
    ReplyCase{"DangerousActivity", with(kDangerousUniform, {"4321 s a r", "4321 ok"}), "g a", {"g a", "Generating dangerous pulses", "*"}},
    ReplyCase{"OtherCommandCancels", with(kDangerousUniform, {"4321 s a r", "4321 g m 7 1"}), "4321 ok", {"4321 ok", "?", "*"}},
    ReplyCase{"BadPinCancels", with(kDangerousUniform, {"4321 s a r", "ok"}), "4321 ok", {"4321 ok", "?", "*"}},
    ReplyCase{"WakeUpDoesNotCancel", with(kDangerousUniform, {"4321 s a r", ""}), "4321 ok", {"4321 ok", "*"}}
), [](const testing::TestParamInfo<ReplyCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(SimulatedInstrument, HoldsTheInstrumentDefaults) {
    // Nothing is written in this test, so each value read is the one the instrument starts with.
    SimulatedInstrument instrument(options());
    const auto read = [&](int menu, int item) {
        const QByteArray line =
            "4321 g m " + QByteArray::number(menu) + ' ' + QByteArray::number(item);
        const Lines reply = instrument.handleLine(line);
        // The value is the middle line of echo, value and "*". Any other length gives a text that
        // matches no default, and keeps the index within the reply.
        return reply.size() == 3 ? reply[1] : QByteArray("no reply");
    };
    const Lines config{"0", "1", "0", "0", "0", "0"};  // menu 0, items 0..5
    for (int item = 0; item < 6; ++item) EXPECT_EQ(read(0, item), config[item]) << item;
    EXPECT_EQ(read(1, 0), "0");
    EXPECT_EQ(read(1, 1), "1");
    EXPECT_EQ(read(1, 2), "1");
    EXPECT_EQ(read(4, 0), "1");
    const Lines train{"1", "5000", "50000", "50000", "1", "0", "1000"};
    for (int item = 0; item < 7; ++item) EXPECT_EQ(read(7, item), train[item]) << item;
    // These are edges of the slot items. Item 15, just past 14, is refused in the Replies table,
    // so the slots do not form one unbroken run. -1 stands for an empty slot.
    for (int item : {5, 14, 23, 32}) EXPECT_EQ(read(8, item), "-1") << item;
    const Lines event{"1", "1000", "1", "10000", "1000", "1000000", "1000", "1000", "1000000"};
    // Events start at menu 10, so event n is menu n + 9: event 2 is menu 11, and these two menus
    // are the first and the last of the 20 events.
    for (int menu : {10, 29}) {
        for (int item = 2; item <= 10; ++item) {
            // The list starts at item 2, so item 7, an amplitude, is event[5], which is 1000000.
            EXPECT_EQ(read(menu, item), event[item - 2]) << menu << ' ' << item;
        }
    }
}

TEST(SimulatedInstrument, UsesTheBuildsPinByDefault) {
    // Built without options on purpose, so the PIN is the one compiled in.
    SimulatedInstrument instrument;
    const QByteArray pin = QByteArray::number(ORVEXQ7_DEFAULT_PIN);
    EXPECT_EQ(instrument.handleLine("g m 3 3"), (Lines{"g m 3 3", pin, "*"}));
    // Reading the PIN back is not enough; a command that needs it must also accept it.
    EXPECT_EQ(instrument.handleLine(pin + " s a s"), (Lines{pin + " s a s", "*"}));
}

// One row: the settings are sent, then a start must ask for confirmation exactly when dangerous is
// true. Values are in millionths, so 30000000 is 30 V and still runs at once, while 30000001 asks.
// With menu 0 item 0 set to 1 they count as microamps and the limit is 10000. The sign does not
// matter: -10001 asks too.
struct DangerCase {
    const char* name;
    Lines settings;
    bool dangerous;
};

void PrintTo(const DangerCase& c, std::ostream* os) {
    *os << c.name;
}

// Only output that would really be played counts. A uniform train looks at the event chosen in
// menu 4, and a mixed one at the events in its slots. Event 2 at 40 V is therefore harmless while
// event 1 is chosen or the slots are empty. The last row writes no amplitude at all: event 1's
// default of 1000000 is 1 V, but in current mode it lies far above 10000.
class Danger : public testing::TestWithParam<DangerCase> {};

TEST_P(Danger, DecidesWhetherStartNeedsConfirmation) {
    SimulatedInstrument instrument = prepared(GetParam().settings);
    const Lines reply = instrument.handleLine("4321 s a r");
    EXPECT_EQ(reply, GetParam().dangerous ? kConfirmRequest : Lines({"4321 s a r", "*"}));
    // A start either runs or waits for the ok, so these two checks must come out opposite.
    EXPECT_EQ(instrument.running(), !GetParam().dangerous);
    EXPECT_EQ(instrument.startPending(), GetParam().dangerous);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(SimulatedInstrument, Danger, testing::Values(
    DangerCase{"Defaults", {}, false},
    DangerCase{"LevelAt30V", {"4321 s m 7 6 30000000"}, false},
    DangerCase{"LevelAbove30V", {"4321 s m 7 6 30000001"}, true},
    DangerCase{"NegativeLevel", {"4321 s m 7 6 -30000001"}, true},
    DangerCase{"UniformEventAmp1", {"4321 s m 7 0 0", "4321 s m 10 7 30000001"}, true},
    DangerCase{"UniformEventAmp2", {"4321 s m 7 0 0", "4321 s m 10 10 -40000000"}, true},
    DangerCase{"UniformOtherEvent", {"4321 s m 7 0 0", "4321 s m 11 7 40000000"}, false},
    DangerCase{"MixedEventInSlot", {"4321 s m 8 9 2", "4321 s m 11 7 40000000"}, true},
    DangerCase{"MixedEventNotListed", {"4321 s m 11 7 40000000"}, false},
    DangerCase{"CurrentAt10mA", {"4321 s m 0 0 1", "4321 s m 7 6 10000"}, false},
    DangerCase{"CurrentAbove10mA", {"4321 s m 0 0 1", "4321 s m 7 6 -10001"}, true},
    DangerCase{"CurrentModeReadsAmplitudesAsMicroamps", {"4321 s m 7 0 0", "4321 s m 0 0 1"}, true}
), [](const testing::TestParamInfo<DangerCase>& info) { return std::string(info.param.name); });
// clang-format on

TEST(SimulatedInstrument, TriggerCommandsSetTheTriggerState) {
    using State = SimulatedInstrument::TriggerState;
    SimulatedInstrument instrument(options());
    EXPECT_EQ(instrument.triggerState(), State::None);
    // One instrument goes through all three commands. None comes last, after other states, so that
    // it is seen to be set and not merely left from the beginning.
    for (const auto& [line, state] :
         {std::pair{"4321 s t o", State::Once}, std::pair{"4321 s t f", State::FreeRun},
          std::pair{"4321 s t n", State::None}}) {
        EXPECT_EQ(instrument.handleLine(line), (Lines{line, "*"}));
        EXPECT_EQ(instrument.triggerState(), state) << line;
    }
}

TEST(SimulatedInstrument, ConditionBytesFollowEnableAndRelayAndNeverBreakTheLine) {
    // All four combinations are tried, so a bit that followed the wrong input would be noticed.
    for (bool enableIn : {false, true}) {
        for (bool closed : {false, true}) {
            SimulatedInstrument instrument(options());
            instrument.setEnableIn(enableIn);
            instrument.handleLine(closed ? "4321 s r c" : "4321 s r o");
            const Lines reply = instrument.handleLine("g c");
            ASSERT_EQ(reply.size(), 3u);
            const QByteArray bytes = reply[1];
            ASSERT_EQ(bytes.size(), 2);
            // Enable is bit 0 of the first byte and the closed relay is bit 1 of the second. "AB"
            // is 0x41 0x42, enable on and relay closed; opening the relay clears bit 1 and gives
            // "A@", 0x41 0x40.
            EXPECT_EQ(bytes[0] & 0x01, enableIn ? 0x01 : 0);
            EXPECT_EQ(bytes[1] & 0x02, closed ? 0x02 : 0);
            for (char byte : bytes) {
                EXPECT_GE(byte, 0x40) << "a control character would break the reply line";
                EXPECT_NE(byte, '\r');
                EXPECT_NE(byte, '\n');
            }
        }
    }
}

TEST(SimulatedInstrument, ConditionOptionSendsItsBytesRawWhateverTheAppDoes) {
    SimulatedInstrument::Options raw = options();
    // 13 and 10 are CR and LF, the very bytes that the normal condition reply avoids.
    raw.condition = std::pair{quint8(13), quint8(10)};
    SimulatedInstrument instrument(raw);
    // Opening the relay would change the second byte if the condition were still computed.
    instrument.handleLine("4321 s r o");
    // handleLine() returns lines without their endings, so the CR LF here is the value itself and
    // stays one element.
    EXPECT_EQ(instrument.handleLine("g c"), (Lines{"g c", "\r\n", "*"}));
}

TEST(SimulatedInstrument, ReadsAndAnswersNumbersWithThePointUnderACommaLocale) {
    // Declared before the instrument, so the comma locale is in force for its whole life. The
    // destructor restores the previous locale on every way out, the skip included.
    const test::CommaDecimalLocale locale;
    if (!locale.active()) GTEST_SKIP() << test::CommaDecimalLocale::kSkipReason;
    SimulatedInstrument instrument(options());
    EXPECT_EQ(instrument.handleLine("4321 s m 7 3 333333.33333333"),
              (Lines{"4321 s m 7 3 333333.33333333", "333333.33333333", "*"}));
    // A comma is refused even though the locale would accept it. The read that follows shows that
    // the refused write left the stored value alone.
    EXPECT_EQ(instrument.handleLine("4321 s m 7 3 333333,33333333"),
              (Lines{"4321 s m 7 3 333333,33333333", "?", "*"}));
    EXPECT_EQ(instrument.handleLine("4321 g m 7 3"),
              (Lines{"4321 g m 7 3", "333333.33333333", "*"}));
}

}  // namespace
}  // namespace orvex
