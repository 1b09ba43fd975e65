/*
 * Checks number and text entry on the keypad, from plain functions up to the whole overlay. The
 * entry, key map, layout and text rules are called directly with values. The overlay tests tap a
 * row, run the fade, press keys by touch or physical keyboard and then read the instrument or the
 * settings. KeypadTest holds the helpers for this, and the write and text-row fixtures build on
 * it. Order matters: open must bring the overlay up before keys or edit use it, and changed() is
 * read before letClose runs the frames that may drop the flags.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "accepting_link.h"
#include "app/keypad/keypad.h"
#include "app/keypad/keypad_entry.h"
#include "app/keypad/keypad_key.h"
#include "app/keypad/keypad_layout.h"
#include "app/keypad/keypad_write.h"
#include "app/scenes/keyboard_scene.h"
#include "banner_fixture.h"
#include "core/session/my_data.h"
#include "display/stage_fixture.h"
#include "display/text_field.h"

namespace orvex {
namespace {

// The micro sign U+00B5. The Greek letter mu, U+03BC, looks the same but would not compare equal.
const QString kMicro = QStringLiteral("\u00b5");
// Serves both as the key's label in the grid and as the string passed to press, so the two must
// stay identical.
const QString kSign = QStringLiteral("\u00b1");

// ---- The entry --------------------------------------------------------------------------

struct EntryCase {
    // Becomes the test's name, so it must be unique in the suite and hold only characters
    // GoogleTest accepts there, with no spaces.
    const char* name;
    KeypadType type;
    QString shown;  // what the row showed
    QStringList keys;
    QString text;   // what the edit box shows after the keys
    // Times are in microseconds, frequencies in hertz and voltages in microvolts: 2.5 ms is 2500,
    // 2 kHz is 2000 and -5 mV is -5000.
    double number;  // the entry in model units
};

class KeypadEntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(KeypadEntryTest, KeysEditTheEntry) {
    const EntryCase& c = GetParam();
    KeypadEntry entry(c.type, c.shown);
    // The shown text supplies the unit only. Its number is dropped, so a row at "1.500 ms" opens
    // as "0 ms".
    EXPECT_EQ(entry.text(), "0" + entry.units());
    // A unit key may come before the digits: kHz and then 2 gives "2 kHz".
    for (const QString& key : c.keys) entry.press(key);
    EXPECT_EQ(entry.text(), c.text);
    // This comparison treats -0 and 0 as equal, so the cases that show "-0 mV" can expect plain 0.
    EXPECT_DOUBLE_EQ(entry.number(), c.number);
}

// Back takes the digit but leaves the sign, so sign, 5, Back ends at "-0 mA". An eighth digit is
// ignored: 12345678 stays at 1234567. A row showing "#?" gives no unit, and the 2 typed there
// counts as 2 V, which is 2000000 in model units. Times and counts differ from voltages in what
// they ignore: the sign key for times, the point for counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeypadEntryTest,
    ::testing::Values(
        EntryCase{"MillisecondsKeepTheRowsUnit",
                  KeypadType::Time,
                  "1.500 ms",
                  {"2", ".", "5"},
                  "2.5 ms",
                  2500},
        EntryCase{
            "KilohertzChosen", KeypadType::Frequency, "100.000 Hz", {"kHz", "2"}, "2 kHz", 2000},
        EntryCase{"MegahertzReadAsMegahertz",
                  KeypadType::Frequency,
                  "1.000 MHz",
                  {"2"},
                  "2 MHz",
                  2000000},
        EntryCase{"SignThenDigit", KeypadType::Voltage, "10.000 mV", {kSign, "5"}, "-5 mV", -5000},
        EntryCase{"SignOnZero", KeypadType::Voltage, "10.000 mV", {kSign}, "-0 mV", 0},
        EntryCase{
            "BackOnMinusFive", KeypadType::Current, "1.000 mA", {kSign, "5", "Back"}, "-0 mA", 0},
        EntryCase{"SignDoesNothingOnTimes",
                  KeypadType::Time,
                  "  5 " + kMicro + "s",
                  {kSign, "5"},
                  "5 " + kMicro + "s",
                  5},
        EntryCase{"LeadingZeroDropped", KeypadType::Unitless, "3", {"0", "7"}, "7", 7},
        EntryCase{"PointAfterZeroKept", KeypadType::Time, "3 s", {".", "5"}, "0.5 s", 500000},
        EntryCase{"NoPointInCounts", KeypadType::Unitless, "3", {"1", ".", "5"}, "15", 15},
        EntryCase{"NoUnitForCounts", KeypadType::Unitless, "1.0 mHz", {"1", "2"}, "12", 12},
        EntryCase{"EightDigitsLeaveSeven",
                  KeypadType::Unitless,
                  "1",
                  {"1", "2", "3", "4", "5", "6", "7", "8"},
                  "1234567",
                  1234567},
        EntryCase{
            "ClearAndTab", KeypadType::Time, "5.000 ms", {"4", "Clear", "Tab", "9"}, "9 ms", 9000},
        EntryCase{"NoUnitMeansTheLargest", KeypadType::Voltage, "#?", {"2"}, "2", 2000000}),
    [](const auto& info) { return std::string(info.param.name); });

// The same letter resolves by keypad type, as m does to ms or mHz. A key without a counterpart
// gives nullopt, which callers must tell apart from a label.
TEST(KeypadPhysicalKeys, MapToKeysOfTheLayout) {
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "m"), "ms");
    EXPECT_EQ(keypadKeyFor(KeypadType::Frequency, "m"), "mHz");
    EXPECT_EQ(keypadKeyFor(KeypadType::Voltage, "v"), "V");
    EXPECT_EQ(keypadKeyFor(KeypadType::Current, "u"), kMicro + "A");
    // Counts have no units, so a unit letter finds no key.
    EXPECT_EQ(keypadKeyFor(KeypadType::Unitless, "m"), std::nullopt);
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "numPad7"), "7");
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "numPadEnter"), "OK");
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "-"), kSign);
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "deleteForward"), "Back");
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "space"), "Clear");
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "tab"), std::nullopt);
    // Key names are not matched against labels: "back" does not press Back, although
    // "deleteForward" does.
    EXPECT_EQ(keypadKeyFor(KeypadType::Time, "back"), std::nullopt);
}

TEST(KeypadLayout, LastColumnKeysAreTwiceAsWide) {
    const KeypadGrid& grid = keypadGrid(KeypadType::Voltage);
    EXPECT_EQ(grid[3][0], kSign);
    // Keys are spaced 1.1 key sizes apart, here 88. Row 0, column 0 lies two steps left of x =
    // 500, at 324, and one and a half steps above y = 400, at 268.
    const KeyPlace one = keyPlace(grid, 0, 0, 500, 400, 80, 80);
    const KeyPlace back = keyPlace(grid, 0, 4, 500, 400, 80, 80);
    EXPECT_DOUBLE_EQ(one.centre.x(), 500 - 2 * 1.1 * 80);
    EXPECT_DOUBLE_EQ(one.centre.y(), 400 - 1.5 * 1.1 * 80);
    EXPECT_DOUBLE_EQ(back.width, 160);
    // The double key's centre moves a further 80 to the right, from 676 to 756, so its left edge
    // falls at 676.
    EXPECT_DOUBLE_EQ(back.centre.x(), 500 + 2 * 1.1 * 80 + 80);
    EXPECT_EQ(keypadGrid(KeypadType::Unitless)[3][2], "");
}

// The limit counts UTF-8 bytes, while QString counts UTF-16 units, so cutting by string length
// would let accented names run over.
TEST(KeypadTexts, CutAtSixteenBytesNeverInsideACharacter) {
    EXPECT_EQ(keypadWrite::limitText("Stimulator number 12"), "Stimulator numbe");
    // "é" is two bytes: fifteen ASCII bytes leave no room for it.
    EXPECT_EQ(keypadWrite::limitText("abcdefghijklmno\u00e9"), "abcdefghijklmno");
    // Fourteen ASCII bytes and two for the last character make exactly sixteen, which still fits.
    EXPECT_EQ(keypadWrite::limitText("abcdefghijklmn\u00e9"), "abcdefghijklmn\u00e9");
    // A four-byte character is kept or dropped whole.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Thirteen bytes plus four would be seventeen, so the whole character goes; with twelve before
    // it, as below, it fits exactly.
    EXPECT_EQ(keypadWrite::limitText("abcdefghijklm" + emoji), "abcdefghijklm");
    EXPECT_EQ(keypadWrite::limitText("abcdefghijkl" + emoji), "abcdefghijkl" + emoji);
}

TEST(KeypadTexts, AddressesAreIpOrHostNames) {
    for (const char* good : {"192.168.1.20", "::1", "fe80::1", "orvex-lab.local", "q7"})
        EXPECT_TRUE(keypadWrite::isValidAddress(good)) << good;
    // An octet of 300 is out of range, and such a text must not pass as a host name made of digits
    // and dots. Spaces, underscores and semicolons are refused too.
    for (const char* bad : {"", "300.1.2.3", "lab orvex", "a_b", "q7;rm"})
        EXPECT_FALSE(keypadWrite::isValidAddress(bad)) << bad;
}

// ---- The overlay, through the view ------------------------------------------------------

class KeypadTest : public test::BannerTest {
protected:
    // Null when there is no overlay and also when the overlay is another kind of scene.
    KeyboardScene* overlay() const { return dynamic_cast<KeyboardScene*>(app->scenes().overlay()); }
    // Taps the row and lets the overlay fade in.
    void open(const QString& id) {
        tapRow(id);
        // The extra 50 ms carries the step past the end of the fade, so taps that follow meet a
        // fully open overlay.
        step(KeyboardScene::kFadeMs + 50);
        ASSERT_NE(overlay(), nullptr) << id.toStdString();
    }
    // Needs an open overlay with a keypad. A fatal assertion returns from this helper only, which
    // is why it has to return void.
    void keys(const QStringList& labels) {
        for (const QString& label : labels) {
            KeypadKey* key = overlay()->keypad()->key(label);
            ASSERT_NE(key, nullptr) << label.toStdString();
            // Taps go to the middle of the key's face, so they take the same touch path as a
            // finger rather than calling the entry directly.
            const QPointF c = key->face().contentBounds().center();
            touch->tapAt(c.x(), c.y());
        }
    }
    // Lets the overlay fade out; the flags it raised stay until the screen's next frame.
    void letClose() {
        step(KeyboardScene::kFadeMs + 50);
        EXPECT_EQ(overlay(), nullptr);
    }
};

TEST_F(KeypadTest, OpensOverTheRowInItsUnitAndOkWrites) {
    // 1500 microseconds makes the row show milliseconds, which is the unit the keypad must open
    // in.
    instrument().Train.Delay = 1500;
    frames(1);
    open("Delay");
    EXPECT_EQ(overlay()->editText()->text(), "0 ms");
    EXPECT_EQ(overlay()->editBox()->contentBounds().center(), boxCentre("Delay"));
    EXPECT_EQ(instrument().Train.Delay, 1500);  // opening writes nothing
    saveScreenshot("keypad_time");
    // Drops flags raised while opening, so changed() below answers for the OK press alone.
    clearChanges();
    keys({"2", ".", "5", "OK"});
    EXPECT_EQ(instrument().Train.Delay, 2500);
    EXPECT_TRUE(changed());
    letClose();
}

// Three ways of leaving must raise no change flag: Cancel, a tap outside the keypad, and OK on a
// value equal to the stored one.
TEST_F(KeypadTest, CancelATouchOutsideAndTheSameValueAgainChangeNothing) {
    const double before = myData().settings.freqSteps;
    open("Freq. Step");
    clearChanges();
    keys({"5", "Cancel"});
    EXPECT_FALSE(changed());
    letClose();
    open("Freq. Step");
    keys({"7"});
    // This point lies outside the keypad, so the tap closes the overlay and the typed 7 is lost.
    touch->tapAt(50, 700);
    EXPECT_FALSE(changed());
    letClose();
    EXPECT_EQ(myData().settings.freqSteps, before);
    open("Delay");
    keys({"ms", "5", "OK"});  // the delay it holds
    EXPECT_FALSE(changed());
    letClose();
}

struct WriteCase {
    const char* name;
    const char* id;
    // Listed without OK, which the test appends itself.
    QStringList keys;
    // Reads back the value under test. Cases for application settings ignore the instrument
    // argument and read myData() instead.
    std::function<double(const Instrument&)> field;
    double expected;
    bool refused = false;  // OK leaves the overlay open, flashing
};

// KeypadTest already brings in the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class KeypadWriteTest : public KeypadTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(KeypadWriteTest, EntriesLandInModelUnits) {
    const WriteCase& c = GetParam();
    // Wrapping one side in QString compares the text; two const char pointers would compare
    // addresses. The mode and train type are set before the frame so that the banner shows the
    // matching rows when open taps one.
    instrument().Config.PeriodOrFreq =
        QString(c.id == QString("Frequency") ? "frequency" : "period");
    instrument().Train.Type = QString("uniform");
    frames(1);
    open(c.id);
    keys(c.keys + QStringList{"OK"});
    // A refused OK leaves the overlay up, and letClose expects it gone, so Cancel has to close it
    // first.
    if (c.refused) keys({"Cancel"});
    letClose();
    EXPECT_DOUBLE_EQ(c.field(instrument()), c.expected);
}

// Frequencies are stored as periods in microseconds: 2 kHz becomes 1000000 / 2000 = 500, and a 50
// Hz step becomes 20000. Uniform # is clamped to 1 through 20, so 25 lands on 20 and 0 on 1. A
// time step of 0 is raised to 1, whereas an amplitude step of zero or below is refused and keeps
// 10000. The level may be negative, and its sign may follow the digit.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeypadWriteTest,
    ::testing::Values(WriteCase{"FrequencyInKilohertz",
                                "Frequency",
                                {"kHz", "2"},
                                [](const Instrument& i) { return i.Train.Period; },
                                500},
                      WriteCase{"FreqStepOf50Hz",
                                "Freq. Step",
                                {"Hz", "5", "0"},
                                [](const Instrument&) { return myData().settings.freqSteps; },
                                20000},
                      WriteCase{"UniformAboveTwenty",
                                "Uniform #",
                                {"2", "5"},
                                [](const Instrument& i) { return i.EventList.Uniform; },
                                20},
                      WriteCase{"UniformOfZero",
                                "Uniform #",
                                {"0"},
                                [](const Instrument& i) { return i.EventList.Uniform; },
                                1},
                      WriteCase{"AmpStepOfZeroIsRefused",
                                "Amp. Step",
                                {"0"},
                                [](const Instrument&) { return myData().settings.ampSteps; },
                                10000,
                                true},
                      WriteCase{"NegativeAmpStepIsRefused",
                                "Amp. Step",
                                {"mV", "5", kSign},
                                [](const Instrument&) { return myData().settings.ampSteps; },
                                10000,
                                true},
                      WriteCase{"TimeStepOfZeroIsOne",
                                "Time Step",
                                {"0"},
                                [](const Instrument&) { return myData().settings.timeSteps; },
                                1},
                      WriteCase{"LevelWithSign",
                                "H/O Level",
                                {"V", "1", kSign},
                                [](const Instrument& i) { return i.Train.Level; },
                                -1000000}),
    [](const auto& info) { return std::string(info.param.name); });

// Zero hertz has no finite period, so OK must neither write nor close.
TEST_F(KeypadTest, AZeroFrequencyIsRefusedAndTheBoxFlashes) {
    const double period = instrument().Train.Period;
    instrument().Config.PeriodOrFreq = QString("frequency");
    frames(1);
    open("Frequency");
    keys({"0", "OK"});
    ASSERT_NE(overlay(), nullptr);
    EXPECT_NE(overlay()->editBox()->fill(), Paint(Color(1, 1, 1)));
    EXPECT_EQ(instrument().Train.Period, period);
    // Steps just past the flash, after which the box must be white again.
    step(KeyboardScene::kRefusedFlashMs + 20);
    EXPECT_EQ(overlay()->editBox()->fill(), Paint(Color(1, 1, 1)));
}

TEST_F(KeypadTest, AmplitudesInCurrentModesOfferAmperesAndInVoltageModesVolts) {
    const struct {
        const char* mode;
        const char* unit;  // the keypad's middle unit key
    } cases[] = {{"intVolt", "mV"},     {"ext20VperV", "mV"}, {"intCurrent", "mA"},
                 {"ext10mAperV", "mA"}, {"ext1mAperV", "mA"}, {"ext100uAperV", "mA"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        instrument().Config.Mode = QString(c.mode);
        // The frame lets the banner take up the new mode before its row is tapped.
        frames(1);
        open("H/O Level");
        const QString other = QString(c.unit) == "mA" ? "mV" : "mA";
        EXPECT_NE(overlay()->keypad()->key(c.unit), nullptr);
        EXPECT_EQ(overlay()->keypad()->key(other), nullptr);
        if (QString(c.mode) == "ext1mAperV") saveScreenshot("keypad_amplitude");
        keys({c.unit, "3", "OK"});
        letClose();
        // 3 mV and 3 mA both land as 3000, since model units are a thousandth of either.
        EXPECT_EQ(instrument().Train.Level, 3000);
    }
    // An external current mode shows volts in the banner and takes amperes on the keypad.
    EXPECT_EQ(shown("H/O Level"), "3.000 mV");
}

TEST_F(KeypadTest, APhysicalKeyboardDrivesTheKeypad) {
    open("Delay");
    touch->keyPress(Qt::Key_M);
    touch->keyPress(Qt::Key_5);
    touch->keyPress(Qt::Key_Period);
    touch->keyPress(Qt::Key_Tab);  // nothing
    // The trailing point stays visible until a digit follows or Backspace removes it; M had chosen
    // the unit before the 5.
    EXPECT_EQ(overlay()->editText()->text(), "5. ms");
    touch->keyPress(Qt::Key_Backspace);
    touch->keyPress(Qt::Key_Return);
    letClose();
    EXPECT_EQ(instrument().Train.Delay, 5000);

    open("Quantity");
    touch->keyPress(Qt::Key_4);
    touch->keyPress(Qt::Key_Period);
    touch->keyPress(Qt::Key_Escape);
    letClose();
    // Escape discards the typed 4, so the quantity stays as it was.
    EXPECT_EQ(instrument().Train.Quantity, 1);
}

// ---- Text fields ------------------------------------------------------------------------

class TextRowTest : public KeypadTest {
protected:
    // Typed keys go to the widget with focus, which may arrive some events after the overlay
    // opens, so this waits for it before handing out the line edit.
    QLineEdit& edit() {
        EXPECT_NE(overlay()->textField(), nullptr);
        QLineEdit* line = overlay()->textField()->lineEdit();
        EXPECT_TRUE(test::waitUntil([line] { return line->hasFocus(); }));
        return *line;
    }
};

TEST_F(TextRowTest, ANameIsCutAtSixteenBytesAndWrittenOnEnter) {
    goTo(sceneNames::home);
    open("Name");
    EXPECT_EQ(edit().text(), instrument().InstrumentName);
    saveScreenshot("keypad_text");
    // With the old name selected, typing replaces it instead of adding to it.
    edit().selectAll();
    // 17 bytes: the last two-byte character would end past the limit.
    touch->typeText("Q7 caf\u00e9 b\u00e9b\u00e9\u00e9");
    EXPECT_EQ(edit().text(), "Q7 caf\u00e9 b\u00e9b\u00e9");
    clearChanges();
    touch->keyPress(Qt::Key_Return);
    EXPECT_EQ(instrument().InstrumentName, "Q7 caf\u00e9 b\u00e9b\u00e9");
    EXPECT_TRUE(changed());
    letClose();
    // Closing must release the stage's keyboard focus, or later keys would still be aimed at the
    // closed field.
    EXPECT_EQ(app->stage().keyboardFocus(), nullptr);
}

TEST_F(TextRowTest, EscapeClosesWithoutWriting) {
    goTo(sceneNames::home);
    const QString name = instrument().InstrumentName;
    const QString description = instrument().Description;
    open("Protocol");
    edit().selectAll();
    touch->typeText("Other");
    touch->keyPress(Qt::Key_Tab);  // stays in the overlay
    ASSERT_NE(overlay(), nullptr);
    // Tab normally moves focus to another widget; here it has to remain on the text field.
    EXPECT_EQ(app->stage().keyboardFocus(), overlay()->textField());
    touch->keyPress(Qt::Key_Escape);
    letClose();
    EXPECT_EQ(instrument().Description, description);
    EXPECT_EQ(instrument().InstrumentName, name);
}

TEST_F(TextRowTest, ABadAddressIsRefusedAndAGoodOneIsSaved) {
    goTo(sceneNames::help);
    const QString address = instrument().connection.address;
    open("Address");
    edit().selectAll();
    touch->typeText("lab orvex");
    touch->keyPress(Qt::Key_Return);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->editBox()->fill(), Paint(Color(1, 0.6, 0.6)));
    EXPECT_EQ(instrument().connection.address, address);

    // The accepting peer is in place before the good address is entered, so that the reset of the
    // old connection can be counted.
    test::ScriptedTransport* peer = test::acceptEveryCommand(instrument());
    ASSERT_TRUE(peer);
    // Taken as a baseline, because setup may already have caused resets.
    const int resets = peer->resets;
    // The refused text is still in the open box and must be replaced, not extended.
    edit().selectAll();
    touch->typeText("10.0.0.7");
    touch->keyPress(Qt::Key_Return);
    letClose();
    EXPECT_EQ(instrument().connection.address, "10.0.0.7");
    EXPECT_FALSE(instrument().connection.connected);
    // The connection to the old address is closed, not left open beside the new one.
    EXPECT_EQ(peer->resets, resets + 1);
    // The address is kept in the application settings as well as on the instrument, and the
    // settings file must have been written.
    EXPECT_EQ(myData().settings.ipaddress, "10.0.0.7");
    EXPECT_TRUE(QFile::exists(dir.path("settings.json")));
}

}  // namespace
}  // namespace orvex
