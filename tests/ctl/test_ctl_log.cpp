/*
 * Runs orvexq7ctl with its documents folder moved to a temporary one and checks the operator log
 * it keeps there. Commands sent to the simulator append lines to operator-log.jsonl; logged()
 * reads that file directly, while the log command reads it through the tool, so both writing and
 * reading are covered. Folder and simulator are new for each test, which is why the tests can
 * count entries from zero.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/notebook/operator_log.h"
#include "support/sim_process.h"

namespace {

// A run that did not finish is returned as {}, that is -1 and no output.
struct LoggedRun {
    int exitCode = -1;
    QString out, err;
};

class CtlLog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(sim.port(), 0) << "the simulator did not start"; }

    LoggedRun ctl(const QStringList& args) {
        QProcess process;
        // The child gets the whole environment of the test with one variable replaced. It has to
        // be set before start(), as the process takes its environment then.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVEXQ7_DOCUMENTS_DIR", documents.path());
        process.setProcessEnvironment(environment);
        // The log is read without an instrument, so it takes no --port.
        const bool local = !args.isEmpty() && args.first() == "log";
        process.start(
            ORVEXQ7CTL_PATH,
            (local ? QStringList{} : QStringList{"--port", QString::number(sim.port())}) + args);
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "orvexq7ctl did not finish";
            return {};
        }
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // "action: outcome" of every line of the log.
    QStringList logged() {
        QStringList lines;
        QFile file(documents.filePath("operator-log.jsonl"));
        // No file gives an empty list, the same as an empty log, so a test need not care whether
        // the file was ever created.
        if (!file.open(QIODevice::ReadOnly)) return lines;
        while (!file.atEnd()) {
            // A line that is not JSON becomes an empty object and shows up as ": ", so it is not
            // silently dropped.
            const QJsonObject entry = QJsonDocument::fromJson(file.readLine()).object();
            lines << entry["action"].toString() + ": " + entry["outcome"].toString();
        }
        return lines;
    }

    QTemporaryDir documents;
    orvex::test::SimProcess sim;
};

TEST_F(CtlLog, EachCommandThatReachesTheInstrumentAppendsItsLines) {
    ASSERT_EQ(ctl({"stop"}).exitCode, 0);
    ASSERT_EQ(ctl({"relay", "open"}).exitCode, 0);
    ASSERT_EQ(ctl({"trigger", "once"}).exitCode, 0);
    // Downloaded first so that the upload has a valid file to send.
    const QString file = documents.filePath("sent.orvexq7");
    ASSERT_EQ(ctl({"download", file}).exitCode, 0);
    ASSERT_EQ(ctl({"upload", file}).exitCode, 0);
    const QStringList lines = logged();
    // The first four commands append one line each, in order. The upload also starts the output
    // and logs that as "run", so its lines are looked for by content and not by position.
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"stop: answered", "relay open: answered",
                                            "trigger once: answered", "download: answered"}));
    EXPECT_TRUE(lines.contains("upload: answered")) << lines.join(" | ").toStdString();
    EXPECT_TRUE(lines.contains("run: answered"));
}

TEST_F(CtlLog, NoLogAppendsNothingAndTheLogCommandFilters) {
    ASSERT_EQ(ctl({"--no-log", "stop"}).exitCode, 0);
    EXPECT_TRUE(logged().isEmpty());
    ASSERT_EQ(ctl({"stop"}).exitCode, 0);
    const LoggedRun all = ctl({"log"});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    // One line, from the second stop: the first ran with --no-log and left none.
    EXPECT_EQ(all.out.count('\n'), 1);
    EXPECT_TRUE(all.out.contains("stop: answered")) << all.out.toStdString();
    // A date far ahead and an unknown serial number each filter out everything, which gives empty
    // output.
    EXPECT_EQ(ctl({"log", "--since", "2999-01-01"}).out, "");
    EXPECT_EQ(ctl({"log", "--serial", "no-such-serial"}).out, "");
    // --since takes a date such as 2999-01-01; a word is refused with exit code 1.
    EXPECT_EQ(ctl({"log", "--since", "yesterday"}).exitCode, 1);
}

TEST_F(CtlLog, ALogThatCannotBeWrittenIsReportedAndTheCommandStillDone) {
    const QString path = documents.filePath("operator-log.jsonl");
    // A named pipe in the log's place: opening one normally blocks until the other end is opened
    // too, and here nobody opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Neither waits on the pipe.
    const LoggedRun stop = ctl({"stop"});
    // Code 14 concerns the log alone; the message still says "stopped", because the command itself
    // was carried out.
    EXPECT_EQ(stop.exitCode, 14);
    EXPECT_EQ(stop.err,
              "orvexq7ctl: stopped; the operator log could not be written: not a regular file\n");
    const LoggedRun log = ctl({"log"});
    EXPECT_EQ(log.exitCode, 14);
    EXPECT_EQ(log.err, "orvexq7ctl: operator-log.jsonl could not be read: not a regular file\n");
}

}  // namespace

TEST_F(CtlLog, JsonHoldsTheSameEntriesAsTheText) {
    ASSERT_EQ(ctl({"stop"}).exitCode, 0);
    ASSERT_EQ(ctl({"relay", "open"}).exitCode, 0);
    // The first filter keeps both entries and the second none. Even then --json must print one
    // object, with no entries in it.
    for (const QStringList& filter : {QStringList{}, QStringList{"--since", "2999-01-01"}}) {
        const LoggedRun text = ctl(QStringList{"log"} + filter);
        const LoggedRun json = ctl(QStringList{"log", "--json"} + filter);
        ASSERT_EQ(json.exitCode, 0) << json.err.toStdString();
        EXPECT_EQ(json.out.count('\n'), 1) << "one object on one line";
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json.out.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << json.out.toStdString();
        QString readable;
        // Each entry goes through readableLogLine, and the joined lines must equal the text output
        // exactly, order included.
        for (const QJsonValue entry : document.object()["entries"].toArray())
            readable += orvex::readableLogLine(entry.toObject()) + '\n';
        EXPECT_EQ(readable, text.out);
    }
    const QJsonArray entries =
        QJsonDocument::fromJson(ctl({"log", "--json"}).out.toUtf8()).object()["entries"].toArray();
    // Still two after all the log runs above: reading the log adds no entry to it.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[1].toObject()["action"].toString(), "relay open");
    EXPECT_EQ(entries[1].toObject()["outcome"].toString(), "answered");
}
