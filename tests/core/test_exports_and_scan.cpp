/*
 * Exercises the folder scan, the naming of exported files, and storing, opening, mailing and
 * trashing them, on real files in temporary folders. Valid files are made by encoding a snapshot
 * and are then spoiled in one respect at a time. The export tests share a fixture that points the
 * home, trash and temporary folders and the PATH at a throwaway home, so it must set the
 * environment before an export runs. Mail programs run as separate processes, so those tests wait
 * for a log, an opened folder or the end of the process before they compare.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "core/files/config_file.h"
#include "core/files/directory_scan.h"
#include "core/files/export_functions.h"
#include "core/files/file_ops.h"
#include "core/model/instrument.h"
#include "core/session/my_data.h"
#include "documents_dir.h"
#include "support/special_files.h"
#include "support/test_name.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

namespace ex = exportFunctions;

// Mail programs started and not yet answered.
qsizetype mailProcesses() {
    // A process counts as long as its object is a descendant of the application, so the number
    // falls when the object is deleted, not at the moment the program exits.
    return QCoreApplication::instance()->findChildren<QProcess*>().size();
}

// Spelled out and not taken from configFile, so a changed header in the code makes these tests
// fail instead of changing along with it.
const QByteArray kHeaderLine = "Orvex Model Q7 Configuration File\n";

SettingsSnapshot snapshotNamed(const QString& description) {
    Instrument instrument;
    instrument.Description = description;
    return instrument.getSettings();
}

// Encodes a snapshot, cuts off its first line and puts kHeaderLine in its place, ended by
// `lineEnd`. Only the header's line end varies; the body is left as encoded.
QByteArray fileBody(const QString& description, const QByteArray& lineEnd = "\n") {
    QByteArray bytes = configFile::encode(snapshotNamed(description));
    const qsizetype end = bytes.indexOf('\n');
    return kHeaderLine.left(kHeaderLine.size() - 1) + lineEnd + bytes.mid(end + 1);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed assertion leaves only this helper, and the calling test goes on. The file is
    // flushed and closed when `file` goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Environment variables set for one test, restored after it.
class ScopedEnv {
public:
    void set(const char* name, const QByteArray& value) {
        // qgetenv returns an empty value both for an unset and for an empty variable, so whether
        // it was set is kept apart. The name is stored as a pointer and must outlive this object;
        // the callers pass literals.
        saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    ~ScopedEnv() {
        // Newest first, so a variable set twice ends with the value it had before the first
        // change. One test sets XDG_DATA_HOME again after the fixture has done so.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

// A temporary home, trash, temporary folder and PATH, so that nothing reaches the real ones.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() {
        QDir(home.path()).mkpath("Documents");
        QDir(home.path()).mkpath("bin");
        QDir(home.path()).mkpath("tmp");
        QDir(home.path()).mkpath(".local/share");
        env.set("HOME", home.path().toUtf8());
        env.set("XDG_DATA_HOME", home.filePath(".local/share").toUtf8());
        env.set("TMPDIR", home.filePath("tmp").toUtf8());
        env.set("PATH", (home.filePath("bin") + ":" + qEnvironmentVariable("PATH")).toUtf8());
        // Records the path and reports success, so no desktop program is started. The lambda
        // captures `this` and is removed in the destructor.
        ex::setOpener([this](const QString& path) {
            opened.push_back(path);
            return true;
        });
    }
    ~ExportTest() override { ex::setOpener({}); }

    // A stand-in program on PATH that appends its arguments, one a line, to a log and exits
    // with `code`.
    QString standIn(const QString& name, int code) {
        const QString log = home.filePath(name + ".log");
        const QString script = home.filePath("bin/" + name);
        // Each argument goes on a line of its own, so one with spaces, such as a mail subject, can
        // be told from several.
        writeFile(script, QString("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '%1'; done\n"
                                  "exit %2\n")
                              .arg(log)
                              .arg(code)
                              .toUtf8());
        QFile::setPermissions(script, QFile::permissions(script) | QFile::ExeUser);
        return log;
    }
    // A log that does not exist yet reads as no lines, so a test can poll it before the program
    // has run.
    QStringList logLines(const QString& log) const {
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    test::DocumentsDir dir;
    QTemporaryDir home;
    // Declared after `home`, so it is destroyed first: the variables are restored before the
    // folder they point into is deleted.
    ScopedEnv env;
    std::vector<QString> opened;
};

// ---- Scanning -----------------------------------------------------------------------------

struct ScanCase {
    // The contents of one folder and the names a scan of it must give. `withFolders` asks for the
    // ".." and subfolder entries, which are otherwise left out.
    QString label;
    std::vector<std::pair<QString, QByteArray>> files;  // name, contents
    std::vector<QString> folders;
    bool withFolders;
    QStringList listed;  // names in scan order; folders first
};

class ScanRules : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanRules, ListsWhatPassesTheHeaderTest) {
    const ScanCase& c = GetParam();
    QTemporaryDir folder;
    for (const auto& [name, bytes] : c.files) writeFile(folder.filePath(name), bytes);
    for (const QString& name : c.folders) QDir(folder.path()).mkpath(name);
    const auto entries = scanDirectory(folder.path(), c.withFolders);
    ASSERT_TRUE(entries);
    QStringList listed;
    for (const ScanEntry& entry : *entries) {
        listed << entry.filename;
        // Only files carry a path; an empty one and isDir must go together.
        EXPECT_EQ(entry.isDir, entry.path.isEmpty()) << entry.filename.toStdString();
        EXPECT_EQ(entry.folder, folder.path());
    }
    // Listing order is the file system's: compare folders and files as sets, in their parts.
    auto sortedPart = [](QStringList names, bool dirs, const QStringList& folders) {
        // Keeps either the folder names or the file names and sorts them, so that the comparison
        // does not depend on the order in which the file system lists them.
        QStringList part;
        for (const QString& n : names) {
            if ((n == ".." || folders.contains(n)) == dirs) part << n;
        }
        part.sort();
        return part;
    };
    const QStringList folders(c.folders.begin(), c.folders.end());
    EXPECT_EQ(sortedPart(listed, true, folders), sortedPart(c.listed, true, folders));
    EXPECT_EQ(sortedPart(listed, false, folders), sortedPart(c.listed, false, folders));
    // Folders come first.
    const qsizetype dirs = sortedPart(c.listed, true, folders).size();
    // The sets above ignore position, so the rule that folders lead is checked here. With 3
    // folders expected, entries 0 to 2 must be folders and the rest must not.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(i < dirs, (*entries)[size_t(i)].isDir) << i;
    }
}

std::vector<std::pair<QString, QByteArray>> validFiles(int count) {
    std::vector<std::pair<QString, QByteArray>> files;
    for (int i = 1; i <= count; ++i) {
        files.push_back({QString("p%1.orvexq7").arg(i), fileBody(QString("P%1").arg(i))});
    }
    return files;
}

QStringList namesOf(const std::vector<std::pair<QString, QByteArray>>& files) {
    QStringList names;
    for (const auto& file : files) names << file.first;
    return names;
}

// A name needs the .orvexq7 extension, with .txt allowed after it, and the first line must be the
// header. The body plays no part in being listed: one that does not decode is still shown. The
// labels contain spaces, so testName turns them into names GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Scan, ScanRules,
    ::testing::Values(
        ScanCase{"empty folder", {}, {}, true, {".."}},
        ScanCase{"empty folder outside documents", {}, {}, false, {}},
        ScanCase{"ten files", validFiles(10), {}, false, namesOf(validFiles(10))},
        ScanCase{"folders first, no dot, only in documents",
                 {{"a.orvexq7", fileBody("A")}},
                 {"sub", "other"},
                 true,
                 {"..", "sub", "other", "a.orvexq7"}},
        ScanCase{"no folder tiles outside documents",
                 {{"a.orvexq7", fileBody("A")}},
                 {"sub"},
                 false,
                 {"a.orvexq7"}},
        ScanCase{"extension without header",
                 {{"a.orvexq7", "hello\n{}"}, {"b.orvexq7", fileBody("B")}},
                 {},
                 false,
                 {"b.orvexq7"}},
        ScanCase{"header without extension", {{"a.json", fileBody("A")}}, {}, false, {}},
        ScanCase{"cr lf header", {{"a.orvexq7", fileBody("A", "\r\n")}}, {}, false, {"a.orvexq7"}},
        ScanCase{"empty file and text copy",
                 {{"e.orvexq7", ""}, {"a.orvexq7.txt", fileBody("A")}},
                 {},
                 false,
                 {"a.orvexq7.txt"}},
        ScanCase{"header with a body that does not decode",
                 {{"a.orvexq7", kHeaderLine + "{ nope"}},
                 {},
                 false,
                 {"a.orvexq7"}}),
    [](const auto& info) { return test::testName(info.param.label); });

TEST(Scan, DecodesSettingsAndSaysWhyABrokenOrLargeBodyCannotBeRead) {
    QTemporaryDir folder;
    writeFile(folder.filePath("good.orvexq7"), fileBody("Good one"));
    writeFile(folder.filePath("bad.orvexq7"), kHeaderLine + "[1, 2");
    // A header and a body that would decode, but far larger than any configuration file.
    QByteArray large = fileBody("Large");
    // Two MiB of padding go in as the first key of the body, past the 1 MB limit. The first '{' is
    // the body's, as the header line has none, and the text stays valid JSON.
    large.insert(large.indexOf('{') + 1, "\"padding\": \"" + QByteArray(2 << 20, 'p') + "\",");
    writeFile(folder.filePath("large.orvexq7"), large);
    const auto entries = scanDirectory(folder.path(), false);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 3u);
    std::map<QString, QString> unreadable;
    for (const ScanEntry& entry : *entries) {
        EXPECT_EQ(entry.path, folder.filePath(entry.filename));
        // An entry has either settings or a reason why not, never both and never neither.
        EXPECT_EQ(entry.snapshot.has_value(), entry.unreadable.isEmpty());
        unreadable[entry.filename] = entry.unreadable;
        if (entry.snapshot) {
            EXPECT_EQ(entry.snapshot->Description, "Good one");
        }
    }
    EXPECT_EQ(unreadable, (std::map<QString, QString>{{"good.orvexq7", ""},
                                                      {"bad.orvexq7", "its settings do not decode"},
                                                      {"large.orvexq7", "larger than 1 MB"}}));
}

// Each made where a blocking reader would wait for ever, or read what is not the folder's.
struct SpecialEntry {
    // `make` creates the special entry at `path` and may use the valid file `good`. It returns
    // false where the system does not let it, and the test is then skipped.
    const char* name;
    std::function<bool(const QString& path, const QString& good)> make;
};

void PrintTo(const SpecialEntry& c, std::ostream* os) {
    *os << c.name;
}

class ScanSpecialEntry : public ::testing::TestWithParam<SpecialEntry> {};

TEST_P(ScanSpecialEntry, IsListedAsNothingWithoutWaiting) {
    QTemporaryDir folder;
    const QString good = folder.filePath("good.orvexq7");
    writeFile(good, fileBody("Good"));
    const QString path = folder.filePath("special.orvexq7");
    if (!GetParam().make(path, good)) GTEST_SKIP() << "cannot be made here";
    // Set up before the scan, since a thread already blocked on the pipe could no longer do
    // anything to end the wait.
    test::PipeWatchdog watchdog(path);
    const auto entries = scanDirectory(folder.path(), false);
    // Reading one entry by name is a second way to the same file and must refuse it just as the
    // scan does.
    const auto again = readEntry(folder.path(), "special.orvexq7");
    EXPECT_FALSE(watchdog.fired()) << "the scan waited on it";
    ASSERT_TRUE(entries);
    // This holds for the link to the valid file as well: following it would list the same
    // configuration twice.
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->front().filename, "good.orvexq7");
    EXPECT_FALSE(again);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ScanSpecialEntry,
    ::testing::Values(
        SpecialEntry{"a pipe",
                     [](const QString& path, const QString&) { return test::makePipe(path); }},
        SpecialEntry{"a device",
                     [](const QString& path, const QString&) { return test::makeDevice(path); }},
        SpecialEntry{"a socket",
                     [](const QString& path, const QString&) { return test::makeSocket(path); }},
        SpecialEntry{
            "a link to a configuration file",
            [](const QString& path, const QString& good) { return QFile::link(good, path); }},
        SpecialEntry{"a link to a pipe elsewhere",
                     [](const QString& path, const QString& good) {
                         // The pipe itself lies in the scanned folder too, but its name lacks the
                         // extension; the link is what has the name of a configuration file.
                         const QString pipe = QFileInfo(good).dir().filePath("elsewhere");
                         return test::makePipe(pipe) && QFile::link(pipe, path);
                     }}),
    [](const auto& info) { return test::testName(info.param.name); });

TEST(Scan, AFolderThatCannotBeEnteredGivesNothing) {
    QTemporaryDir folder;
    // No result is different from an empty list, which is what a folder without matching files
    // gives. An empty path is refused as well and is not taken for the current folder.
    EXPECT_FALSE(scanDirectory(folder.filePath("missing"), true));
    EXPECT_FALSE(directoryListing(folder.filePath("missing")));
    EXPECT_FALSE(scanDirectory("", false));
}

TEST(Scan, TheRootHasNoWayUp) {
    // This reads the real root folder, whose contents vary from machine to machine, so only the
    // absence of ".." can be checked.
    const auto entries = scanDirectory("/", true);
    ASSERT_TRUE(entries);
    for (const ScanEntry& entry : *entries) EXPECT_NE(entry.filename, "..");
}

// directoryListing gives the raw names, without the tests for header and extension: "x" would not
// pass a scan.
TEST(Scan, ListingHoldsDotEntries) {
    QTemporaryDir folder;
    writeFile(folder.filePath("x"), "x");
    const auto names = directoryListing(folder.path());
    ASSERT_TRUE(names);
    EXPECT_TRUE(names->contains("."));
    EXPECT_TRUE(names->contains(".."));
    EXPECT_TRUE(names->contains("x"));
}

TEST(Scan, AnEntryIsReadAgainAndAGoneOneIsNothing) {
    QTemporaryDir folder;
    const QString path = folder.filePath("a.orvexq7");
    writeFile(path, fileBody("Before"));
    writeFile(path, fileBody("After"));
    const auto entry = readEntry(folder.path(), "a.orvexq7");
    ASSERT_TRUE(entry && entry->snapshot);
    EXPECT_EQ(entry->snapshot->Description, "After");
    QFile::remove(path);
    EXPECT_FALSE(readEntry(folder.path(), "a.orvexq7"));
    // Names are names: nothing outside the folder is read.
    QDir(folder.path()).mkpath("sub");
    writeFile(folder.filePath("sub/b.orvexq7"), fileBody("B"));
    // The file exists and is valid, so it is the slash in the name that makes this fail.
    EXPECT_FALSE(readEntry(folder.path(), "sub/b.orvexq7"));
    EXPECT_FALSE(readEntry(folder.filePath("sub"), "../a.orvexq7"));
}

TEST(Scan, ACacheDecodesOnlyWhatChangedAndForgetsWhatWent) {
    QTemporaryDir folder;
    writeFile(folder.filePath("a.orvexq7"), fileBody("A"));
    writeFile(folder.filePath("b.orvexq7"), fileBody("B"));
    // Passed to both scans, so the second starts with what the first has decoded.
    configFile::ContentsCache cache;
    auto descriptions = [&] {
        QStringList shown;
        const auto entries = scanDirectory(folder.path(), false, &cache);
        for (const ScanEntry& entry : *entries) {
            // A file that cannot be read appears as its reason, so both kinds can be compared in
            // one list.
            shown << (entry.snapshot ? entry.snapshot->Description.value_or(QString())
                                     : entry.unreadable);
        }
        shown.sort();
        return shown;
    };
    EXPECT_EQ(descriptions(), QStringList({"A", "B"}));
    EXPECT_EQ(cache.size(), 2);

    // Rewritten in place, of the same size: its stamp tells it changed.
    writeFile(folder.filePath("a.orvexq7"), fileBody("C"));
    QFile::remove(folder.filePath("b.orvexq7"));
    writeFile(folder.filePath("d.orvexq7"), kHeaderLine + "{ not json");
    const QStringList shown = descriptions();
    // Capitals sort before small letters, which puts the description "C" ahead of the reason given
    // for d.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "C");
    EXPECT_FALSE(shown[1].isEmpty());  // why d cannot be read
    // b has been dropped and d added, so the count is 2 again. A cache that never forgot would
    // hold 3, and one that kept only readable files would hold 1.
    EXPECT_EQ(cache.size(), 2);
}

// ---- Names --------------------------------------------------------------------------------

TEST(Exports, ALongDescriptionIsShortenedKeepingDateAndExtension) {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    // 300 characters make 600 bytes in UTF-8. The limit counts bytes, so a name cut by its number
    // of characters could still be too long.
    const QString longText = QString(300, QChar(0x00e9));  // two bytes each
    const QString name = ex::fittedFilename(snapshotNamed(longText), ".txt", when);
    EXPECT_LE(name.toUtf8().size(), configFile::kMaxFileNameBytes);
    EXPECT_TRUE(name.endsWith("-20260304-050607.orvexq7.txt")) << name.toStdString();
    EXPECT_TRUE(name.startsWith(QString(10, QChar(0x00e9))));
    EXPECT_EQ(ex::fittedFilename(snapshotNamed("Short"), {}, when),
              "Short-20260304-050607.orvexq7");
}

// ---- Storing ------------------------------------------------------------------------------

TEST_F(ExportTest, StoresLandInTheirFolders) {
    // Set to a folder other than the documents folder, so the two stores below must end in
    // different places: internalSave does not follow it, while localExport goes where it is told.
    myData().settings.activeDirectory = home.filePath("Documents");
    const SettingsSnapshot snapshot = snapshotNamed("Stored");
    const ex::StoreResult internal = ex::internalSave(snapshot);
    const ex::StoreResult local = ex::localExport(snapshot, myData().settings.activeDirectory);
    for (const ex::StoreResult* r : {&internal, &local}) {
        EXPECT_TRUE(r->stored);
        const auto read = configFile::read(QDir(r->folder).filePath(r->filename));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Description, "Stored");
    }
    EXPECT_EQ(internal.folder, dir.documents.path());
    EXPECT_EQ(local.folder, home.filePath("Documents"));
}

TEST_F(ExportTest, AStoreThatCannotBeWrittenSaysSo) {
    // The missing folders are not created for the export. An empty folder, tried next, must fail
    // too and must not fall back on the current one.
    myData().settings.activeDirectory = home.filePath("missing/folder");
    EXPECT_FALSE(ex::localExport(snapshotNamed("X"), myData().settings.activeDirectory).stored);
    myData().settings.activeDirectory = "";
    EXPECT_FALSE(ex::localExport(snapshotNamed("X"), myData().settings.activeDirectory).stored);
}

TEST_F(ExportTest, OpenNativeWritesATextCopyAndOpensIt) {
    const ex::StoreResult result = ex::openNative(snapshotNamed("Native"));
    ASSERT_TRUE(result.stored);
    EXPECT_TRUE(result.filename.endsWith(".orvexq7.txt"));
    EXPECT_EQ(result.folder, home.filePath("tmp/Orvex Q7"));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QDir(result.folder).filePath(result.filename));
    // The added .txt does not keep the copy from being read as a configuration file.
    EXPECT_TRUE(configFile::read(opened[0]));
}

TEST_F(ExportTest, EmailOpensANewMailWithTheFileAttached) {
    const QString log = standIn("xdg-email", 0);
    const ex::StoreResult result = ex::emailExport(snapshotNamed("Mail"));
    ASSERT_TRUE(result.stored);
    EXPECT_EQ(result.folder, dir.path("emailTemp"));
    const QString file = QDir(result.folder).filePath(result.filename);
    // The program runs on its own and writes its four arguments line by line, so the test waits
    // for all four before it compares them.
    ASSERT_TRUE(test::waitUntil([&] { return logLines(log).size() == 4; }));
    EXPECT_EQ(logLines(log),
              QStringList({"--subject", "Orvex Q7 Instrument Settings", "--attach", file}));
    // A mail program that answered leaves nothing to open by hand.
    ASSERT_TRUE(test::waitUntil([] { return mailProcesses() == 0; }));
    // Looked at only once the process is gone, because the fallback to the folder depends on how
    // the program ends.
    EXPECT_TRUE(opened.empty());
}

TEST_F(ExportTest, EmailFallsBackToTheFolderWhenNoMailProgramAnswers) {
    // Two ways to fail: a program that exits with code 3 and one that cannot be started at all.
    // Both must open the folder.
    for (const bool installed : {true, false}) {
        SCOPED_TRACE(installed ? "mail program fails" : "no mail program");
        opened.clear();
        // Removes the script left by the round before, or the second round would not be without a
        // mail program.
        QFile::remove(home.filePath("bin/xdg-email"));
        if (installed) standIn("xdg-email", 3);
        // Only our folder on PATH, so a real mail program cannot answer.
        ScopedEnv path;
        path.set("PATH", home.filePath("bin").toUtf8());
        ASSERT_TRUE(ex::emailExport(snapshotNamed("Mail")).stored);
        ASSERT_TRUE(test::waitUntil([&] { return !opened.empty() && mailProcesses() == 0; }));
        // Comparing the whole list also catches a folder opened twice for one failure.
        EXPECT_EQ(opened, std::vector<QString>{dir.path("emailTemp")});
    }
}

TEST_F(ExportTest, RemovedFilesGoToTheTrash) {
    const ex::StoreResult result = ex::internalSave(snapshotNamed("Gone"));
    ASSERT_TRUE(result.stored);
    EXPECT_TRUE(ex::removeFile(result.folder, result.filename));
    EXPECT_FALSE(QFileInfo::exists(dir.path(result.filename)));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(".local/share/Trash/files/" + result.filename)));
    // The file has left its folder, so removing it a second time reports failure and does not
    // count as done.
    EXPECT_FALSE(ex::removeFile(result.folder, result.filename));
}

TEST_F(ExportTest, WithoutADataFolderThereIsNoTrashAndNothingIsDeleted) {
    QDir(home.filePath(".local")).removeRecursively();
    // With the variable empty, the data folder falls back to .local/share in the home folder,
    // which the line above has removed. This leaves no place for a trash.
    env.set("XDG_DATA_HOME", "");
    const ex::StoreResult result = ex::internalSave(snapshotNamed("Kept"));
    ASSERT_TRUE(result.stored);
    EXPECT_EQ(homeTrashDirectory(), std::nullopt);
    EXPECT_EQ(moveToTrash(dir.path(result.filename)).outcome, TrashOutcome::NoTrash);
    // Without a trash, removal fails and keeps the file; deleting it needs the separate call to
    // deleteForGood below.
    EXPECT_FALSE(ex::removeFile(result.folder, result.filename));
    EXPECT_TRUE(QFileInfo::exists(dir.path(result.filename)));
    // Nothing in the folder but the file: no trash made in it.
    EXPECT_EQ(QDir(dir.documents.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{result.filename});
    QString error;
    // A folder is refused, so a wrong path cannot take the whole documents folder with it.
    EXPECT_FALSE(deleteForGood(dir.documents.path(), &error));
    EXPECT_EQ(error, "not a regular file");
    EXPECT_TRUE(deleteForGood(dir.path(result.filename)));
    EXPECT_FALSE(QFileInfo::exists(dir.path(result.filename)));
}

TEST_F(ExportTest, TheTrashKeepsWhereEachFileCameFromAndNeverReplacesOne) {
    const QString name = "twice.orvexq7";
    // The same name is trashed twice, so the second file meets the first one already in the trash.
    for (int i = 0; i < 2; ++i) {
        writeFile(dir.path(name), fileBody("Twice"));
        ASSERT_EQ(moveToTrash(dir.path(name)).outcome, TrashOutcome::Trashed);
    }
    const QString trash = home.filePath(".local/share/Trash");
    // The number goes before the extension, so the file keeps its type. The listing is sorted by
    // name, and '2' comes before 'o'.
    EXPECT_EQ(QDir(trash + "/files").entryList(QDir::Files),
              (QStringList{"twice.2.orvexq7", "twice.orvexq7"}));
    QFile note(trash + "/info/twice.orvexq7.trashinfo");
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(note.readAll());
    // The date depends on when the test runs, so the comparison stops where it begins.
    EXPECT_TRUE(text.startsWith("[Trash Info]\nPath=" + dir.path(name) + "\nDeletionDate="))
        << text.toStdString();
}

TEST_F(ExportTest, RemoveTakesNamesOnly) {
    QDir(dir.documents.path()).mkpath("sub");
    writeFile(dir.path("keep.orvexq7"), fileBody("Keep"));
    // From "sub", the first name leads to a file that does exist, so it is refused for its form
    // and not for being missing.
    for (const QString& name : {QString("../keep.orvexq7"), QString(".."), QString("")}) {
        EXPECT_FALSE(ex::removeFile(dir.path("sub"), name)) << name.toStdString();
    }
    // A plain name, but it belongs to a folder, and only files are removed.
    EXPECT_FALSE(ex::removeFile(dir.documents.path(), "sub"));
    EXPECT_TRUE(QFileInfo::exists(dir.path("keep.orvexq7")));
}

}  // namespace
}  // namespace orvex
