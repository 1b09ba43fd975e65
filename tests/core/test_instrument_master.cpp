/*
 * Checks how an InstrumentMaster keeps its lists of open and stored instruments, which open one is
 * current, and how they survive a round trip through JSON files. Tests that touch files create a
 * DocumentsDir first, and the master then reads and writes there through storeSettings() and
 * loadSettings(). The instruments come from a factory that gives them scripted links, so starting
 * communication only records attempts. Restoring is checked with a second master, so that nothing
 * can be carried over in memory.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "documents_dir.h"
#include "scripted_transport.h"

namespace orvex {
namespace {

// Instruments on scripted links that never connect, so nothing leaves the test.
InstrumentMaster::Options offlineInstruments() {
    InstrumentMaster::Options options;
    // The master calls this for the instruments it creates. Each call builds its own transport,
    // because an instrument takes ownership of the one it is given; the cast to ScriptedTransport
    // further down relies on this type.
    options.makeInstrument = [] {
        Instrument::Options instrumentOptions;
        instrumentOptions.transport = std::make_unique<test::ScriptedTransport>();
        return std::make_unique<Instrument>(std::move(instrumentOptions));
    };
    return options;
}

// An ASSERT in a helper returns only from the helper. If the write fails, the failure is recorded
// but the calling test carries on.
void writeJson(const QString& path, const QJsonObject& record) {
    ASSERT_TRUE(jsonStore::writeFileWhole(path, QJsonDocument(record).toJson()));
}

// Makes a settings record from a real snapshot, so it has the layout the loader expects. The delay
// of 777 differs from the default 5000, which lets a test tell loaded settings from untouched
// ones.
QJsonObject snapshotRecord(const QString& description) {
    Instrument instrument;
    instrument.Description = description;
    instrument.Train.setDelay(777);
    return instrument.getSettings().toJson();
}

TEST(InstrumentMaster, StoresAndRestoresEveryOpenInstrument) {
    test::DocumentsDir dir;
    {
        InstrumentMaster master(offlineInstruments());
        master.active[0]->InstrumentName = "Left rig";
        master.active[0]->connection.address = "10.0.0.5";
        // The returned reference stays usable as the list grows, since the list holds pointers to
        // instruments rather than the instruments themselves.
        Instrument& second = master.addActive();
        second.Description = "Second";
        second.Train.setPeriod(4242);
        second.connection.address = "10.0.0.6";
        second.connection.port = 2424;
        ASSERT_TRUE(master.storeSettings());
    }
    const auto saved = jsonStore::loadTable(dir.path("instrumentSettings.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("active").toArray().size(), 2);
    EXPECT_EQ(saved->value("stored").toArray().size(), 0);
    EXPECT_EQ(saved->value("platformName").toString(), "Linux");
    EXPECT_EQ(saved->value("version").toString(), ORVEXQ7_APP_REVISION);
    // The date has the shape of eight digits, a dash and six digits. Only the form is checked, as
    // the value changes with every run.
    EXPECT_TRUE(
        QRegularExpression("^\\d{8}-\\d{6}$").match(saved->value("date").toString()).hasMatch());

    InstrumentMaster restored(offlineInstruments());
    restored.loadSettings();
    ASSERT_EQ(restored.active.size(), 2u);
    EXPECT_EQ(restored.active[0]->InstrumentName, "Left rig");
    EXPECT_EQ(restored.active[0]->connection.address, "10.0.0.5");
    EXPECT_EQ(restored.active[1]->Description, "Second");
    EXPECT_EQ(restored.active[1]->Train.Period, 4242);
    EXPECT_EQ(restored.active[1]->connection.address, "10.0.0.6");
    EXPECT_EQ(restored.active[1]->connection.port, 2424);
    // Restoring an open instrument also starts its communication; no separate call is made here.
    EXPECT_TRUE(restored.active[1]->commsStarted());
}

// Equal stamps show that the second store returned success without rewriting the file. A changed
// delay must then produce a new stamp, and a fresh master must read the new value, so that
// skipping a write never loses an edit.
TEST(InstrumentMaster, StoringUnchangedSettingsLeavesTheFileAsWrittenUntilTheyChange) {
    test::DocumentsDir dir;
    const QString path = dir.path("instrumentSettings.json");
    InstrumentMaster master(offlineInstruments());
    ASSERT_TRUE(master.storeSettings());
    const auto first = jsonStore::fileStamp(path);
    ASSERT_TRUE(first);
    ASSERT_TRUE(master.storeSettings());
    EXPECT_EQ(jsonStore::fileStamp(path), first);

    master.active[0]->Train.setDelay(4321);
    ASSERT_TRUE(master.storeSettings());
    EXPECT_NE(jsonStore::fileStamp(path), first);
    InstrumentMaster restored(offlineInstruments());
    restored.loadSettings();
    EXPECT_EQ(restored.active[0]->Train.Delay, 4321);
}

TEST(InstrumentMaster, ASettingsFileChangedOrRemovedBehindItsBackIsWrittenAgain) {
    test::DocumentsDir dir;
    const QString path = dir.path("instrumentSettings.json");
    InstrumentMaster master(offlineInstruments());
    master.active[0]->Description = "Kept";
    ASSERT_TRUE(master.storeSettings());
    // The settings in memory are unchanged here, so comparing them with the last stored ones is
    // not enough to skip a write. The file on disk must also still be the one that was written,
    // and a removed file counts as changed.
    ASSERT_TRUE(jsonStore::writeFileWhole(path, "{}"));
    ASSERT_TRUE(master.storeSettings());
    EXPECT_EQ(jsonStore::loadTable(path)->value("active").toArray().size(), 1);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(master.storeSettings());
    EXPECT_EQ(jsonStore::loadTable(path)->value("active").toArray().size(), 1);
}

TEST(InstrumentMaster, RestoredInstrumentFirstTriesItsSavedEndpoint) {
    test::DocumentsDir dir;
    {
        InstrumentMaster master(offlineInstruments());
        Instrument& second = master.addActive();
        second.connection.address = "10.0.0.6";
        second.connection.port = 2424;
        ASSERT_TRUE(master.storeSettings());
    }
    InstrumentMaster restored(offlineInstruments());
    restored.loadSettings();
    ASSERT_EQ(restored.active.size(), 2u);
    // The cast is valid because the factory in offlineInstruments() gives each instrument a
    // ScriptedTransport.
    auto& link = static_cast<test::ScriptedTransport&>(restored.active[1]->connection.transport());
    ASSERT_FALSE(link.attempts.empty());
    // The very first attempt must already use the saved endpoint, so address and port have to be
    // restored before communication starts. Starting earlier would make the default endpoint the
    // first one tried.
    EXPECT_EQ(link.attempts.front().address, "10.0.0.6");
    EXPECT_EQ(link.attempts.front().port, 2424);
}

TEST(InstrumentMaster, OlderLayoutTakesCurrentAndTheSavedAddress) {
    test::DocumentsDir dir;
    // The older layout has a single record under "current" instead of an "active" list, and keeps
    // the address in a separate settings.json. No port is saved there, so 23 is expected.
    writeJson(dir.path("instrumentSettings.json"), {{"current", snapshotRecord("Old")}});
    writeJson(dir.path("settings.json"), {{"ipaddress", "192.168.4.7"}});
    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    ASSERT_EQ(master.active.size(), 1u);
    EXPECT_EQ(master.active[0]->Description, "Old");
    EXPECT_EQ(master.active[0]->Train.Delay, 777);
    EXPECT_EQ(master.active[0]->connection.address, "192.168.4.7");
    EXPECT_EQ(master.active[0]->connection.port, 23);
}

TEST(InstrumentMaster, SavedRecordsBecomeConfigurationFiles) {
    test::DocumentsDir dir;
    writeJson(dir.path("instrumentSettings.json"),
              {{"current", snapshotRecord("Old")},
               {"saved", QJsonArray{snapshotRecord("Same"), snapshotRecord("Same"),
                                    snapshotRecord("Other")}}});
    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    const QStringList files = QDir(dir.documents.path()).entryList({"*.orvexq7"}, QDir::Files);
    // The three saved records must give three files even though two share a description; a file
    // name taken from the description alone would let one overwrite the other. The pattern counts
    // only configuration files, not the JSON inputs.
    ASSERT_EQ(files.size(), 3) << files.join(", ").toStdString();
    for (const QString& file : files) {
        EXPECT_TRUE(configFile::read(dir.path(file))) << file.toStdString();
    }
}

TEST(InstrumentMaster, UnreadableOrMissingFilesLeaveTheDefaults) {
    struct Case {
        const char* what;
        QByteArray contents;
    };
    // The first two cases fail as JSON or as an object. The third parses, but its entries and
    // their members have the wrong types, so each level has to be checked while loading. The last
    // opens 50000 arrays, far deeper than Qt's parser accepts, and must be refused without
    // exhausting the stack.
    const std::vector<Case> cases = {
        {"malformed", "{\"active\": ["},
        {"not an object", "[1, 2, 3]"},
        {"wrong types",
         R"({"active": [5, "x", {"Train": 3, "Event": {"a": 1}, "connection": 7}]})"},
        {"nested", QByteArray(50000, '[')},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, so no file from an earlier case can influence the
        // result.
        test::DocumentsDir dir;
        ASSERT_TRUE(jsonStore::writeFileWhole(dir.path("instrumentSettings.json"), c.contents));
        InstrumentMaster master(offlineInstruments());
        master.loadSettings();
        EXPECT_EQ(master.active[0]->Train.Delay, 5000) << c.what;
        EXPECT_EQ(master.active[0]->connection.address, "127.0.0.1") << c.what;
    }
}

TEST(InstrumentMaster, NewInstrumentTakesTheShippedSettings) {
    test::DocumentsDir dir;
    // No instrumentSettings.json exists in this test, so the shipped record in the resource
    // directory supplies the first instrument's settings.
    writeJson(dir.resource("OrvexQ7TemporarySettings.orvexq7"), snapshotRecord("Shipped"));
    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    EXPECT_EQ(master.active[0]->Description, "Shipped");
}

TEST(InstrumentMaster, LastInstrumentIsNeverRemoved) {
    InstrumentMaster master(offlineInstruments());
    // With one open instrument the removal does nothing, so there is always one that can be
    // current. An index past the end, such as 7 with two open, is ignored as well.
    master.removeActive();
    EXPECT_EQ(master.active.size(), 1u);
    Instrument& second = master.addActive();
    EXPECT_TRUE(second.commsStarted());
    master.addActive();
    master.removeActive(1);
    EXPECT_EQ(master.active.size(), 2u);
    master.removeActive(7);
    EXPECT_EQ(master.active.size(), 2u);
    master.addStored();
    // Unlike an added open instrument, a stored one does not start communicating. The stored list
    // may also become empty, and removing from it once more has no effect.
    EXPECT_FALSE(master.stored[0]->commsStarted());
    master.removeStored(0);
    master.removeStored(0);
    EXPECT_TRUE(master.stored.empty());
}

TEST(InstrumentMaster, WritesTheRevisionItIsGiven) {
    test::DocumentsDir dir;
    InstrumentMaster::Options options = offlineInstruments();
    // A revision passed in the options replaces the application's own, which is what the file
    // otherwise records as its version.
    options.revision = "9.8.7";
    ASSERT_TRUE(InstrumentMaster(std::move(options)).storeSettings());
    const auto saved = jsonStore::loadTable(dir.path("instrumentSettings.json"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value("version").toString(), "9.8.7");
}

// One row of the removal table. The first two positions count in the list before the removal, the
// last one in the list after it.
struct RemovalCase {
    const char* label;
    size_t current;       // of four open instruments
    size_t removed;       // position removed
    size_t currentAfter;  // position of the current one afterwards
};

TEST(InstrumentMaster, RemovingTheCurrentInstrumentLeavesAnOpenOneCurrent) {
    const RemovalCase cases[] = {
        {"current first, removed", 0, 0, 0},          // the next one, now first
        {"current in the middle, removed", 2, 2, 1},  // the one before it
        {"current last, removed", 3, 3, 2},
        {"another removed before it", 2, 0, 1},  // the same instrument, one place left
        {"another removed after it", 1, 3, 1},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.label);
        InstrumentMaster master(offlineInstruments());
        for (int i = 0; i < 3; ++i) master.addActive();
        ASSERT_TRUE(master.setCurrent(master.active[c.current].get()));
        // Both pointers are taken before the removal, because positions shift afterwards. With
        // current 2 and removed 0, the same instrument is found at position 1.
        const Instrument* keptIfOther = master.active[c.current].get();
        const Instrument* removed = master.active[c.removed].get();
        master.removeActive(c.removed);
        ASSERT_EQ(master.active.size(), 3u);
        EXPECT_EQ(&master.current(), master.active[c.currentAfter].get());
        EXPECT_NE(&master.current(), removed);
        // If a different instrument was removed, the current one must be the same object as
        // before, not merely one at a plausible position.
        if (c.current != c.removed) {
            EXPECT_EQ(&master.current(), keptIfOther);
        }
    }
}

TEST(InstrumentMaster, OnlyAnOpenInstrumentCanBeMadeCurrent) {
    InstrumentMaster master(offlineInstruments());
    EXPECT_EQ(&master.current(), master.active[0].get());
    Instrument& second = master.addActive();
    Instrument& third = master.addActive();
    EXPECT_TRUE(master.setCurrent(&third));
    // Removes the second instrument, which moves the third from position 2 to 1. It must stay
    // current, since the choice follows the instrument and not its position.
    master.removeActive(1);
    // A stale pointer to the removed instrument, a stored one, a stranger and null: refused.
    EXPECT_FALSE(master.setCurrent(&second));
    EXPECT_FALSE(master.setCurrent(&master.addStored()));
    Instrument stranger;
    EXPECT_FALSE(master.setCurrent(&stranger));
    EXPECT_FALSE(master.setCurrent(nullptr));
    // None of the four refused calls may have disturbed the earlier choice.
    EXPECT_EQ(&master.current(), &third);
}

}  // namespace
}  // namespace orvex
