#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/model/action_log.h"
#include "core/notebook/operator_log.h"
#include "instrument_fixture.h"

namespace orvex {
namespace {

class OperatorLogTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath("operator-log.jsonl"); }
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
        f.write(R"({"action":"st)");  // a crash in mid-line
    }
    EXPECT_EQ(log.read().size(), 1u);
    ASSERT_TRUE(log.append({{"action", "stop"}}));
    const std::vector<QJsonObject> entries = log.read();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]["action"], "run");
    EXPECT_EQ(entries[1]["action"], "stop");
    EXPECT_EQ(contents(path()), "{\"action\":\"run\"}\n{\"action\":\"st\n{\"action\":\"stop\"}\n");
}

TEST_F(OperatorLogTest, RotatesAtTenMebibytesKeepingFiveFiles) {
    OperatorLog log(path());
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
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries.front()["file"], 4);
    EXPECT_EQ(entries.back()["file"], "new");
}

TEST_F(OperatorLogTest, AnEntryPrintsAsOneLineWhateverItsTextsHold) {
    const QRegularExpression breaks(QStringLiteral("[\\x00-\\x1f\\x7f\\x{2028}\\x{2029}]"));
    for (const QString& name : {QStringLiteral("Bench\nA"), QStringLiteral("Bench\r\nA"),
                                QStringLiteral("Bench\u2028A"), QStringLiteral("Bench\x1b[2JA")}) {
        const QString line = readableLogLine({{"instrument", name}, {"action", "run"}});
        EXPECT_FALSE(line.contains(breaks)) << line.toStdString();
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
    QStringList actions() {
        QStringList list;
        for (const QJsonObject& e : entries())
            list << e["action"].toString() + ": " + e["outcome"].toString();
        return list;
    }
    QTemporaryDir dir;
    OperatorLog log{dir.filePath("operator-log.jsonl")};
    OperatorLog::Recording recording{log};
};

TEST_F(OperatorLogActions, EachLineNamesTheInstrumentAndHoldsNoPin) {
    instrument->Stop();
    drain();
    const std::vector<QJsonObject> lines = entries();
    ASSERT_EQ(lines.size(), 1u);
    const QJsonObject& line = lines[0];
    EXPECT_EQ(line["instrument"], "Bench A");
    EXPECT_EQ(line["address"], instrument->connection.address);
    EXPECT_EQ(line["revision"], "M2,F1");
    EXPECT_EQ(line["serial"], "4242");
    EXPECT_EQ(line["action"], "stop");
    EXPECT_EQ(line["outcome"], "answered");
    // ISO 8601 with the zone: "+hh:mm" or "Z" at the end.
    EXPECT_TRUE(QDateTime::fromString(line["time"].toString(), Qt::ISODate).isValid());
    EXPECT_TRUE(line["time"].toString().contains(QRegularExpression("(Z|[+-]\\d\\d:\\d\\d)$")));
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains(QByteArray::number(kDefaultPin)));
}

TEST_F(OperatorLogActions, UploadCarriesTheDigestOfWhatWasSent) {
    const SettingsSnapshot sent = instrument->getSettings();
    instrument->uploadSettings(sent);
    drain();
    const std::vector<QJsonObject> lines = entries();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back()["action"], "upload");
    EXPECT_EQ(lines.back()["sha256"], snapshotDigest(sent));
    EXPECT_EQ(snapshotDigest(sent).size(), 64);
    EXPECT_TRUE(actions().contains("stop: answered"));
    EXPECT_TRUE(actions().contains("run: answered"));
}

TEST_F(OperatorLogActions, ConsentAskedGivenAndThenAnsweredByItself) {
    values["s a r"] = "or anything else to cancel";
    instrument->setConsentRequest(
        [](Instrument&, std::function<void(bool)> answer) { answer(true); });
    instrument->Run();
    drain();
    instrument->Run();
    drain();
    EXPECT_EQ(actions(), (QStringList{"run: answered", "consent: asked", "consent: given",
                                      "run: answered", "consent: answered by itself"}));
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

TEST_F(OperatorLogActions, ALinkDropDuringABatchIsLogged) {
    instrument->uploadSettings();
    for (int i = 0; i < 10; ++i) instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    ASSERT_FALSE(instrument->connection.connected);
    EXPECT_TRUE(actions().contains("link drop: Link dropped during upload: output not restarted."))
        << actions().join(" | ").toStdString();
}

}  // namespace
}  // namespace orvex
