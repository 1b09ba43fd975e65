/*
 * Checks the written forms of a stimulus: the paragraph for a methods section, the Markdown table
 * and the CSV table. The functions uniformCurrent, mixedOffset and cutPulses bring an Instrument
 * to a known stimulus, and some tests apply a second one to the same instrument to compare the
 * outputs. Most expected texts are spelled out to the last digit, so a change of wording, rounding
 * or sign character shows up here. The last test starts from the bytes of a settings file instead.
 */
#include <gtest/gtest.h>

#include "core/files/config_file.h"
#include "core/model/instrument.h"
#include "core/notebook/stimulus_description.h"
#include "core/stimulus_fixtures.h"

namespace orvex {
namespace {

using namespace test;

TEST(StimulusDescription, UniformCurrentTrainParagraphWithItsChargeFigures) {
    Instrument instrument;
    uniformCurrent(instrument);
    // 1 mA for 200 µs is 200 nC, and the two phases cancel to a net of 0. Without regard to sign a
    // pulse moves 400 nC and 3 pulses 1.2 µC, which over the train period of 100 ms gives 12 µC/s.
    EXPECT_EQ(methodsParagraph(instrument),
              QString::fromUtf8(
                  "One uniform train of 3 pulses of event 1 (train duration 50.000 "
                  "ms, delay 5.000 ms): event 1, 3 biphasic pulses, 200 µs per phase, 50 µs "
                  "interphase, ±1.000 mA, every 1.000 ms, delay 1.000 ms. Output: internal "
                  "current source, hold level 0 µA, output on, trigger on the rising edge, "
                  "automatic mode none. Charge per pulse: event 1, Phase 1: 200.0 nC · Phase 2: "
                  "−200.0 nC · net 0 nC; train 0 nC/s net, 12.0 µC/s total."));
}

TEST(StimulusDescription, MixedOffsetTrainDescribesEachPlayedEventOnceAndNoUnusedOne) {
    Instrument instrument;
    mixedOffset(instrument);
    // Event 2 plays twice but is described once, in the order of first play, so it comes before
    // event 1. Amplitudes are given as set, without the offset of 250 mV added. A voltage source
    // has no charge sentence, because the charge depends on the load.
    EXPECT_EQ(methodsParagraph(instrument),
              QString::fromUtf8(
                  "A mixed train of 5 pulses, events 2, 1, 2 in this order, repeated 5 times "
                  "every 20.000 ms (train duration 20.000 ms, delay 0 µs): event 2, 2 ramp "
                  "pulses, rising over 1.000 ms to 1.000 V, then over 500 µs to 500.000 mV, "
                  "falling over 250 µs, every 3.000 ms, delay 100 µs; event 1, 1 monophasic "
                  "pulse, 500 µs, -2.000 V, period 2.000 ms, delay 0 µs. Output: internal voltage "
                  "source, offset 250.000 mV, "
                  "output on, trigger on the falling edge, automatic mode none."));
}

TEST(StimulusDescription, TheShippedSettingsAreDescribedWithoutEvents) {
    Instrument instrument;  // a fresh model: mixed, every slot empty
    const QString text = methodsParagraph(instrument);
    EXPECT_TRUE(
        text.startsWith("One mixed train playing no event (train duration 50.000 ms, delay "))
        << text.toStdString();
}

TEST(StimulusDescription, TablesHoldEverySettingInUseAndNothingUnused) {
    Instrument instrument;
    mixedOffset(instrument);
    const QString md = markdownTable(parameterRows(instrument));
    EXPECT_TRUE(md.startsWith("| Block | Setting | Value |\n|---|---|---|\n"));
    EXPECT_TRUE(md.contains(QString::fromUtf8("| Event 2 | Amp2 | 500.000 mV |")));
    EXPECT_TRUE(md.contains("| Train | Events played | 2, 1, 2 |"));
    EXPECT_TRUE(md.contains("| Train | Charge | not available (depends on the load) |"));
    // The train plays events 2 and 1 only, so no other event may have rows.
    EXPECT_FALSE(md.contains("Event 3"));
    EXPECT_FALSE(md.contains("| Event 1 | Intr"));  // monophasic: no interphase

    uniformCurrent(instrument);
    const QString current = markdownTable(parameterRows(instrument));
    // The charge is written with the minus sign U+2212, not with the ASCII hyphen, so the expected
    // text has to build it from its code.
    EXPECT_TRUE(
        current.contains("| Event 1 | Charge phase 2 | " + QString(QChar(0x2212)) + "200.0 nC |"));
    EXPECT_TRUE(
        current.contains(QString::fromUtf8("| Train | Total charge per second | 12.0 µC/s |")));
}

TEST(StimulusDescription, CsvHoldsOneRowOfNumbersInSiUnitsPerPlayedEvent) {
    Instrument instrument;
    mixedOffset(instrument);
    // Skipping empty parts drops the piece after a closing line break, which would otherwise count
    // as a row.
    const QStringList rows = csvTable(instrument).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 4);  // the header, then events 2, 1, 2 as played
    // Times are in seconds, so the stored 20000 µs become 0.02. Position counts places in the
    // train while Event names what plays there, which is why event 2 has a row at position 1 and
    // another at position 3.
    EXPECT_EQ(rows[0],
              "Mode,Train Type,Train Delay (s),Train Dur (s),Train Period (s),Train Quantity,"
              "Train OffsetOrHold,Train Level (V),Position,Event,Type,Delay (s),Quantity,"
              "Period (s),Dur1 (s),Intr (s),Dur2 (s),Amp1 (V),Amp2 (V),Net charge (C)");
    // A ramp of 1 ms to 1 V, 500 µs to 0.5 V and 250 µs down, every 3 ms after 100 µs.
    EXPECT_EQ(rows[1],
              "intVolt,mixed,0,0.02,0.02,5,offset,0.25,1,2,ramp,0.0001,2,0.003,0.001,"
              "0.0005,0.00025,1,0.5,");
    // Monophasic: no interphase and no second phase; voltage: no charge.
    EXPECT_EQ(rows[2],
              "intVolt,mixed,0,0.02,0.02,5,offset,0.25,2,1,monophasic,0,1,0.002,0.0005,"
              ",,-2,,");
    EXPECT_TRUE(rows[3].startsWith("intVolt,mixed,0,0.02,0.02,5,offset,0.25,3,2,ramp,"));

    uniformCurrent(instrument);
    const QStringList current = csvTable(instrument).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(current.size(), 2);
    // The unit in the header follows the output mode: A for current, V for voltage above.
    EXPECT_TRUE(current[0].contains("Train Level (A),") && current[0].contains("Amp1 (A),"));
    // The last fields are Amp1, Amp2 and net charge. A biphasic pulse leaves Amp2 empty, and a net
    // charge of zero is written as 0, unlike the empty field of a voltage source.
    EXPECT_TRUE(current[1].endsWith(",0.001,,0")) << current[1].toStdString();  // ±1 mA, net 0 C
}

// One way of repeating the train; head is the start of the paragraph, up to the bracket with the
// train duration.
struct RepetitionCase {
    const char* name;
    const char* autoMode;
    double quantity;
    const char* head;
};

class TrainRepetitions : public ::testing::TestWithParam<RepetitionCase> {};

// Event 1 plays 3 pulses in each train, or in each pass through the events of a filled one.
TEST_P(TrainRepetitions, TheParagraphSaysHowOftenTheTrainPlays) {
    const RepetitionCase& c = GetParam();
    // Everything but the automatic mode and the train's quantity stays as uniformCurrent sets it,
    // so those two alone decide the wording.
    Instrument instrument;
    uniformCurrent(instrument);
    instrument.Config.Auto = QString(c.autoMode);
    instrument.Train.Quantity = c.quantity;
    const QString text = methodsParagraph(instrument);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.head) + " (train duration 50.000 ms"))
        << text.toStdString();
}

// Quantity means different things by mode. With "none" 4 repeats the whole train, with "count" it
// has no effect on the wording, and with "fill" the 3 pulses play 4 times inside one train, which
// makes 12.
INSTANTIATE_TEST_SUITE_P(
    Modes, TrainRepetitions,
    ::testing::Values(
        RepetitionCase{"PlayedOnce", "none", 1, "One uniform train of 3 pulses of event 1"},
        RepetitionCase{"Repeated", "none", 4,
                       "A uniform train of 3 pulses of event 1, repeated 4 times every 100.000 "
                       "ms"},
        RepetitionCase{"CountPlaysItsEventsOnce", "count", 4,
                       "One uniform train of 3 pulses of event 1"},
        RepetitionCase{"FillRepeatsTheEventsInsideOneTrain", "fill", 4,
                       "One uniform train of 12 pulses of event 1, its events played 4 times in "
                       "a row"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StimulusDescription, TheParagraphNamesWhatCannotPlayAsDrawn) {
    Instrument instrument;
    cutPulses(instrument);
    const QString text = methodsParagraph(instrument);
    EXPECT_TRUE(text.startsWith("One uniform train of 5 pulses of event 2 ("))
        << text.toStdString();
    // The warning closes the paragraph and gives both numbers: a new pulse would be due after 2
    // ms, while one takes 3 ms.
    EXPECT_TRUE(
        text.endsWith(" The instrument cannot play these settings as drawn: Event 2: "
                      "period 2.000 ms is shorter than its pulse, 3.000 ms."))
        << text.toStdString();
    // The same instrument with playable settings must lose the warning, so nothing of it may be
    // kept from the earlier call.
    uniformCurrent(instrument);
    EXPECT_FALSE(methodsParagraph(instrument).contains("cannot play"));
}

TEST(StimulusDescription, AFilesNumbersAreDescribedAsTheInstrumentTakesThem) {
    // Out of range as the file holds them: amplitude, count and period.
    const QByteArray file = configFile::kHeader.toUtf8() +
                            "\n{\"Train\": {\"Type\": \"uniform\", \"Quantity\": 1},"
                            " \"EventList\": {\"Uniform\": 1},"
                            " \"Event\": [{\"Type\": \"monophasic\", \"Amp1\": 300000000,"
                            " \"Quantity\": 250000, \"Period\": 0, \"Dur1\": 0}]}\n";
    // The header line has to come first, followed by the JSON; a file that cannot be read gives no
    // snapshot.
    const std::optional<SettingsSnapshot> snapshot = configFile::decode(file);
    ASSERT_TRUE(snapshot);
    const QString text = methodsParagraph(*describedInstrument(*snapshot));
    // The amplitude of 300000000 µV, which is 300 V, is brought down to 200 V, the count of 250000
    // to 99999, and the period of 0 up to 1 µs. The duration of 0 is allowed and stays.
    EXPECT_TRUE(text.contains(
        QString::fromUtf8("event 1, 99999 monophasic pulses, 0 µs, 200.000 V, every 1 µs")))
        << text.toStdString();
}

}  // namespace
}  // namespace orvex
