#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "core/files/config_file.h"
#include "core/files/json_store.h"
#include "ctl/ctl_messages.h"
#include "support/sim_process.h"
#include "support/test_name.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

// exitCode stays -1 after a run that hung or crashed, which is none of the codes expected below.
struct CtlResult {
    int exitCode = -1;
    QString err;
};

// orvexq7ctl against the simulator, perhaps through a shell that limits it first.
CtlResult runCtl(int port, const QStringList& arguments, const QString& shellPrefix = {}) {
    QProcess ctl;
    const QStringList ctlArguments = QStringList{"--port", QString::number(port)} + arguments;
    if (shellPrefix.isEmpty()) {
        ctl.start(QStringLiteral(ORVEXQ7CTL_PATH), ctlArguments);
    } else {
        ctl.start("/bin/sh", QStringList{"-c", shellPrefix + " && exec \"$0\" \"$@\"",
                                         QStringLiteral(ORVEXQ7CTL_PATH)} +
                                 ctlArguments);
    }
    CtlResult run;
    if (!ctl.waitForFinished(20000) || ctl.exitStatus() != QProcess::NormalExit) {
        ctl.kill();
        ctl.waitForFinished(5000);
        ADD_FAILURE() << "orvexq7ctl did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    run.exitCode = ctl.exitCode();
    run.err = test::withoutProgramName(ctl.readAllStandardError());
    return run;
}

// Uses lstat, so a symbolic link counts as a link and not as what it points to. 0 means that the
// path could not be examined, for instance because nothing is there.
mode_t fileType(const QString& path) {
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    return info.st_mode & S_IFMT;
}

class CtlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_NE(sim_.port(), 0) << "the simulator did not start";
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    CtlResult ctl(const QStringList& arguments, const QString& shellPrefix = {}) {
        return runCtl(sim_.port(), arguments, shellPrefix);
    }

    QTemporaryDir dir_;
    test::SimProcess sim_;
};

TEST_F(CtlFiles, AFileSizeLimitFailsTheDownloadAndKeepsTheOldFile) {
    const QString file = path("kept.orvexq7");
    const QByteArray old = configFile::encode(SettingsSnapshot{});
    ASSERT_TRUE(jsonStore::writeFileWhole(file, old));
    // 4 blocks of 512 bytes: far less than a downloaded configuration file. The operator log
    // starts empty, so its one line fits whatever the other tests logged before.
    QTemporaryDir documents;
    const CtlResult run = ctl({"download", file}, "export ORVEXQ7_DOCUMENTS_DIR='" +
                                                      documents.path() + "' && ulimit -f 4");
    EXPECT_EQ(run.exitCode, 8);
    EXPECT_EQ(run.err, "cannot write " + file + ": File too large\n");
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"kept.orvexq7"});
}

// With fifo set the test makes the pipe in its own folder and path stays empty; otherwise path
// names something that already exists on the system.
struct SpecialFileCase {
    const char* name;
    QString command;
    bool fifo;  // else the path itself
    QString path;
    int exitCode;
    QString err;  // FILE stands for the path
};

// gtest finds this through the argument's namespace and prints the case's name in place of the raw
// bytes of the struct.
void PrintTo(const SpecialFileCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlSpecialFile : public CtlFiles, public ::testing::WithParamInterface<SpecialFileCase> {};

TEST_P(CtlSpecialFile, GivesAClearErrorAndLeavesItAsItIs) {
    const SpecialFileCase& c = GetParam();
    QString file = c.path;
    if (c.fifo) {
        file = path("pipe.orvexq7");
        ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    }
    const mode_t before = fileType(file);
    // Checks the case itself: with a regular file here, an unchanged type at the end would prove
    // nothing.
    ASSERT_NE(before, mode_t(S_IFREG));
    // A pipe nobody writes to must not hold the tool: it answers well within its timeout.
    const CtlResult run = ctl({"--timeout", "30", c.command, file});
    // The tool was given 30 seconds but runCtl waits only 20, so a tool that sat on the pipe until
    // its own timeout fails as not finished.
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.err, QString(c.err).replace("FILE", file));
    // A download that renamed a finished file over the path would have turned the pipe into a
    // regular file.
    EXPECT_EQ(fileType(file), before);
}

// Code 5 is for a file that cannot be taken as a configuration, 8 for one that cannot be written.
// The case names contain spaces, which gtest does not allow in test names, hence the conversion at
// the end.
INSTANTIATE_TEST_SUITE_P(
    Paths, CtlSpecialFile,
    ::testing::Values(SpecialFileCase{"upload of a named pipe",
                                      "upload",
                                      true,
                                      {},
                                      5,
                                      "not a configuration file: FILE (not a regular file)\n"},
                      SpecialFileCase{"download onto a named pipe",
                                      "download",
                                      true,
                                      {},
                                      8,
                                      "cannot write FILE: not a regular file\n"},
                      SpecialFileCase{"upload of a device", "upload", false, "/dev/null", 5,
                                      "not a configuration file: FILE\n"},
                      SpecialFileCase{"download onto a device", "download", false, "/dev/full", 8,
                                      "cannot write FILE: not a regular file\n"}),
    [](const auto& info) { return test::testName(info.param.name); });

TEST_F(CtlFiles, KilledDownloadsLeaveNoFileAReaderAccepts) {
    constexpr int kRuns = 50;
    const QString target = path("download.orvexq7");
    int finished = 0, leftBehind = 0;
    for (int run = 0; run < kRuns; ++run) {
        QProcess ctl;
        ctl.start(QStringLiteral(ORVEXQ7CTL_PATH),
                  {"--port", QString::number(sim_.port()), "download", target});
        ASSERT_TRUE(ctl.waitForStarted(10000));
        // Most kills land while a file is being written; every fifth one at once.
        if (run % 5 != 0) {
            // Looked at without pause: the file is written within a millisecond or so.
            const QDeadlineTimer deadline(10000);
            while (ctl.state() == QProcess::Running && !deadline.hasExpired() &&
                   QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) {
                QCoreApplication::processEvents();
            }
        }
        ctl.kill();
        if (ctl.state() != QProcess::NotRunning) {
            ASSERT_TRUE(ctl.waitForFinished(10000));
        }
        if (ctl.exitStatus() == QProcess::NormalExit) ++finished;
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
            const auto snapshot = configFile::read(path(name));
            if (!snapshot) continue;
            // Only the finished file itself, and only whole.
            EXPECT_EQ(name, "download.orvexq7") << "run " << run;
            EXPECT_TRUE(snapshot->Event && snapshot->Event->size() == 20) << "run " << run;
        }
        // Each run starts in an empty folder, so that the wait above sees its own files.
        for (const QString& name : QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden)) {
            if (name != "download.orvexq7") ++leftBehind;
            QFile::remove(path(name));
        }
    }
    RecordProperty("temporaryFilesLeft", leftBehind);
    // The runs were killed, not let finish.
    EXPECT_LT(finished, kRuns / 2);
}

TEST_F(CtlFiles, TheTimeoutIsWhatWasAsked) {
    // The fixture's own simulator answers, so this test starts another and calls runCtl with that
    // port.
    test::SimProcess silent({"--silent-at", "1"});
    ASSERT_NE(silent.port(), 0);
    QElapsedTimer elapsed;
    // Started before the process is, so the measured time includes starting the tool.
    elapsed.start();
    const CtlResult run = runCtl(silent.port(), {"--timeout", "1", "status"});
    const qint64 ms = elapsed.elapsed();
    EXPECT_EQ(run.exitCode, 3);
    // Never early; the upper bound leaves room for starting a process on a loaded machine.
    EXPECT_GE(ms, 1000);
    EXPECT_LT(ms, 1250);
}

}  // namespace
}  // namespace orvex
