/*
 * Runs startUp in temporary folders and checks what it leaves in myData(), in the settings files
 * and in the documents folder. A test prepares the ground by storing settings files or removing
 * folders, calls start(), and then looks at memory and disk. Since myData() is global, a test that
 * starts more than once calls resetMyData() in between, as the fixture does at the end.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/session/start_up.h"
#include "documents_dir.h"
#include "scripted_transport.h"

namespace orvex {
namespace {

// A start in temporary folders, with a home of its own and instruments that stay offline.
class StartUpTest : public ::testing::Test {
protected:
    // The old HOME is read in the initializer, before the body replaces it. Documents is made here
    // because startUp creates its own folder only inside an existing one.
    StartUpTest() : previousHome(qEnvironmentVariable("HOME")) {
        qputenv("HOME", home.path().toUtf8());
        QDir(home.path()).mkpath("Documents");
    }
    // The body runs before the members are destroyed, so the data is dropped while its folders
    // still exist. Moving to the general temporary folder keeps the process from standing in one
    // that is about to be removed.
    ~StartUpTest() override {
        resetMyData();
        qputenv("HOME", previousHome.toUtf8());
        QDir::setCurrent(QDir::tempPath());
    }

    void start() {
        StartUpOptions options;
        options.documentFolders = {"cloudCopy"};
        // A factory, because each instrument owns its transport: a new ScriptedTransport is moved
        // into the options at every call.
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
    ASSERT_TRUE(data.orvexMaster);
    Instrument* current = &data.orvexMaster->current();
    EXPECT_EQ(current, data.orvexMaster->active.front().get());
    EXPECT_EQ(current->InstrumentName, "Orvex Q7 - 1");
    EXPECT_EQ(current->Description, "Protocol - Current");
    EXPECT_TRUE(current->commsStarted());
    EXPECT_TRUE(QFileInfo(dir.path("cloudCopy")).isDir());
    // Not among the folders named in start(), yet made by startUp as well.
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
        // The scope destroys this master before start(), which therefore has only the stored file
        // to take the names from.
        InstrumentMaster master;
        master.active[0]->InstrumentName = "Bench rig";
        master.active[0]->Description = "Twitch";
        ASSERT_TRUE(master.storeSettings());
    }
    // activeDirectory keeps its default here, and start() is expected to fill it in beside the
    // saved ampSteps.
    UserSettings saved;
    saved.ampSteps = 42;
    ASSERT_TRUE(storeUserSettings(saved));
    start();
    EXPECT_EQ(myData().orvexMaster->current().InstrumentName, "Bench rig");
    EXPECT_EQ(myData().orvexMaster->current().Description, "Twitch");
    EXPECT_EQ(myData().settings.ampSteps, 42);
    EXPECT_EQ(myData().settings.activeDirectory, home.path() + "/Documents/Orvex Q7");
}

TEST_F(StartUpTest, WithoutADocumentsFolderTheFolderIsLookedForAgainAtTheNextStart) {
    ASSERT_TRUE(QDir(home.path()).rmdir("Documents"));
    start();
    EXPECT_EQ(myData().settings.activeDirectory, "");
    const auto first = jsonStore::loadTable(dir.path("settings.json"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value("activeDirectory").toString(), "");
    // Empties the global data, so that the next start takes the folder from the stored settings
    // and not from memory.
    resetMyData();

    // A folder saved by an older version that was never made counts as none.
    UserSettings saved;
    saved.activeDirectory = home.path() + "/Documents/Orvex Q7";
    ASSERT_TRUE(storeUserSettings(saved));
    start();
    EXPECT_EQ(myData().settings.activeDirectory, "");
    resetMyData();

    // With Documents back, the same start both creates the folder and records its path.
    QDir(home.path()).mkpath("Documents");
    start();
    EXPECT_EQ(myData().settings.activeDirectory, home.path() + "/Documents/Orvex Q7");
    EXPECT_TRUE(QFileInfo(home.path() + "/Documents/Orvex Q7").isDir());
}

TEST_F(StartUpTest, SuspendStoresTheInstruments) {
    start();
    // The call names no instrument, so start() has to come first to put some into myData().
    handleSystemEvent("applicationSuspend");
    EXPECT_TRUE(QFile::exists(dir.path("instrumentSettings.json")));
}

}  // namespace
}  // namespace orvex
