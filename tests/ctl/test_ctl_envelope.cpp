// orvexq7ctl upload against the simulator: settings beyond the envelope never reach it.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include "core/files/config_file.h"
#include "core/lab_envelope_fixture.h"
#include "core/model/instrument.h"
#include "ctl/ctl_messages.h"
#include "support/sim_process.h"

namespace orvex {
namespace {

// exitCode stays -1 unless the tool ended by itself, so a run that hung or crashed matches none of
// the codes the tests expect.
struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// gtest builds the fixture anew for each test, so settings uploaded in one test are not there in
// the next.
class CtlEnvelopeWithSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_NE(sim_.port(), 0) << "the simulator did not start";
    }

    CtlRun ctl(const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral(ORVEXQ7CTL_PATH),
                      QStringList{"--port", QString::number(sim_.port())} + arguments);
        CtlRun run;
        // waitForFinished is also false when the program could not be started, so a wrong path
        // ends up here too.
        if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished(5000);
            ADD_FAILURE() << "orvexq7ctl did not finish";
            return run;
        }
        run.exitCode = process.exitCode();
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = test::withoutProgramName(process.readAllStandardError());
        return run;
    }

    // Calling this before and after a run and comparing the bytes is how the tests show that
    // nothing reached the simulator.
    QByteArray download() {
        const CtlRun run = ctl({"download"});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        return run.out.toUtf8();
    }

    // What the simulator holds, event 1 played alone at 5 V, with `envelope` in the file.
    QString fileWith(const QJsonObject& envelope) {
        auto snapshot = configFile::decode(download());
        EXPECT_TRUE(snapshot && snapshot->Train && snapshot->EventList && snapshot->Event);
        // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
        // value. This return keeps the lines below from reaching into an empty part.
        if (!snapshot || !snapshot->Train || !snapshot->EventList || !snapshot->Event) return {};
        snapshot->Train->Type = "uniform";
        // Uniform counts events from 1 and the vector from 0, so event 1 is (*Event)[0]. Its
        // amplitude is in microvolts: 5000000 is the 5.0 V of the refusal.
        snapshot->EventList->Uniform = 1;
        (*snapshot->Event)[0]->Amp1 = 5000000;
        QJsonObject file = snapshot->toJson();
        file["Envelope"] = envelope;
        const QString path = dir_.filePath("protocol.orvexq7");
        // WriteOnly truncates, so a second call in one test replaces the first file. The
        // destructor closes it on return, before the caller gives the path to the tool.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(configFile::kHeader.toUtf8() + "\n" + QJsonDocument(file).toJson());
        return path;
    }

    QTemporaryDir dir_;
    test::SimProcess sim_;
};

// The same text is expected whichever file sets the limit of 3.
const QString kRefusal =
    "Event 1: Amp 1 5.0 V exceeds 3.0\n"
    "nothing sent: the settings exceed the envelope (change the settings, or the envelope in "
    "the file or the lab-wide file)\n";

TEST_F(CtlEnvelopeWithSim, AnUploadBeyondTheFilesEnvelopeExitsThirteenAndSendsNothing) {
    const QByteArray before = download();
    const QString file = fileWith({{"MaxVoltage", 3}});
    // No option lets it through.
    const CtlRun run = ctl({"--allow-dangerous-output", "--allow-timing-problems", "upload", file});
    EXPECT_EQ(run.exitCode, 13);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, kRefusal);
    EXPECT_EQ(download(), before);
}

// The lower limit counts: 3 in the lab-wide file against 100 in the uploaded one refuses 5 V.
TEST_F(CtlEnvelopeWithSim, TheLabWideFileTightensTheFilesEnvelopeButCannotBeLoosenedByIt) {
    test::LabEnvelopeFile lab;
    lab.write(R"({"MaxVoltage": 3})");
    const QByteArray before = download();
    const CtlRun run = ctl({"upload", fileWith({{"MaxVoltage", 100}})});
    EXPECT_EQ(run.exitCode, 13);
    EXPECT_EQ(run.err, kRefusal);
    EXPECT_EQ(download(), before);

    // With 6 against 100 the same 5 V passes, so the refusal above came from the lab-wide limit
    // alone.
    lab.write(R"({"MaxVoltage": 6})");
    const CtlRun within = ctl({"upload", fileWith({{"MaxVoltage", 100}})});
    EXPECT_EQ(within.exitCode, 0) << within.err.toStdString();
    EXPECT_EQ(within.out, "uploaded and verified; output started\n");
}

}  // namespace
}  // namespace orvex
