// --json against the simulator: one object on standard output, holding what the text says.
#include <gtest/gtest.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include "core/files/config_file.h"
#include "support/sim_process.h"

namespace orvex {
namespace {

// out keeps the raw bytes, so that two runs can be compared exactly and a download decoded as it
// came.
struct CtlOutput {
    int exitCode = -1;
    QByteArray out;
};

class CtlJson : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_NE(sim_.port(), 0) << "the simulator did not start";
    }

    // Standard error is not kept: these tests look at the exit code and standard output alone.
    CtlOutput ctl(const QStringList& arguments) {
        QProcess ctl;
        ctl.start(QStringLiteral(ORVEXQ7CTL_PATH),
                  QStringList{"--port", QString::number(sim_.port())} + arguments);
        CtlOutput run;
        if (!ctl.waitForFinished(20000)) {
            ctl.kill();
            ctl.waitForFinished(5000);
            ADD_FAILURE() << "orvexq7ctl did not finish";
            return run;
        }
        run.exitCode = ctl.exitCode();
        run.out = ctl.readAllStandardOutput();
        return run;
    }

    // The one object of a --json run: a single line that parses.
    QString address() const { return "127.0.0.1:" + QString::number(sim_.port()); }

    // Exactly one newline means that the output is a single line. If it does not parse, the result
    // is an empty object, and the caller's checks fail on missing keys instead of crashing.
    QJsonObject object(const CtlOutput& run) {
        EXPECT_EQ(run.out.count('\n'), 1) << run.out.toStdString();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(run.out, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        EXPECT_TRUE(document.isObject());
        return document.object();
    }

    QTemporaryDir dir_;
    // A serial number chosen here, so that the tests can look for it in the output.
    test::SimProcess sim_{{"--serial", "712345"}};
};

TEST_F(CtlJson, StatusHoldsEveryLineOfTheTextUnderItsKey) {
    const CtlOutput text = ctl({"status"});
    const QJsonObject json = object(ctl({"--json", "status"}));
    ASSERT_EQ(text.exitCode, 0);
    const QStringList lines = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Splits at the first ": " only, so a value that contains another stays whole. "serial:
        // 712345" gives the key "serial" and the value "712345".
        const QString key = line.section(": ", 0, 0);
        const QString value = line.section(": ", 1);
        const QJsonValue held = json[key];
        // Turns the JSON value back into the text's spelling: true or false for a bool, no
        // decimals for a number, so 712345 is compared as "712345". A missing key gives an empty
        // string and so differs from the line's value.
        const QString shown = held.isBool()     ? (held.toBool() ? "true" : "false")
                              : held.isDouble() ? QString::number(held.toDouble(), 'f', 0)
                                                : held.toString();
        EXPECT_EQ(shown, value) << key.toStdString();
    }
    // The text's keys and the address; the serial a number, as in a download.
    EXPECT_EQ(json.size(), lines.size() + 1);
    EXPECT_EQ(json["address"], address());
    EXPECT_EQ(json["serial"], 712345);
    EXPECT_EQ(json["Enable"], true);
}

TEST_F(CtlJson, DownloadIsTheSnapshotOfTheConfigurationFile) {
    const CtlOutput text = ctl({"download"});
    const CtlOutput json = ctl({"--json", "download"});
    ASSERT_EQ(json.exitCode, 0);
    const auto fromFile = configFile::decode(text.out);
    ASSERT_TRUE(fromFile.has_value());
    // Compared as snapshots, since the two outputs are laid out differently and the object also
    // carries the address, which is checked on its own below.
    EXPECT_EQ(SettingsSnapshot::fromJson(object(json)), *fromFile);
    EXPECT_EQ(object(json)["Train"].toObject()["Delay"], 5000);
    EXPECT_EQ(object(json)["address"], address());
    EXPECT_EQ(object(json)["SerialNumber"], 712345);
    // "-" is standard output too, with or without --json.
    EXPECT_EQ(ctl({"--json", "download", "-"}).out, json.out);
    // Both comparisons are byte for byte, which works because nothing changes the simulator's
    // settings between the runs.
    EXPECT_EQ(ctl({"download", "-"}).out, text.out);
}

TEST_F(CtlJson, DiffListsTheSameDifferencesAsTheText) {
    const auto snapshot = configFile::decode(ctl({"download"}).out);
    ASSERT_TRUE(snapshot && snapshot->Train);
    const QString file = dir_.filePath("same.orvexq7");
    // Saved from what the simulator has just sent, so the first diff must come out empty.
    ASSERT_TRUE(configFile::saveTable(*snapshot, "same.orvexq7", dir_.path()));
    const QJsonObject same = object(ctl({"--json", "diff", file}));
    EXPECT_EQ(same["in_step"], true);
    EXPECT_EQ(same["differences"].toArray().size(), 0);

    SettingsSnapshot other = *snapshot;
    // The simulator starts with a Delay of 5000, so 7000 makes the file differ in this one
    // setting.
    other.Train->Delay = 7000;
    ASSERT_TRUE(configFile::saveTable(other, "other.orvexq7", dir_.path()));
    const QString otherFile = dir_.filePath("other.orvexq7");
    const CtlOutput text = ctl({"diff", otherFile});
    const CtlOutput json = ctl({"--json", "diff", otherFile});
    // A difference gives exit code 9 in both forms; --json changes the output and not the result.
    EXPECT_EQ(text.exitCode, 9);
    EXPECT_EQ(json.exitCode, 9);
    const QJsonObject differs = object(json);
    EXPECT_EQ(differs["address"], address());
    EXPECT_EQ(differs["read_back"], true);
    EXPECT_EQ(differs["in_step"], false);
    QString fromJson;
    // Builds the text form again from the JSON fields, one line for each difference: block, key, a
    // colon, then given and held with a dash between them. Equality with the text shows the same
    // differences in the same order.
    for (const QJsonValue& d : differs["differences"].toArray()) {
        fromJson += d["block"].toString() + " " + d["key"].toString() + ": " +
                    d["given"].toString() + QStringLiteral(" \u2014 ") + d["held"].toString() +
                    "\n";
    }
    EXPECT_EQ(fromJson, QString::fromUtf8(text.out));
    // Two empty strings would be equal as well; this makes sure that the changed setting was
    // listed.
    EXPECT_TRUE(fromJson.startsWith("Train Delay: ")) << fromJson.toStdString();
}

TEST_F(CtlJson, IsRefusedWhereItWouldNotBeOneObjectOnStandardOutput) {
    // With a file name the download goes to that file and not to standard output, so --json is
    // turned down with exit code 1.
    EXPECT_EQ(ctl({"--json", "download", dir_.filePath("x.orvexq7")}).exitCode, 1);
    EXPECT_EQ(ctl({"--json", "run"}).exitCode, 1);
}

}  // namespace
}  // namespace orvex
