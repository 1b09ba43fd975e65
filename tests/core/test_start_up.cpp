#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/app/layout_metrics.h"
#include "core/app/my_data.h"
#include "core/app/start_up.h"
#include "core/model/instrument_master.h"
#include "core/storage/json_store.h"
#include "core/storage/settings_file.h"
#include "documents_dir.h"
#include "scripted_transport.h"

namespace orvex {
namespace {

// A start in temporary folders, with a home of its own and instruments that stay offline.
class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() : previousHome(qEnvironmentVariable("HOME")) {
        qputenv("HOME", home.path().toUtf8());
        QDir(home.path()).mkpath("Documents");
    }
    ~StartUpTest() override {
        resetMyData();
        qputenv("HOME", previousHome.toUtf8());
        QDir::setCurrent(QDir::tempPath());
    }

    void start() {
        StartUpOptions options;
        options.screenW = 1200;
        options.screenH = 800;
        options.makeInstrument = [] {
            Instrument::Options instrumentOptions;
            instrumentOptions.transport = std::make_unique<test::ScriptedTransport>();
            return std::make_unique<Instrument>(std::move(instrumentOptions));
        };
        startUp(options);
    }

    test::DocumentsDir dir;
    QTemporaryDir home;
    QString previousHome;
};

TEST_F(StartUpTest, FirstStartWritesSettingsAndNamesTheFirstInstrument) {
    start();
    MyData& data = myData();
    Instrument* current = data.instrumentSettings.current;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->InstrumentName, "Orvex Q7 - 1");
    EXPECT_EQ(current->Description, "Protocol - Current");
    EXPECT_TRUE(current->commsStarted());
    EXPECT_TRUE(QFileInfo(dir.path("dropboxTemp")).isDir());
    EXPECT_TRUE(QFileInfo(dir.path("emailTemp")).isDir());
    const QString documents = home.path() + "/Documents/Orvex Q7";
    EXPECT_TRUE(QFileInfo(documents).isDir());
    const auto settings = jsonStore::loadTable(dir.path("settings.json"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->value("activeDirectory").toString(), documents);
    EXPECT_EQ(settings->value("timeSteps").toDouble(), 10);
}

TEST_F(StartUpTest, SavedSettingsReplaceTheStartNames) {
    {
        InstrumentMaster master;
        master.active[0]->InstrumentName = "Bench rig";
        master.active[0]->Description = "Twitch";
        ASSERT_TRUE(master.storeSettings());
    }
    UserSettings saved;
    saved.ampSteps = 42;
    ASSERT_TRUE(storeUserSettings(saved));
    start();
    EXPECT_EQ(myData().instrumentSettings.current->InstrumentName, "Bench rig");
    EXPECT_EQ(myData().instrumentSettings.current->Description, "Twitch");
    EXPECT_EQ(myData().settings.ampSteps, 42);
    EXPECT_EQ(myData().settings.activeDirectory, home.path() + "/Documents/Orvex Q7");
}

TEST_F(StartUpTest, SuspendStoresTheInstrumentsAndResumeRaisesTheFlag) {
    start();
    handleSystemEvent("applicationSuspend");
    EXPECT_TRUE(QFile::exists(dir.path("instrumentSettings.json")));
    handleSystemEvent("applicationResume");
    EXPECT_TRUE(myData().state.appResumed);
}

TEST(LayoutMetrics, FollowTheCanvas) {
    struct Case {
        double w, h, contentH, tileW;
    };
    for (const Case& c : {Case{1200, 900, 800, 190}, Case{1600, 900, 900, 0.95 * 1600 / 6},
                          Case{1200, 800, 800, 190}}) {
        MyData data;
        setLayoutMetrics(data, c.w, c.h);
        EXPECT_DOUBLE_EQ(data.contentH, c.contentH) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(data.tileW, c.tileW);
        EXPECT_DOUBLE_EQ(data.defaultFontSize, 0.0175 * c.w);
        EXPECT_DOUBLE_EQ(data.gui.banner.bannerHeight, 0.65 * c.contentH);
        EXPECT_DOUBLE_EQ(data.gui.topMenu.divLineX, 0.25 * c.w);
    }
}

}  // namespace
}  // namespace orvex
