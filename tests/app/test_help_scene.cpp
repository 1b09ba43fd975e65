#include <gtest/gtest.h>

#include <QFile>

#include "app/scenes/help_scene.h"
#include "app/scenes/help_tables.h"
#include "app/scenes/scene_names.h"
#include "app/ui/top_menu_bar.h"
#include "app_fixture.h"
#include "core/model/instrument_master.h"
#include "display/alert.h"
#include "display/image.h"
#include "display/text.h"
#include "display/touch_driver.h"

namespace orvex {
namespace {

TEST(HelpTables, NamesByValueAndNothingForAnUnknownOne) {
    struct Case {
        const char* setting;
        const char* value;
        const char* shown;
    };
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
    EXPECT_EQ(helpDisplayName("Mode", std::nullopt), "");
}

class HelpScreenTest : public test::AppTest {
protected:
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
    void pressHome() {
        auto* bar = test::findIn<TopMenuBar>(app->scenes().currentScene()->view());
        ASSERT_TRUE(bar);
        const QPointF at = bar->button("home")->localToContent(QPointF(0, 0));
        touch->tapAt(at.x(), at.y());
        step(450);
    }
    void frame() { step(FrameClock::kFrameMs); }
    Instrument& instrument() const { return myData().orvexMaster->current(); }
    HelpScene& scene() const { return dynamic_cast<HelpScene&>(*app->scenes().currentScene()); }
    QString value(int column, int row) const { return scene().valueText(column, row)->text(); }
    QString label(int column, int row) const { return scene().labelText(column, row)->text(); }

    std::optional<TouchDriver> touch;
};

TEST_F(HelpScreenTest, TheHomeButtonLeadsBackToTheHomeScreen) {
    pressHome();
    EXPECT_EQ(sceneName(), sceneNames::home);
}

TEST_F(HelpScreenTest, SummaryInVoltageAndCurrentModes) {
    instrument().Config.Mode = QString("intVolt");
    instrument().Config.Sync1 = QString("clockS");
    instrument().Train.Type = QString("uniform");
    instrument().Train.Delay = 1500;
    instrument().Train.Period = 2000;
    instrument().Train.Level = 2500;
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

TEST_F(HelpScreenTest, AnEventNumberOutOfRangeShowsEventOne) {
    for (int libId : {0, 21}) {
        instrument().LibID = libId;
        instrument().event(1).Type = QString("monophasic");
        frame();
        EXPECT_EQ(instrument().LibID, 1);
        EXPECT_EQ(value(2, 0), "Mono");
    }
}

TEST_F(HelpScreenTest, LoadingTheDefaultsAsksFirstAndGivesTheSameSettingsTwice) {
    auto tapLoad = [&] {
        const QPointF at = scene().loadDefaultsText()->localToContent(QPointF(0, 0));
        touch->tapAt(at.x(), at.y());
        const auto alerts = app->stage().pendingAlerts();
        EXPECT_EQ(alerts.size(), 1u);
        return alerts.empty() ? nullptr : alerts.front();
    };
    instrument().Description = "Mine";
    instrument().Train.Delay = 12345;
    Alert* alert = tapLoad();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->buttons(), QStringList({"Cancel", "OK"}));
    alert->answer(0);
    EXPECT_EQ(instrument().Description, "Mine");

    tapLoad()->answer(1);
    const SettingsSnapshot once = instrument().getSettings();
    EXPECT_EQ(instrument().Description, "Protocol");
    EXPECT_NE(instrument().Train.Delay, 12345);
    tapLoad()->answer(1);
    EXPECT_EQ(instrument().getSettings(), once);
}

TEST_F(HelpScreenTest, WithoutTheDefaultsFileOkDoesNothing) {
    QFile::remove(dir.resource(HelpScene::kDefaultsFile));
    instrument().Description = "Mine";
    EXPECT_FALSE(HelpScene::loadDefaultSettings(instrument()));
    EXPECT_EQ(instrument().Description, "Mine");
}

TEST_F(HelpScreenTest, ATabSwitchShowsTheOtherInstrument) {
    Instrument& other = myData().orvexMaster->addActive();
    other.Config.Mode = QString("intCurrent");
    instrument().Config.Mode = QString("intVolt");
    frame();
    EXPECT_EQ(value(0, 0), "Voltage");
    myData().orvexMaster->setCurrent(&other);
    frame();
    EXPECT_EQ(value(0, 0), "Current");
}

}  // namespace
}  // namespace orvex
