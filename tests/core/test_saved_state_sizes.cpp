/*
 * Checks that the settings file can be loaded and saved again at sizes from one instrument to
 * thousands, without records going missing or the file outgrowing what a later start accepts.
 * Large files are assembled as bytes, loaded by an InstrumentMaster with scripted transports and
 * written back, and the result is examined as raw bytes, as parsed JSON and by its size. The main
 * test repeats this over three starts in one folder, so each start reads what the one before
 * wrote. Notices are shared state that outlives a master, which is why they are cleared before
 * some of the checks.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

#include "core/files/file_ops.h"
#include "core/files/json_store.h"
#include "core/session/instrument_master.h"
#include "core/util/status_notices.h"
#include "documents_dir.h"
#include "scripted_transport.h"
#include "support/test_name.h"

namespace orvex {
namespace {

// Writes reach the disk without syncing: thousands of files stay fast to write.
class NoSync : public FileOps {
public:
    // Replaces the file operations for as long as the object lives and restores the previous ones
    // afterwards.
    NoSync() { previous_ = install(this); }
    ~NoSync() override { install(previous_); }
    // Zero reports success, so callers go on as if the data had been synced; the other operations
    // are inherited unchanged.
    int fsync(int) override { return 0; }

private:
    FileOps* previous_ = nullptr;
};

InstrumentMaster::Options offlineInstruments() {
    InstrumentMaster::Options options;
    options.makeInstrument = [] {
        Instrument::Options instrumentOptions;
        instrumentOptions.transport = std::make_unique<test::ScriptedTransport>();
        return std::make_unique<Instrument>(std::move(instrumentOptions));
    };
    return options;
}

// Full snapshots, each its own description, as the application saves them; put together as
// bytes, which is much faster than through a document.
QByteArray snapshotList(int count, const QByteArray& prefix) {
    // The marker holds no character that JSON escapes, so it appears unchanged in the serialised
    // record and can be searched for there.
    const QByteArray marker = "@description@";
    QJsonObject record = Instrument().getSettings().toJson();
    record["Description"] = QString::fromLatin1(marker);
    const QByteArray one = QJsonDocument(record).toJson(QJsonDocument::Compact);
    const qsizetype at = one.indexOf(marker);
    // One record is serialised once and split around the marker; the loop then only joins pieces.
    // The prefix goes in unescaped, so it must not contain quotes, backslashes or control
    // characters.
    const QByteArray before = one.left(at), after = one.mid(at + marker.size());
    QByteArray list = "[";
    // Room for the record with its 13-byte marker, plus 8. An entry such as Saved 7999 with its
    // comma takes 11 bytes in the marker's place, so the list does not have to grow while it is
    // filled.
    list.reserve(qsizetype(count) * (one.size() + 8));
    for (int i = 0; i < count; ++i) {
        if (i > 0) list += ',';
        list += before + prefix + QByteArray::number(i) + after;
    }
    return list + ']';
}

QStringList shownNotices() {
    QStringList shown;
    // Time is simulated: the clock jumps ahead by each notice's display time until none is left.
    qint64 now = 0;
    while (const auto text = StatusNotices::showing(now)) {
        shown << *text;
        now += StatusNotices::showMsFor(*text);
    }
    return shown;
}

// One of the two counts is zero in each case, and oldRecords above zero selects the migration
// checks.
struct SizeCase {
    const char* name;
    int instruments;  // saved open instruments
    int oldRecords;   // records in the older layout, still to become files
};

void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.name;
}

class SavedStateSize : public ::testing::TestWithParam<SizeCase> {
protected:
    QString settingsPath() const { return dir.path(InstrumentMaster::kSettingsFile); }
    qsizetype configurationFiles() const {
        return QDir(dir.documents.path()).entryList({"*.orvexq7"}, QDir::Files).size();
    }

    // Members are destroyed in reverse order, so the normal file operations are back before the
    // folder object goes away.
    test::DocumentsDir dir;
    NoSync noSync;
};

TEST_P(SavedStateSize, ThreeStartsKeepEveryRecordAndNeverRefuseTheFile) {
    const SizeCase& c = GetParam();
    // The current key needs a single object, so the one-element list loses its brackets: mid(1)
    // drops the opening one and chopped(1) the closing one.
    const QByteArray first = c.oldRecords > 0
                                 ? "{\"current\":" + snapshotList(1, "Current").mid(1).chopped(1) +
                                       ",\"stored\":" + snapshotList(c.oldRecords, "Old ") + "}"
                                 : "{\"active\":" + snapshotList(c.instruments, "Saved ") + "}";
    ASSERT_TRUE(jsonStore::writeFileWhole(settingsPath(), first));

    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        // Notices belong to no master, so those of the previous start would otherwise satisfy or
        // spoil this start's checks.
        StatusNotices::clear();
        InstrumentMaster master(offlineInstruments());
        master.loadSettings();
        if (c.oldRecords > 0) {
            // With 5000 old records the starts reach 1000, 2000 and 3000 files, leaving 4000, 3000
            // and 2000 waiting.
            const qsizetype migrated = std::min(c.oldRecords, start * 1000);
            EXPECT_EQ(configurationFiles(), migrated);
            EXPECT_EQ(master.waitingRecordCount(), c.oldRecords - migrated);
            // The notice groups its digits, as in 1,000 of 5,000, so the expected text is built
            // with a fixed locale instead of the machine's.
            const QLocale grouped(QLocale::English, QLocale::UnitedStates);
            EXPECT_TRUE(shownNotices().contains(QString("Migrating saved settings: %1 of %2")
                                                    .arg(grouped.toString(migrated))
                                                    .arg(grouped.toString(c.oldRecords))));
        } else {
            // Open and closed together must account for each saved instrument. With 8000 saved,
            // the last open one is Saved 63; with a single one it is Saved 0.
            EXPECT_EQ(qsizetype(master.active.size()) + master.closedCount(), c.instruments);
            EXPECT_EQ(master.active.back()->Description,
                      "Saved " + QString::number(std::min(c.instruments, 64) - 1));
            EXPECT_TRUE(shownNotices().filter("could not be read").isEmpty());
        }
        ASSERT_TRUE(master.storeSettings());
        EXPECT_LE(QFileInfo(settingsPath()).size(), InstrumentMaster::kMaxWrittenSettingsBytes);
    }

    EXPECT_TRUE(QDir(dir.documents.path()).entryList({"*.unreadable-*"}).isEmpty());
    // Read under the settings file's own limit, because the larger cases may not fit a general
    // one.
    const auto written = jsonStore::readFile(settingsPath(), InstrumentMaster::kMaxSettingsBytes);
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->contains("\n ")) << "written indented";
    if (c.oldRecords > 0) {
        const QJsonArray waiting = jsonStore::parseObject(*written)->value("stored").toArray();
        // Records move in file order, so after three starts the first one waiting is Old 3000, and
        // 2000 remain.
        ASSERT_EQ(waiting.size(), std::max(0, c.oldRecords - 3000));
        EXPECT_EQ(waiting.first()["Description"], "Old 3000");
        EXPECT_EQ(jsonStore::parseObject(*written)->value("migrated").toInteger(), 3000);
    } else {
        // Counted in the bytes: the last start has checked the file before this one already.
        EXPECT_EQ(written->count("\"Description\":\"Saved "), c.instruments);
        // The closing quote belongs to the search, so Saved 7999 matches only as a complete
        // description.
        EXPECT_TRUE(written->contains("\"Saved " + QByteArray::number(c.instruments - 1) + '"'));
    }
}

// The instrument counts lie below, exactly at and far beyond the 64 that may be open. 5000 old
// records are more than three starts can migrate, so the end state still has some waiting.
INSTANTIATE_TEST_SUITE_P(Sizes, SavedStateSize,
                         ::testing::Values(SizeCase{"one instrument", 1, 0},
                                           SizeCase{"sixty-four instruments", 64, 0},
                                           SizeCase{"eight thousand instruments", 8000, 0},
                                           SizeCase{"five thousand old records", 0, 5000}),
                         [](const auto& info) { return test::testName(info.param.name); });

TEST(SavedStateSize, AFileTheNextStartWouldRefuseIsNotWrittenAndTheOldOneStays) {
    test::DocumentsDir dir;
    InstrumentMaster::Options options = offlineInstruments();
    // The limit is lowered to 2 MB so that a small file can exceed it. It is read again below,
    // before the options are moved into the master.
    options.maxWrittenSettingsBytes = 2 * 1024 * 1024;
    // Read (it is under one and a half times the limit), but too large to be written again.
    QJsonObject large = Instrument().getSettings().toJson();
    large["Description"] = QString(options.maxWrittenSettingsBytes, 'x');
    // The empty record in front still opens as an instrument, which puts the oversized one second.
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{"active", QJsonArray{QJsonObject(), large}}})
            .toJson(QJsonDocument::Compact);
    const QString path = dir.path(InstrumentMaster::kSettingsFile);
    ASSERT_TRUE(jsonStore::writeFileWhole(path, bytes));
    InstrumentMaster master(std::move(options));
    master.loadSettings();
    ASSERT_EQ(master.active.size(), 2u);
    // Drops whatever loading reported, so the list below holds only what the failed save says.
    StatusNotices::clear();
    EXPECT_FALSE(master.storeSettings());
    EXPECT_EQ(shownNotices(),
              QStringList{"Could not save settings: the saved instruments would take more than "
                          "2 MB"});
    EXPECT_EQ(QFileInfo(path).size(), bytes.size());
}

TEST(SavedStateSize, AnIndentedFileIsWrittenBackCompactWithEveryRecord) {
    test::DocumentsDir dir;
    QJsonArray entries;
    for (int i = 0; i < 70; ++i) {
        QJsonObject record = Instrument().getSettings().toJson();
        // The quotes, accent, backslash and trailing space have to survive being read and written,
        // for open and closed records alike.
        record["Description"] = QString("Saved \"%1\" \u00e9 \\ ").arg(i);
        entries.append(record);
    }
    const QJsonObject file{{"active", entries}};
    // Indented, as earlier versions wrote it, with a key spelled with an escape.
    QByteArray indented = QJsonDocument(file).toJson(QJsonDocument::Indented);
    // The escape stands for the letter a, so this is the same key to a JSON parser. A search for
    // the plain bytes would miss it and lose the records.
    indented.replace("\"active\"", "\"\\u0061ctive\"");
    const QString path = dir.path(InstrumentMaster::kSettingsFile);
    ASSERT_TRUE(jsonStore::writeFileWhole(path, indented));
    {
        InstrumentMaster master(offlineInstruments());
        master.loadSettings();
        EXPECT_EQ(master.closedCount(), 70 - 64);
        ASSERT_TRUE(master.storeSettings());
    }
    const auto written = jsonStore::readFile(path);
    ASSERT_TRUE(written);
    EXPECT_FALSE(written->contains('\n'));
    // Compares parsed values, so the escapes may be spelled differently but no record may change,
    // move or disappear.
    EXPECT_EQ(jsonStore::parseObject(*written)->value("active").toArray(), entries);
}

TEST(SavedStateSize, AFileWithSavedAndStoredRecordsMigratesBoth) {
    test::DocumentsDir dir;
    // Both keys can occur in one file, and neither may hide the other: 2 and 3 records must give 5
    // files.
    ASSERT_TRUE(jsonStore::writeFileWhole(dir.path(InstrumentMaster::kSettingsFile),
                                          "{\"saved\":" + snapshotList(2, "Saved ") +
                                              ",\"stored\":" + snapshotList(3, "Stored ") + "}"));
    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    EXPECT_EQ(QDir(dir.documents.path()).entryList({"*.orvexq7"}, QDir::Files).size(), 5);
}

}  // namespace
}  // namespace orvex
