#include <gtest/gtest.h>

#include <algorithm>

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
    const auto upload = std::find_if(lines.begin(), lines.end(), [](const QJsonObject& line) {
        return line["action"] == "upload";
    });
    ASSERT_NE(upload, lines.end());
    EXPECT_EQ((*upload)["sha256"], snapshotDigest(sent));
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

TEST_F(OperatorLogActions, ALinkDropDuringABatchIsLogged) {
    instrument->uploadSettings();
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
