/*
 * Runs the help screen inside a started application, driven by simulated touches, and compares the
 * texts and boxes it draws with expected values. The fixture starts the application and reaches
 * the screen by pressing the home button twice. Tests then write straight into the current
 * instrument's fields and step one frame, after which the scene's texts must show the new values.
 * Loading the defaults goes through an alert that the test answers by button index, and the PIN
 * cases go through the keypad overlay. One table test checks the display names alone, without an
 * application.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "app/banner/banner.h"
#include "app/keypad/keypad.h"
#include "app/keypad/keypad_key.h"
#include "app/scenes/help_scene.h"
#include "app/scenes/help_tables.h"
#include "app/scenes/keyboard_scene.h"
#include "app/scenes/scene_names.h"
#include "app/ui/screen_text.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/model/charge_figures.h"
#include "core/session/instrument_master.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/rounded_rect.h"
#include "display/text.h"
#include "display/touch_driver.h"

namespace orvex {
namespace {

// Calls the lookup directly, so a wrong name shows up here without any scene or frame involved.
TEST(HelpTables, NamesByValueAndNothingForAnUnknownOne) {
    struct Case {
        const char* setting;
        const char* value;
        const char* shown;
    };
    // The shown name need not follow the stored one: "eventDuration2" reads "Event Intr", and
    // "scale100mVperV" reads "0.1V/V" while its mA counterpart keeps "100mA/V". "eventWidth" under
    // Sync and "nonsense" under Mode are the unknown values, and both must give an empty text.
    const std::vector<Case> cases = {
        {"Mode", "intVolt", "Voltage"},
        {"Mode", "ext100uAperV", "Ext 100uA/V"},
        {"Monitor", "scale100mVperV", "0.1V/V"},
        {"Monitor", "scale100mAperV", "100mA/V"},
        {"Sync", "clockS", "Clock S"},
        {"Sync", "eventDuration2", "Event Intr"},
        {"Sync", "eventWidth", ""},
        {"Trigger", "falling", "Falling"},
        {"Auto", "fill", "Fill"},
        {"PeriodOrFreq", "frequency", "Frequency"},
        {"EventType", "asymm", "Asymm"},
        {"TrainType", "uniform", "Uniform"},
        {"OffsetOrHold", "offset", "Offset"},
        {"Mode", "nonsense", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helpDisplayName(c.setting, QString(c.value)), c.shown)
            << c.setting << " " << c.value;
    }
    // A setting that holds no value gives the same empty text as an unknown value.
    EXPECT_EQ(helpDisplayName("Mode", std::nullopt), "");
}

// Starts each test on the help screen with the defaults file in place. The helpers fetch the scene
// and the instrument anew on each call, so they follow a scene change or a switch of instrument.
class HelpScreenTest : public test::AppTest {
protected:
    // The order matters: the defaults are copied before the start, the touch driver needs the
    // stage that the start creates, and the first home press leads from the train screen to home,
    // the second from home to help.
    void SetUp() override {
        // The shipped defaults, where the application looks for them.
        QFile::copy(":/resources/instrumentSettings.json", dir.resource(HelpScene::kDefaultsFile));
        start();
        step(2000);
        ASSERT_EQ(sceneName(), sceneNames::train);
        touch.emplace(app->stage());
        pressHome();
        pressHome();
        ASSERT_EQ(sceneName(), sceneNames::help);
    }
    // Looks up the menu bar of whichever scene is current, since a press replaces the scene. The
    // 450 ms let the change finish before the next press. A failed ASSERT in here leaves only this
    // helper, not the test that called it.
    void pressHome() {
        auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        ASSERT_TRUE(bar);
        const QPointF at = bar->button("home")->localToContent(QPointF(0, 0));
        touch->tapAt(at.x(), at.y());
        step(450);
    }
    void frame() { step(FrameClock::kFrameMs); }
    Instrument& instrument() const { return myData().orvexMaster->current(); }
    // The cast is to a reference, so it throws std::bad_cast when another scene is current. Call
    // it only while the help screen is showing.
    HelpScene& scene() const { return dynamic_cast<HelpScene&>(*app->scenes().currentScene()); }
    // Dereferences the text without a check, so it is only for rows that have one. A row that may
    // be empty has to be tested through valueText(), which gives null there.
    QString value(int column, int row) const { return scene().valueText(column, row)->text(); }
    QString label(int column, int row) const { return scene().labelText(column, row)->text(); }
    TopMenuBar& bar() const { return *test::findIn<TopMenuBar>(scene().view()); }

    // Empty until SetUp() has started the application, because the driver is built on the stage.
    std::optional<TouchDriver> touch;
};

TEST_F(HelpScreenTest, TheHomeButtonLeadsBackToTheHomeScreen) {
    pressHome();
    EXPECT_EQ(sceneName(), sceneNames::home);
}

// Times are stored in microseconds and shown in milliseconds: 1500 becomes "1.500 ms". The
// frequency comes from the period, 1 / 2000 µs = 500 Hz. Levels and amplitudes are divided by 1000
// as well, so 250000 reads "250.000".
TEST_F(HelpScreenTest, SummaryInVoltageAndCurrentModes) {
    instrument().Config.Mode = QString("intVolt");
    instrument().Config.Sync1 = QString("clockS");
    instrument().Train.Type = QString("uniform");
    instrument().Train.Delay = 1500;
    instrument().Train.Period = 2000;
    instrument().Train.Level = 2500;
    // LibID picks the event that the third column describes, so the type and amplitude below go
    // into event 3.
    instrument().LibID = 3;
    instrument().event(3).Type = QString("ramp");
    instrument().event(3).Amp1 = 250000;
    frame();
    EXPECT_EQ(label(0, 0), "Mode: ");
    EXPECT_EQ(value(0, 0), "Voltage");
    EXPECT_EQ(value(0, 5), "Clock S");
    EXPECT_FALSE(scene().valueText(0, 7));  // the rows below the last label stay empty
    EXPECT_EQ(label(1, 8), "Frequency: ");
    EXPECT_EQ(value(1, 0), "Uniform");
    EXPECT_EQ(value(1, 2), "1.500 ms");
    EXPECT_EQ(value(1, 8), "500.000 Hz");
    EXPECT_EQ(value(1, 7), "2.500 mV");
    EXPECT_EQ(value(2, 0), "Ramp");
    EXPECT_EQ(value(2, 5), "250.000 mV");
    saveScreenshot("help_voltage");

    // Only the mode changes here. The stored numbers stay as they are and the same 2500 must now
    // read as mA.
    instrument().Config.Mode = QString("intCurrent");
    frame();
    EXPECT_EQ(value(0, 0), "Current");
    EXPECT_EQ(value(1, 7), "2.500 mA");
    EXPECT_EQ(value(2, 5), "250.000 mA");
    // External modes read as voltages.
    instrument().Config.Mode = QString("ext10mAperV");
    frame();
    EXPECT_EQ(value(2, 5), "250.000 mV");
}

// Event n as a biphasic pulse of 100 units for 100 µs a phase, or with its second phase cut
// to 50 units.
void shapeForCharge(Event& event, bool balanced) {
    event.Type = QString(balanced ? "biphasic" : "asymm");
    event.Quantity = 1;
    // In current mode an amplitude unit is a microampere, so 100 µA for 100 µs gives 10 nC a
    // phase. The balanced shape nets 10 − 10 = 0 nC, the other 10 − 5 = 5 nC.
    event.Dur1 = event.Dur2 = 100;
    event.Intr = 0;
    event.Amp1 = 100;
    event.Amp2 = balanced ? -100 : -50;
}

// Voltage mode has no charge to show, so the rate line carries the fixed "not available" text and
// the events line is empty. In current mode each event of the mixed list gets its phases and its
// net charge.
TEST_F(HelpScreenTest, ChargeLinesShowThePlayedEventsOrWhyNot) {
    instrument().Config.Mode = QString("intVolt");
    frame();
    EXPECT_EQ(scene().chargeRateText()->text(), QString::fromUtf8(kChargeNotAvailable));
    EXPECT_EQ(scene().chargeEventsText()->text(), "");

    instrument().Config.Mode = QString("intCurrent");
    instrument().Train.Type = QString("mixed");
    // Slots holding -1 play nothing. Clearing the whole list first leaves events 2 and 5 as the
    // only ones played.
    instrument().EventList.Mixed.fill(-1);
    instrument().EventList.Mixed[0] = 2;
    instrument().EventList.Mixed[1] = 5;
    shapeForCharge(instrument().event(2), true);
    shapeForCharge(instrument().event(5), false);
    frame();
    EXPECT_TRUE(scene().chargeRateText()->text().startsWith("Charge per second: "));
    EXPECT_EQ(scene().chargeEventsText()->text(),
              QString::fromUtf8("Event 2: Phase 1: 10.0 nC · Phase 2: −10.0 nC · net 0 nC; "
                                "Event 5: Phase 1: 10.0 nC · Phase 2: −5.0 nC · net 5.0 nC "
                                "(imbalanced)"));
    // An imbalanced event must also stand out by colour. The next test holds the opposite case,
    // where balanced events keep the default colour.
    EXPECT_NE(scene().chargeEventsText()->style().color, defaultTextColor());
    saveScreenshot("help_charge");
}

// Ten balanced events make a line too long for the space, so it must end in a count of what was
// left out and still stay inside the free area between menu bar, banner and summary.
TEST_F(HelpScreenTest, ManyPlayedEventsAreCutToFitAboveTheSummary) {
    instrument().Config.Mode = QString("intCurrent");
    instrument().Train.Type = QString("mixed");
    // Slots 0 to 9 take events 1 to 10, as event numbers start at 1.
    for (int k = 0; k < 10; ++k) {
        instrument().EventList.Mixed[size_t(k)] = k + 1;
        shapeForCharge(instrument().event(k + 1), true);
    }
    frame();
    const Text& events = *scene().chargeEventsText();
    EXPECT_TRUE(events.text().endsWith(" more")) << events.text().toStdString();
    EXPECT_EQ(events.style().color, defaultTextColor());
    const QRectF firstRow = scene().valueText(0, 0)->contentBounds();
    // Both lines must fit the same area. The margin of 0.3 of a row's height above the first row
    // leaves room for the box drawn around the row's text.
    for (const Text* line : std::vector<const Text*>{scene().chargeRateText(), &events}) {
        const QRectF bounds = line->contentBounds();
        EXPECT_GE(bounds.top(), 80) << "under the menu bar";
        EXPECT_LT(bounds.bottom(), firstRow.top() - 0.3 * firstRow.height()) << "above the boxes";
        EXPECT_GE(bounds.left(), 0);
        EXPECT_LE(bounds.right(), 900) << "clear of the banner";
    }
    EXPECT_LT(scene().chargeRateText()->contentBounds().bottom(), events.contentBounds().top());
    saveScreenshot("help_charge_many");

    // Frames with nothing changed leave the lines alone.
    const QString shown = events.text();
    // Fitting must give a stable result: a line that was cut again on each frame would grow
    // shorter or flicker.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_EQ(events.text(), shown);
}

TEST_F(HelpScreenTest, AnEventNumberOutOfRangeShowsEventOne) {
    // One number below the range and one above it. The scene does not just show event 1, it also
    // writes 1 back into LibID.
    for (int libId : {0, 21}) {
        instrument().LibID = libId;
        instrument().event(1).Type = QString("monophasic");
        frame();
        EXPECT_EQ(instrument().LibID, 1);
        EXPECT_EQ(value(2, 0), "Mono");
    }
}

TEST_F(HelpScreenTest, LoadingTheDefaultsAsksFirstAndGivesTheSameSettingsTwice) {
    // Taps near the button's corner and returns the alert that this raised, or null if none came
    // up. It uses EXPECT because ASSERT cannot be used in a lambda that returns a value.
    auto tapLoad = [&] {
        // Anywhere on its button, not only on the words.
        const QRectF button = scene().loadDefaultsButton()->contentBounds();
        EXPECT_TRUE(button.contains(scene().loadDefaultsText()->contentBounds()));
        touch->tapAt(button.left() + 3, button.top() + 3);
        const auto alerts = app->stage().pendingAlerts();
        EXPECT_EQ(alerts.size(), 1u);
        return alerts.empty() ? nullptr : alerts.front();
    };
    // These edits tell apart what loading replaces from what it keeps: the description and the
    // delay are overwritten, while the instrument's name survives.
    instrument().Description = "Mine";
    instrument().InstrumentName = "Rig A";
    instrument().Train.Delay = 12345;
    Alert* alert = tapLoad();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttons(), QStringList({"Cancel", "OK"}));
    // Answers are button indexes: 0 is "Cancel", 1 is "OK". Nothing may change before OK.
    alert->answer(0);
    EXPECT_EQ(instrument().Description, "Mine");

    tapLoad()->answer(1);
    const SettingsSnapshot once = instrument().getSettings();
    EXPECT_EQ(instrument().Description, "Protocol");
    EXPECT_EQ(instrument().InstrumentName, "Rig A");
    EXPECT_NE(instrument().Train.Delay, 12345);
    frame();
    EXPECT_EQ(bar().statusText().text(), "Loaded the default settings into Rig A");
    // A second load on top of the first must end in an equal snapshot, so no setting may depend on
    // what was there before.
    tapLoad()->answer(1);
    EXPECT_EQ(instrument().getSettings(), once);
}

// Checks the failure twice, first by the return value of the load function and then through the
// button, where the user learns of it from the status text.
TEST_F(HelpScreenTest, WithoutTheDefaultsFileOkChangesNothingAndSaysSo) {
    QFile::remove(dir.resource(HelpScene::kDefaultsFile));
    instrument().Description = "Mine";
    EXPECT_FALSE(HelpScene::loadDefaultSettings(instrument()));
    EXPECT_EQ(instrument().Description, "Mine");
    const QPointF at = scene().loadDefaultsButton()->contentBounds().center();
    touch->tapAt(at.x(), at.y());
    ASSERT_EQ(app->stage().pendingAlerts().size(), 1u);
    app->stage().pendingAlerts().front()->answer(1);
    frame();
    EXPECT_EQ(instrument().Description, "Mine");
    EXPECT_EQ(bar().statusText().text(),
              "Could not load the default settings: instrumentSettings.json is missing or "
              "unreadable");
}

TEST_F(HelpScreenTest, ATabSwitchShowsTheOtherInstrument) {
    // Adding an instrument does not make it current: instrument() still returns the first one
    // until setCurrent() is called.
    Instrument& other = myData().orvexMaster->addActive();
    other.Config.Mode = QString("intCurrent");
    instrument().Config.Mode = QString("intVolt");
    frame();
    EXPECT_EQ(value(0, 0), "Voltage");
    myData().orvexMaster->setCurrent(&other);
    frame();
    EXPECT_EQ(value(0, 0), "Current");
}

// ---- The banner in its help form --------------------------------------------------------

TEST_F(HelpScreenTest, TheBannerShowsTheHelpRowsClearOfTheSummary) {
    Banner* banner = scene().banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->screen(), BannerScreen::Help);
    instrument().localPinNumber = 4321;
    frame();
    EXPECT_EQ(banner->value("Local Pin")->text->text(), "4321");
    EXPECT_EQ(banner->value("Address")->text->text(), instrument().connection.address);
    // Gathers the bounds of everything the summary draws. Rows without a value have a null text
    // and are left out.
    std::vector<QRectF> content = {scene().loadDefaultsText()->contentBounds()};
    for (Text* paragraph : scene().paragraphs()) content.push_back(paragraph->contentBounds());
    for (int c = 0; c < HelpScene::kColumns; ++c) {
        for (int r = 0; r < kHelpRows; ++r) {
            if (Text* value = scene().valueText(c, r)) content.push_back(value->contentBounds());
        }
    }
    for (const char* id : {"App. Rev.", "Local Pin", "Address", "Comms", "Amp. Step"}) {
        const QRectF box = banner->value(id)->rect->contentBounds();
        for (const QRectF& area : content) EXPECT_FALSE(box.intersects(area)) << id;
    }
    saveScreenshot("help_banner");
}

// The name becomes the suffix of the test's name, so it may hold only letters, digits and
// underscores. The keys are pressed in order by their labels.
struct PinCase {
    const char* name;
    QStringList keys;
    double expected;
};

class HelpPinTest : public HelpScreenTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(HelpPinTest, TheLocalPinTakesZeroTo99999) {
    const PinCase& c = GetParam();
    // 777 is a value that no case types, so a refused or cancelled entry can be told from an
    // accepted one.
    instrument().localPinNumber = 777;
    frame();
    Banner* banner = scene().banner();
    ASSERT_NE(banner, nullptr);
    const QPointF box = banner->value("Local Pin")->rect->contentBounds().center();
    touch->tapAt(box.x(), box.y());
    // The overlay fades in, so the keys are pressed only once the fade is over.
    step(KeyboardScene::kFadeMs + 50);
    auto* overlay = dynamic_cast<KeyboardScene*>(app->scenes().overlay());
    ASSERT_NE(overlay, nullptr);
    for (const QString& label : c.keys) {
        KeypadKey* key = overlay->keypad()->key(label);
        ASSERT_NE(key, nullptr) << label.toStdString();
        const QPointF at = key->face().contentBounds().center();
        touch->tapAt(at.x(), at.y());
    }
    step(KeyboardScene::kFadeMs + 50);
    EXPECT_EQ(app->scenes().overlay(), nullptr);
    EXPECT_EQ(instrument().localPinNumber, c.expected);
    frame();
    EXPECT_EQ(banner->value("Local Pin")->text->text(), QString::number(c.expected));
    // The PIN is the application's own: nothing for the instrument.
    EXPECT_FALSE(instrument().pendingChanges().any());
}

// 99999 is the highest PIN taken. With 100000 the OK is refused and the overlay stays open, so
// that case needs a Cancel to close it and ends with the old 777.
INSTANTIATE_TEST_SUITE_P(
    Pins, HelpPinTest,
    ::testing::Values(PinCase{"Zero", {"0", "OK"}, 0},
                      PinCase{"FiveDigits", {"1", "2", "3", "4", "5", "OK"}, 12345},
                      PinCase{"Highest", {"9", "9", "9", "9", "9", "OK"}, 99999},
                      PinCase{
                          "SixDigitsRefused", {"1", "0", "0", "0", "0", "0", "OK", "Cancel"}, 777},
                      PinCase{"CancelKeeps", {"4", "Cancel"}, 777}),
    [](const ::testing::TestParamInfo<PinCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex
