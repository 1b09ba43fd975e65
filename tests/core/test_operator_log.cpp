/*
 * Exercises the operator log from the bytes in its file up to the entries an instrument's actions
 * leave in it. The file holds one JSON object per line, so many checks compare exact contents.
 * Write faults and short writes come from FileOps subclasses that install themselves for a scope
 * and then put the previous one back. The parameterised tests run one body over several faults or
 * over several kinds of special file, and the last fixture records a connected instrument and
 * reads its entries back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <thread>

#include "core/files/file_ops.h"
#include "core/model/action_log.h"
#include "core/notebook/operator_log.h"
#include "core/util/status_notices.h"
#include "instrument_fixture.h"
#include "support/special_files.h"
#include "support/test_name.h"

namespace orvex {
namespace {

class OperatorLogTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("operator-log.jsonl"); }
    // A file that cannot be opened gives an empty array, the same as an empty file, so checks for
    // absence use QFile::exists() instead.
    QByteArray contents(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

TEST_F(OperatorLogTest, ATornLastLineIsSkippedAndTheNextAppendStandsOnItsOwnLine) {
    OperatorLog log(path());
    ASSERT_TRUE(log.append({{"action", "run"}}));
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // No closing brace and no line feed: the next append finds the file ending in the middle
        // of a line.
        f.write(R"({"action":"st)");  // a crash in mid-line
    }
    EXPECT_EQ(log.read().size(), 1u);
    ASSERT_TRUE(log.append({{"action", "stop"}}));
    const std::vector<QJsonObject> entries = log.read();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["action"], "run");
    EXPECT_EQ(entries[1]["action"], "stop");
    // The torn text stays, but gets a line feed before the new entry. Without it both would share
    // one line, and the "stop" entry would be lost with the torn one.
    EXPECT_EQ(contents(path()), "{\"action\":\"run\"}\n{\"action\":\"st\n{\"action\":\"stop\"}\n");
}

TEST_F(OperatorLogTest, RotatesAtTenMebibytesKeepingFiveFiles) {
    OperatorLog log(path());
    // Each old file holds its own number and the current one holds 0, so the contents tell after
    // the rotation where a file came from.
    for (int n = 1; n <= OperatorLog::kKeptFiles; ++n) {
        QFile old(path() + "." + QString::number(n));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("{\"file\":") + QByteArray::number(n) + "}\n");
    }
    {
        QFile full(path());
        ASSERT_TRUE(full.open(QIODevice::WriteOnly));
        const QByteArray line = "{\"file\":0}\n";
        full.write(line);
        // The first line, these blanks and the last line feed add up to exactly kRotateBytes, so
        // the file is already at the limit when the next entry comes.
        full.write(QByteArray(OperatorLog::kRotateBytes - line.size() - 1, ' ') + "\n");
    }
    ASSERT_TRUE(log.append({{"file", "new"}}));
    EXPECT_EQ(contents(path()), "{\"file\":\"new\"}\n");
    EXPECT_TRUE(contents(path() + ".1").startsWith("{\"file\":0}\n"));
    EXPECT_EQ(contents(path() + ".2"), "{\"file\":1}\n");
    EXPECT_EQ(contents(path() + ".5"), "{\"file\":4}\n");  // the oldest, 5, is gone
    EXPECT_FALSE(QFile::exists(path() + ".6"));
    // Oldest first across the files.
    const std::vector<QJsonObject> entries = log.read();
    // In order they are 4, 3, 2 and 1 from the files ".5" to ".2", 0 from ".1", and the new entry.
    // The line of blanks counts as no entry.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.front()["file"], 4);
    EXPECT_EQ(entries.back()["file"], "new");
}

// A file system that takes `room` more bytes, then reports `error`; fsync fails too when asked.
class FullFileSystem : public FileOps {
public:
    // Takes effect on construction and ends with the object's scope. The defaults describe a disk
    // that is full from the first byte.
    explicit FullFileSystem(size_t room = 0, int error = ENOSPC, bool failSync = false)
        : room_(room), error_(error), failSync_(failSync) {
        previous_ = install(this);
    }
    ~FullFileSystem() override { install(previous_); }
    ssize_t write(int fd, const void* data, size_t size) override {
        if (room_ == 0) {
            errno = error_;
            return -1;
        }
        // Passes on only as much as still fits. With room for 7 bytes the first call writes 7 and
        // the following one fails, which leaves the caller with a line it has begun and cannot
        // finish.
        const ssize_t written = FileOps::write(fd, data, std::min(size, room_));
        if (written > 0) room_ -= size_t(written);
        return written;
    }
    int fsync(int fd) override {
        if (!failSync_) return FileOps::fsync(fd);
        // The sync error is EIO whatever error_ holds, so a test can tell it from a failed write.
        errno = EIO;
        return -1;
    }

private:
    size_t room_;
    int error_;
    bool failSync_;
    FileOps* previous_ = nullptr;
};

struct FullCase {
    const char* name;
    // Bytes accepted before writes start to fail.
    size_t room;
    // The errno of a failing write. It plays no part when only the sync fails, which is why that
    // case can leave it at 0.
    int error;
    bool failSync;
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const FullCase& c, std::ostream* os) {
    *os << c.name;
}

class OperatorLogOnAFullFileSystem : public ::testing::TestWithParam<FullCase> {};

TEST_P(OperatorLogOnAFullFileSystem, WritesNothingOfTheLineAndSaysWhy) {
    QTemporaryDir dir;
    OperatorLog log(dir.filePath("operator-log.jsonl"));
    // Written before the fault is installed, so that there is an earlier entry which the failed
    // append must leave untouched.
    ASSERT_TRUE(log.append({{"action", "run"}}));
    const FullCase& c = GetParam();
    jsonStore::WriteResult written;
    {
        // Confined to this block, so that just the second append meets the fault.
        FullFileSystem full(c.room, c.error, c.failSync);
        written = log.append({{"action", "stop"}, {"outcome", "answered"}});
    }
    EXPECT_EQ(written.error, QString::fromLocal8Bit(std::strerror(c.failSync ? EIO : c.error)));
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // What had been written must be taken back: seven bytes in the partial case, and the complete
    // line when only the sync failed. An append that reports an error therefore leaves no entry
    // behind.
    EXPECT_EQ(file.readAll(), "{\"action\":\"run\"}\n");
    // The message words the action as done, "stop" becoming "stopped", because the action itself
    // went ahead and only its record is missing.
    EXPECT_EQ(
        OperatorLog::failureLine({{"action", "stop"}, {"outcome", "answered"}}, written.error),
        "stopped; the operator log could not be written: " + written.error);
}

// The sync case has a mebibyte of room, far more than the line needs, so its write succeeds and
// only fsync can fail.
INSTANTIATE_TEST_SUITE_P(Faults, OperatorLogOnAFullFileSystem,
                         ::testing::Values(FullCase{"no room at all", 0, ENOSPC, false},
                                           FullCase{"room for part of the line", 7, ENOSPC, false},
                                           FullCase{"over the quota", 0, EDQUOT, false},
                                           FullCase{"sync fails", 1 << 20, 0, true}),
                         [](const auto& info) { return test::testName(info.param.name); });

// What stands where the log should be: never followed, never waited on, never replaced.
struct SpecialCase {
    const char* name;
    // Returns false when the system does not allow such a file to be made, and the test is then
    // skipped. Only the symbolic link uses `elsewhere`.
    std::function<bool(const QString& path, const QString& elsewhere)> make;
};

void PrintTo(const SpecialCase& c, std::ostream* os) {
    *os << c.name;
}

class OperatorLogInPlaceOf : public ::testing::TestWithParam<SpecialCase> {};

TEST_P(OperatorLogInPlaceOf, IsRefusedAtOnceAndLeftAsItIs) {
    QTemporaryDir dir;
    const QString path = dir.filePath("operator-log.jsonl");
    const QString elsewhere = dir.filePath("elsewhere.jsonl");
    {
        // Stands ready as the link's target. Its contents are compared at the end, which would
        // show an append that had followed the link.
        QFile target(elsewhere);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write("{\"action\":\"not ours\"}\n");
    }
    if (!GetParam().make(path, elsewhere)) GTEST_SKIP() << "cannot be made here";
    OperatorLog log(path);
    // A pipe would block both calls for ever if they opened it to wait for the other end.
    test::PipeWatchdog watchdog(path);
    const jsonStore::WriteResult written = log.append({{"action", "stop"}});
    EXPECT_EQ(written.error, jsonStore::kNotRegularFile);
    QStringList problems;
    EXPECT_TRUE(log.read(&problems).empty());
    // Reading gives no entries but names the file and the reason, so that a refused log is not
    // mistaken for an empty one.
    EXPECT_EQ(problems,
              QStringList{"operator-log.jsonl could not be read: " + jsonStore::kNotRegularFile});
    EXPECT_FALSE(watchdog.fired()) << "waited on it";
    QFile target(elsewhere);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), "{\"action\":\"not ours\"}\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OperatorLogInPlaceOf,
    ::testing::Values(SpecialCase{"a pipe",
                                  [](const QString& path, const QString&) {
                                      return ::mkfifo(QFile::encodeName(path).constData(), 0600) ==
                                             0;
                                  }},
                      SpecialCase{"a symbolic link",
                                  [](const QString& path, const QString& elsewhere) {
                                      return QFile::link(elsewhere, path);
                                  }},
                      SpecialCase{"a device",
                                  [](const QString& path, const QString&) {
                                      // Making a device node takes privileges that an ordinary
                                      // user lacks; mknod then fails and the case is skipped.
                                      return ::mknod(QFile::encodeName(path).constData(),
                                                     S_IFCHR | 0600, makedev(1, 3)) == 0;
                                  }},
                      SpecialCase{"a folder", [](const QString& path,
                                                 const QString&) { return QDir().mkdir(path); }}),
    [](const auto& info) { return test::testName(info.param.name); });

// Every write goes out in two pieces, as short writes do: unlocked writers would mix them.
class HalvedWrites : public FileOps {
public:
    HalvedWrites() { previous_ = install(this); }
    ~HalvedWrites() override { install(previous_); }
    ssize_t write(int fd, const void* data, size_t size) override {
        // At least one byte, because half of 1 is 0 and a caller repeating the write for the rest
        // would get no further.
        const size_t half = std::max<size_t>(1, size / 2);
        // Returns the count of the first half only, so the caller has to come back for the rest.
        // The yield gives another writer the chance to step into the gap.
        const ssize_t first = FileOps::write(fd, data, half);
        std::this_thread::yield();
        return first;
    }
    // Durability is not what this is about: a thousand flushes to disk would make the writers
    // wait on the disk, and on each other, beyond the lock's patience on a busy machine.
    int fsync(int) override { return 0; }

private:
    FileOps* previous_ = nullptr;
};

TEST(OperatorLogConcurrency, TwentyWritersLeaveOnlyWholeLines) {
    QTemporaryDir dir;
    const QString path = dir.filePath("operator-log.jsonl");
    constexpr int kWriters = 20;
    constexpr int kLines = 50;
    // Installed before the first thread starts and removed only after all have been joined, so no
    // writer sees the file operations change under it.
    HalvedWrites halved;
    std::vector<std::thread> writers;
    std::atomic<int> failures{0};
    for (int w = 0; w < kWriters; ++w) {
        // The writer number is copied because the loop goes on changing its variable while threads
        // run. The rest is captured by reference and outlives the threads, which are joined below.
        writers.emplace_back([&, w] {
            // Each writer its own log object and descriptor, as separate processes have; patient
            // enough for twenty writers on a loaded machine, since whole lines are the point.
            OperatorLog log(path, 60000);
            for (int n = 0; n < kLines; ++n) {
                // Each writer fills its lines with a letter of its own, "a" for 0 up to "t" for
                // 19, so mixed lines are easy to recognise in a failure message.
                if (!log.append({{"writer", w}, {"n", n}, {"action", QString(40, QChar('a' + w))}}))
                    ++failures;
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failures, 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Twenty writers with fifty lines each make 1000 lines; the line feed after the last one gives
    // split() one more, empty piece.
    ASSERT_EQ(lines.size(), kWriters * kLines + 1);
    EXPECT_TRUE(lines.back().isEmpty());
    // The number expected next from each writer. A missing key starts at 0, and a lost, repeated
    // or swapped line breaks the count.
    std::map<int, int> next;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QJsonObject entry = QJsonDocument::fromJson(lines[i]).object();
        ASSERT_FALSE(entry.isEmpty()) << "line " << i << ": " << lines[i].toStdString();
        const int writer = entry["writer"].toInt();
        EXPECT_EQ(entry["n"].toInt(), next[writer]++);  // each writer's lines in its order
    }
}

TEST_F(OperatorLogTest, AnEntryPrintsAsOneLineWhateverItsTextsHold) {
    // Control characters, delete and the Unicode line and paragraph separators: whatever could
    // break the line or steer a terminal.
    const QRegularExpression breaks(QStringLiteral("[\\x00-\\x1f\\x7f\\x{2028}\\x{2029}]"));
    for (const QString& name : {QStringLiteral("Bench\nA"), QStringLiteral("Bench\r\nA"),
                                QStringLiteral("Bench\u2028A"), QStringLiteral("Bench\x1b[2JA")}) {
        const QString line = readableLogLine({{"instrument", name}, {"action", "run"}});
        EXPECT_FALSE(line.contains(breaks)) << line.toStdString();
        // What replaces a break is left open. Both ends of the name must survive, with the opening
        // bracket of the next part right behind it.
        EXPECT_TRUE(line.contains("Bench") && line.contains("A (")) << line.toStdString();
    }
}

class OperatorLogActions : public test::InstrumentFixture {
protected:
    void SetUp() override {
        instrument->InstrumentName = "Bench A";
        connect("M2,F1");
    }
    std::vector<QJsonObject> entries() { return log.read(); }
    // One text for each entry, such as "stop: answered", so that a test can compare a whole
    // sequence at once.
    QStringList actions() {
        QStringList list;
        for (const QJsonObject& e : entries())
            list << e["action"].toString() + ": " + e["outcome"].toString();
        return list;
    }
    // The order of these three members matters: the log's path lies in the folder and the
    // recording refers to the log. They are destroyed in reverse, so the recording ends first and
    // the folder goes last.
    QTemporaryDir dir;
    OperatorLog log{dir.filePath("operator-log.jsonl")};
    OperatorLog::Recording recording{log, "app"};
};

TEST_F(OperatorLogActions, EachLineNamesTheInstrumentAndHoldsNoPin) {
    instrument->Stop();
    drain();
    const std::vector<QJsonObject> lines = entries();
    // The recording was already on while SetUp() connected, so this also shows that connecting
    // leaves no entry.
    ASSERT_EQ(lines.size(), 1u);
    const QJsonObject& line = lines[0];
    EXPECT_EQ(line["front end"], "app");
    EXPECT_EQ(line["instrument"], "Bench A");
    EXPECT_EQ(line["address"],
              instrument->connection.address + ":" + QString::number(instrument->connection.port));
    EXPECT_EQ(line["revision"], "M2,F1");
    EXPECT_EQ(line["serial"], "4242");
    EXPECT_EQ(line["action"], "stop");
    EXPECT_EQ(line["outcome"], "answered");
    // ISO 8601 with the zone: "+hh:mm" or "Z" at the end.
    EXPECT_TRUE(QDateTime::fromString(line["time"].toString(), Qt::ISODate).isValid());
    // Checked separately because Qt also accepts an ISO time without a zone.
    EXPECT_TRUE(line["time"].toString().contains(QRegularExpression("(Z|[+-]\\d\\d:\\d\\d)$")));
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the file, so the PIN would be found under any key.
    EXPECT_FALSE(file.readAll().contains(QByteArray::number(kDefaultPin)));
}

TEST_F(OperatorLogActions, UploadCarriesTheDigestOfWhatWasSent) {
    // The digest below is taken from this copy, the same one handed to the upload, and not from
    // the settings as they stand after the read-back.
    const SettingsSnapshot sent = instrument->getSettings();
    instrument->uploadSettings(sent);
    drain();
    const std::vector<QJsonObject> lines = entries();
    const auto upload = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& line) {
        return line["action"] == "upload";
    });
    ASSERT_NE(upload, lines.end());
    EXPECT_EQ((*upload)["sha256"], snapshotDigest(sent));
    // A SHA-256 digest has 32 bytes, hence 64 hexadecimal digits.
    EXPECT_EQ(snapshotDigest(sent).size(), 64);
    // Stopped, sent, read back, and only then started.
    const QStringList done = actions();
    ASSERT_TRUE(done.contains("stop: answered"));
    ASSERT_TRUE(done.contains("run: answered"));
    EXPECT_LT(done.indexOf("upload: answered"), done.indexOf("run: answered"));
}

TEST_F(OperatorLogActions, ConsentAskedGivenAndThenAnsweredByItself) {
    values["s a r"] = "or anything else to cancel";
    instrument->setConsentRequest(
        [](Instrument&, std::function<void(bool)> answer) { answer(true); });
    instrument->Run();
    drain();
    instrument->Run();
    drain();
    // Both starts are met with the question, so each has a "run" and a "run confirmed" entry. Only
    // the first reaches the callback; the second is answered from the consent already given, and
    // the log says so.
    EXPECT_EQ(actions(), (QStringList{"run: answered", "consent: asked: Train H/O Level 1.000 mV",
                                      "consent: given", "run confirmed: answered", "run: answered",
                                      "consent: answered by itself: the settings consented to",
                                      "run confirmed: answered"}));
}

TEST_F(OperatorLogActions, TriggerRelayAndDownloadAreLogged) {
    instrument->TriggerOnce();
    instrument->OpenRelay();
    instrument->CloseRelay();
    instrument->downloadSettings();
    drain();
    EXPECT_EQ(actions(), (QStringList{"trigger once: answered", "relay open: answered",
                                      "relay close: answered", "download: answered"}));
}

TEST_F(OperatorLogActions, AnActionThatCannotBeLoggedIsStillDoneAndSaysSo) {
    // The notices are shared by the whole process, so one left by an earlier test could otherwise
    // be showing at the end.
    StatusNotices::clear();
    {
        // The fault has to last through drain(), because the entry holds the outcome and that is
        // known only once the answer is in.
        FullFileSystem full;
        instrument->Stop();
        drain();
    }
    EXPECT_FALSE(instrument->running);
    EXPECT_TRUE(entries().empty());
    const QString line = "stopped; the operator log could not be written: No space left on device";
    // Taking the failure hands it over once, so the second call finds nothing. The status notice
    // is kept separately and still shows.
    EXPECT_EQ(log.takeFailure(), line);
    EXPECT_EQ(log.takeFailure(), std::nullopt);
    EXPECT_EQ(StatusNotices::showing(0), line);
}

TEST_F(OperatorLogActions, ALinkDropDuringABatchIsLogged) {
    instrument->uploadSettings();
    // Enough passes to get the upload under way but not to finish it; drain() would complete the
    // batch and leave nothing to interrupt.
    for (int i = 0; i < 10; ++i) instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    ASSERT_FALSE(instrument->connection.connected);
    EXPECT_TRUE(
        actions().contains("link drop: Link dropped during upload; the output was not started."))
        << actions().join(" | ").toStdString();
}

}  // namespace
}  // namespace orvex
