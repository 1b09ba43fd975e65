/*
 * Damages, overfills or interrupts saved state on disk and checks what the next load still
 * recovers. Bytes are first written into a test documents folder, then an InstrumentMaster whose
 * instruments use scripted transports loads them, and the test inspects the open instruments, the
 * files left in the folder and the notices shown. The migration tests repeat such starts over one
 * folder, one of them with a FileOps replacement that makes renames fail, so state passes between
 * starts through the disk. The text repair behind partial loading is also checked by itself, bytes
 * in and bytes out.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <cerrno>

#include "core/files/config_file.h"
#include "core/files/file_ops.h"
#include "core/files/json_salvage.h"
#include "core/files/json_store.h"
#include "core/files/settings_file.h"
#include "core/session/instrument_master.h"
#include "core/session/my_data.h"
#include "core/util/status_notices.h"
#include "documents_dir.h"
#include "scripted_transport.h"
#include "support/test_name.h"

namespace orvex {
namespace {

InstrumentMaster::Options offlineInstruments() {
    InstrumentMaster::Options options;
    // The master calls this for the instruments it creates, so each gets its own scripted
    // transport instead of a real link.
    options.makeInstrument = [] {
        Instrument::Options instrumentOptions;
        instrumentOptions.transport = std::make_unique<test::ScriptedTransport>();
        return std::make_unique<Instrument>(std::move(instrumentOptions));
    };
    return options;
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as empty, so comparing with non-empty expected bytes also
    // catches a missing file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    // ASSERT_TRUE returns from this helper alone: a failed write marks the test as failed, but the
    // caller carries on.
    ASSERT_TRUE(jsonStore::writeFileWhole(path, bytes));
}

QStringList filesIn(const QString& folder, const QString& pattern) {
    // Hidden is needed for patterns that begin with a dot, such as the journal's; without it their
    // absence would be reported even if they were there.
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

QJsonObject snapshotRecord(const QString& description) {
    Instrument instrument;
    instrument.Description = description;
    return instrument.getSettings().toJson();
}

// Everything the last notices said, in order.
QStringList drainNotices() {
    QStringList shown;
    // A made-up clock: each notice moves it on by that notice's own display time, so the next one
    // comes up at once and no test has to wait. The loop ends when nothing is showing.
    qint64 now = 0;
    while (const auto text = StatusNotices::showing(now)) {
        shown << *text;
        now += StatusNotices::showMsFor(*text);
    }
    return shown;
}

// Two open instruments as the application saves them.
QByteArray twoInstrumentsFile() {
    InstrumentMaster master(offlineInstruments());
    // A new master already holds one open instrument, so only the second is added. 777 and 4242
    // are distinctive values that the damage cases and the checks can find again.
    master.active[0]->InstrumentName = "Left rig";
    master.active[0]->Train.setDelay(777);
    Instrument& second = master.addActive();
    second.Description = "Second";
    second.Train.setPeriod(4242);
    return QJsonDocument(master.settingsRecord()).toJson();
}

// One way to break a healthy settings file. The damage function takes the good bytes and returns
// the broken ones; the flags say which values of the second instrument survive, and where a flag
// is false the default is expected.
struct DamageCase {
    const char* name;
    std::function<QByteArray(QByteArray)> damage;
    // What still loads from the second instrument.
    bool secondDescription;
    bool secondPeriod;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// The instantiation prefix makes these run as Damage/UnreadableSettingsFile, which keeps them
// apart from the plain TESTs of the same suite name below. Those do not use this class.
class UnreadableSettingsFile : public ::testing::TestWithParam<DamageCase> {};

TEST_P(UnreadableSettingsFile, IsKeptAsACopyAndItsGoodPartsLoad) {
    test::DocumentsDir dir;
    const QByteArray damaged = GetParam().damage(twoInstrumentsFile());
    writeBytes(dir.path("instrumentSettings.json"), damaged);
    ASSERT_FALSE(jsonStore::parseObject(damaged)) << "the fixture must not parse";

    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    // The damage lies in the second instrument's text, so the first must load in full in each
    // case.
    EXPECT_EQ(master.active[0]->InstrumentName, "Left rig");
    EXPECT_EQ(master.active[0]->Train.Delay, 777);
    ASSERT_EQ(master.active.size(), 2u);
    // A fresh instrument supplies the fallback values, so the test keeps working if the defaults
    // change.
    const Instrument defaults;
    EXPECT_EQ(master.active[1]->Description,
              GetParam().secondDescription ? "Second" : defaults.Description);
    EXPECT_EQ(master.active[1]->Train.Period,
              GetParam().secondPeriod ? 4242 : defaults.Train.Period);

    // The copy's name ends in a part the test does not know, so it is found by pattern and then
    // used to build the expected notice.
    const QStringList kept = filesIn(dir.documents.path(), "instrumentSettings.json.unreadable-*");
    ASSERT_EQ(kept.size(), 1);
    const QStringList notices = drainNotices();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], "instrumentSettings.json could not be read whole; kept as " + kept[0]);
    // Replacing the file at exit leaves the copy as it was.
    ASSERT_TRUE(master.storeSettings());
    EXPECT_EQ(readAll(dir.path(kept[0])), damaged);
}

// Takes the bytes by value because QByteArray::replace changes its object in place; the caller's
// array stays as it was.
QByteArray replaced(QByteArray bytes, const QByteArray& from, const QByteArray& to) {
    return bytes.replace(from, to);
}

// Truncation ends the file after the first two digits of 4242. The remaining 42 looks like a
// complete number, yet the default period is expected, because a number at the very end may have
// lost digits. 1e999 is valid JSON grammar but exceeds the largest double, about 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Damage, UnreadableSettingsFile,
    ::testing::Values(
        DamageCase{"truncated in the second instrument",
                   [](QByteArray b) { return b.left(b.indexOf("4242") + 2); }, true, false},
        DamageCase{"invalid UTF-8 in a description",
                   [](QByteArray b) {
                       return replaced(b, "\"Second\"",
                                       "\"Sec\xff"
                                       "ond\"");
                   },
                   false, true},
        DamageCase{"a number too large for a double",
                   [](QByteArray b) { return replaced(b, "4242", "1e999"); }, true, false},
        DamageCase{"a NaN token", [](QByteArray b) { return replaced(b, "4242", "NaN"); }, true,
                   false}),
    [](const auto& info) { return test::testName(info.param.name); });

TEST(UnreadableSettingsFile, UserSettingsKeepTheirGoodPartsAndACopy) {
    test::DocumentsDir dir;
    // Byte 0xC3 opens a two-byte UTF-8 sequence and the quote after it cannot continue one, so the
    // language is unreadable. NaN is not JSON. Only timeSteps, which lies between the two, is
    // intact, and the others must come out as en and 10000.
    const QByteArray damaged = "{\"language\": \"d\xc3\", \"timeSteps\": 25, \"ampSteps\": NaN}";
    writeBytes(dir.path("settings.json"), damaged);
    UserSettings settings;
    ASSERT_TRUE(loadUserSettings(settings));
    EXPECT_EQ(settings.timeSteps, 25);
    EXPECT_EQ(settings.language, "en");
    EXPECT_EQ(settings.ampSteps, 10000);
    const QStringList kept = filesIn(dir.documents.path(), "settings.json.unreadable-*");
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(readAll(dir.path(kept[0])), damaged);
}

// Size alone must not send a valid file down the salvage path: the settings file has to be read
// under a larger limit than kMaxFileBytes, with no unreadable copy made.
TEST(UnreadableSettingsFile, ALargeValidFileLoadsWhole) {
    test::DocumentsDir dir;
    QJsonArray saved;
    // Long descriptions make 480 records a file of several megabytes.
    for (int i = 0; i < 480; ++i)
        saved.append(snapshotRecord(QString(60, 'r') + QString::number(i)));
    QJsonObject record{{"current", snapshotRecord("Big")}, {"saved", saved}};
    QByteArray bytes = QJsonDocument(record).toJson();
    // Padding between members, as an indenting writer could leave, past the 4 MB of other files.
    bytes.replace("\n", QByteArray(8, ' ') + "\n");
    // Guards the fixture: if records became smaller and the file fitted the general limit, the
    // checks below would pass without testing anything.
    ASSERT_GT(bytes.size(), jsonStore::kMaxFileBytes);
    writeBytes(dir.path("instrumentSettings.json"), bytes);

    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    EXPECT_EQ(master.active[0]->Description, "Big");
    EXPECT_EQ(filesIn(dir.documents.path(), "*.orvexq7").size(), 480);
    EXPECT_TRUE(filesIn(dir.documents.path(), "*.unreadable-*").isEmpty());
}

TEST(BoundedLoading, TenThousandEntriesOpenSixtyFourAndKeepTheRest) {
    test::DocumentsDir dir;
    QJsonArray entries;
    for (int i = 0; i < 10000; ++i)
        entries.append(QJsonObject{{"InstrumentName", QString::number(i)}});
    writeBytes(dir.path("instrumentSettings.json"),
               QJsonDocument(QJsonObject{{"active", entries}}).toJson(QJsonDocument::Compact));

    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    // Entries open in file order, so the last open one is number 63 and the closed ones start at
    // 64.
    ASSERT_EQ(master.active.size(), InstrumentMaster::kMaxOpenInstruments);
    EXPECT_EQ(master.active.back()->InstrumentName, "63");
    EXPECT_EQ(master.closedCount(), 10000 - 64);
    EXPECT_EQ(drainNotices(), QStringList{"9936 saved instruments left closed (at most 64 open)"});

    // Closed instruments exist only as records, so saving has to write them back behind the open
    // ones. Entries 64 and 9999 are the first and last closed ones; finding them at their old
    // positions shows that the order held too.
    ASSERT_TRUE(master.storeSettings());
    const QJsonArray written =
        jsonStore::loadTable(dir.path("instrumentSettings.json"))->value("active").toArray();
    ASSERT_EQ(written.size(), 10000);
    EXPECT_EQ(written[64].toObject().value("InstrumentName").toString(), "64");
    EXPECT_EQ(written[9999].toObject().value("InstrumentName").toString(), "9999");
}

TEST(SavedRecordNames, ANameTooLongIsShortenedNeverDropped) {
    test::DocumentsDir dir;
    // Three ways to be long, counted in UTF-8: 232 one-byte letters, 78 euro signs of three bytes
    // (234), and 100 emoji of four bytes (400). The emoji string starts as 100 lone high
    // surrogates, each then replaced by the full surrogate pair.
    const QStringList descriptions{
        QString(232, 'd'), QString(78, QChar(0x20AC)),
        QString(100, QChar(0xD83D)).replace(QChar(0xD83D), "\U0001F600")};
    QJsonArray saved;
    for (const QString& description : descriptions) saved.append(snapshotRecord(description));
    writeBytes(dir.path("instrumentSettings.json"),
               QJsonDocument(QJsonObject{{"saved", saved}}).toJson());

    InstrumentMaster master(offlineInstruments());
    master.loadSettings();
    const QStringList files = filesIn(dir.documents.path(), "*.orvexq7");
    ASSERT_EQ(files.size(), descriptions.size());
    QStringList read;
    for (const QString& file : files) {
        // The limit counts UTF-8 bytes, not characters, so it has to be measured on the encoded
        // name.
        EXPECT_LE(file.toUtf8().size(), configFile::kMaxFileNameBytes);
        const auto snapshot = configFile::read(dir.path(file));
        ASSERT_TRUE(snapshot) << file.toStdString();
        read << snapshot->Description.value_or("");
        // Only the file name is shortened; the description inside stays whole and must begin like
        // the name. Twenty UTF-16 units are ten emoji, so the comparison does not cut a surrogate
        // pair.
        EXPECT_TRUE(read.back().startsWith(file.left(20))) << file.toStdString();
    }
    // Files are listed by name, not in the order they were saved, so both lists are sorted before
    // comparing.
    read.sort();
    QStringList expected = descriptions;
    expected.sort();
    EXPECT_EQ(read, expected);
    EXPECT_EQ(master.waitingRecordCount(), 0);
}

// Lets the first `allowed` renames through and fails every later one, as a kill or a full
// disk would stop a start part-way.
class RenamesThenFailure : public FileOps {
public:
    // Installing returns the operations in force until now, and the destructor puts them back.
    // Scopes of such objects must therefore nest.
    explicit RenamesThenFailure(int allowed) : allowed_(allowed) { previous_ = install(this); }
    ~RenamesThenFailure() override { install(previous_); }
    int rename(const char* from, const char* to) override {
        if (allowed_-- > 0) return FileOps::rename(from, to);
        // Fails in the way the C function does, with errno set and -1 returned, and moves nothing.
        errno = EIO;
        return -1;
    }

private:
    int allowed_;
    FileOps* previous_ = nullptr;
};

// Each test writes a settings file, starts the application's loading one or more times, and counts
// what became files and what still waits.
class SavedRecordMigration : public ::testing::Test {
protected:
    void writeSaved(int count) {
        QJsonArray saved;
        for (int i = 0; i < count; ++i) saved.append(snapshotRecord("R" + QString::number(i)));
        writeBytes(dir_.path("instrumentSettings.json"),
                   QJsonDocument(QJsonObject{{"saved", saved}}).toJson(QJsonDocument::Compact));
    }
    qsizetype migrated() const { return filesIn(dir_.documents.path(), "*.orvexq7").size(); }
    // Reads stored, not saved: records that writeSaved put under saved and that did not fit into
    // one start are expected under this key. A missing key counts as 0, but the file itself must
    // exist and parse.
    qsizetype waitingInFile() const {
        return jsonStore::loadTable(dir_.path("instrumentSettings.json"))
            ->value("stored")
            .toArray()
            .size();
    }
    // The master is a temporary and is gone when the statement ends, so the next start knows only
    // what the disk holds.
    void start() { InstrumentMaster(offlineInstruments()).loadSettings(); }

    test::DocumentsDir dir_;
};

TEST_F(SavedRecordMigration, AtMostAThousandAStartAndTheRestWaitInTheFile) {
    writeSaved(1200);
    start();
    EXPECT_EQ(migrated(), 1000);
    EXPECT_EQ(waitingInFile(), 200);
    start();
    EXPECT_EQ(migrated(), 1200);
    EXPECT_EQ(waitingInFile(), 0);
    // A third start with nothing left to do must not create the files again.
    start();
    EXPECT_EQ(migrated(), 1200);
    EXPECT_TRUE(filesIn(dir_.documents.path(), ".*.migrating").isEmpty());
}

// A start that fails part-way must leave enough behind for the next one to carry on, with no
// record lost or written twice.
TEST_F(SavedRecordMigration, AStartCutShortRepeatsNothing) {
    writeSaved(12);
    const QByteArray original = readAll(dir_.path("instrumentSettings.json"));
    {
        // The journal and five records get written; the sixth and the settings file do not.
        RenamesThenFailure cut(1 + 5);
        start();
    }
    EXPECT_EQ(migrated(), 5);
    EXPECT_EQ(readAll(dir_.path("instrumentSettings.json")), original);
    start();
    EXPECT_EQ(migrated(), 12);
    EXPECT_EQ(waitingInFile(), 0);
    QStringList descriptions;
    for (const QString& file : filesIn(dir_.documents.path(), "*.orvexq7"))
        descriptions << configFile::read(dir_.path(file))->Description.value_or("");
    // Twelve files alone could hide one record written twice and another lost; twelve distinct
    // descriptions rule that out.
    descriptions.removeDuplicates();
    EXPECT_EQ(descriptions.size(), 12);
}

// The repaired text is compared byte for byte, so the expected output also fixes spacing and
// escapes.
struct SalvageCase {
    const char* name;
    QByteArray in;
    QByteArray out;
};

void PrintTo(const SalvageCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonSalvage : public ::testing::TestWithParam<SalvageCase> {};

TEST_P(JsonSalvage, KeepsWhatCanBeRead) {
    EXPECT_EQ(jsonSalvage::repair(GetParam().in), GetParam().out);
}

// A value that is cut off goes together with its key, and open brackets are closed: a final 22 is
// dropped because more digits might have followed. An unusable value in the middle becomes null
// and keeps its key, while a badly encoded key is kept with U+FFFD in place of the bad byte. A
// stray bracket ends the reading, and empty output means nothing could be read.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonSalvage,
    ::testing::Values(SalvageCase{"cut in a string", R"({"a":[1,2],"b":"x)", R"({"a":[1,2]})"},
                      SalvageCase{"cut in a number", R"({"a":[1,22)", R"({"a":[1]})"},
                      SalvageCase{"cut after a comma", R"({"a":{"b":1,)", R"({"a":{"b":1}})"},
                      SalvageCase{"bad words and numbers",
                                  R"({"a":NaN,"b":-Infinity,"c":1e999,"d":2})",
                                  R"({"a":null,"b":null,"c":null,"d":2})"},
                      SalvageCase{"invalid UTF-8 key and value",
                                  "{\"\xff\":1,\"v\":\"\xc0\xaf\",\"w\":\"ok\"}",
                                  "{\"\\ufffd\":1,\"v\":null,\"w\":\"ok\"}"},
                      SalvageCase{"a stray character", R"({"a":1,"b":]})", R"({"a":1})"},
                      SalvageCase{"nothing readable", "garbage", ""}),
    [](const auto& info) { return test::testName(info.param.name); });

}  // namespace
}  // namespace orvex
