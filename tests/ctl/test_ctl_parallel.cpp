/*
 * Runs the built orvexq7ctl with more than one --address and checks how the results are told
 * apart, in plain text, in JSON and in errors. The fixture starts two simulators, and their ports
 * give both the arguments and the expected headings. The last test needs no simulator, because the
 * tool has to refuse before it connects.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "ctl/ctl_messages.h"
#include "support/sim_process.h"

namespace {

struct ParallelRun {
    int exitCode = -1;
    QString out, err;
};

ParallelRun runCtl(const QStringList& args) {
    QProcess ctl;
    ctl.start(ORVEXQ7CTL_PATH, args);
    // A crashed program also counts as not finished, since its exit code would mean nothing.
    if (!ctl.waitForFinished(20000) || ctl.exitStatus() != QProcess::NormalExit) {
        ctl.kill();
        ctl.waitForFinished(5000);
        ADD_FAILURE() << "orvexq7ctl did not finish";
        return {};
    }
    return {ctl.exitCode(), QString::fromUtf8(ctl.readAllStandardOutput()),
            orvex::test::withoutProgramName(ctl.readAllStandardError())};
}

class CtlTwoAddresses : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running against port 0.
        ASSERT_NE(first.port(), 0);
        ASSERT_NE(second.port(), 0);
    }
    QString address(const orvex::test::SimProcess& sim) const {
        return "127.0.0.1:" + QString::number(sim.port());
    }
    orvex::test::SimProcess first, second;
};

TEST_F(CtlTwoAddresses, StatusOfBothIsPrintedUnderEachAddress) {
    const ParallelRun run =
        runCtl({"--address", address(first), "--address", address(second), "status"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const qsizetype a = run.out.indexOf(address(first) + "\n");
    const qsizetype b = run.out.indexOf(address(second) + "\n");
    ASSERT_GE(a, 0) << run.out.toStdString();
    // The blocks follow the order of the command line, not the order in which the answers come in.
    ASSERT_GT(b, a);
    EXPECT_EQ(run.out.count("revision: "), 2);
}

TEST_F(CtlTwoAddresses, JsonStatusOfBothIsOneObjectALineEachWithItsAddress) {
    const ParallelRun run =
        runCtl({"--json", "--address", address(first), "--address", address(second), "status"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList addresses;
    // The output ends in a newline, which would otherwise give an empty last line that is no JSON.
    for (const QString& line : run.out.split('\n', Qt::SkipEmptyParts)) {
        QJsonParseError error;
        const QJsonDocument object = QJsonDocument::fromJson(line.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        addresses << object["address"].toString();
        EXPECT_TRUE(object["serial"].isDouble());
    }
    EXPECT_EQ(addresses, (QStringList{address(first), address(second)}));
}

TEST_F(CtlTwoAddresses, StopReachesBothAndAnUnreachableOneFailsTheRun) {
    EXPECT_EQ(runCtl({"--address", address(first), "--address", address(second), "stop"}).exitCode,
              0);
    // The address with port 1 stands for an instrument that is not there. One failure is enough to
    // fail the run, with the code for an unreachable instrument, and the error begins with the
    // address it belongs to.
    const ParallelRun partly =
        runCtl({"--timeout", "2", "--address", address(first), "--address", "127.0.0.1:1", "stop"});
    EXPECT_EQ(partly.exitCode, 2);
    EXPECT_TRUE(partly.err.startsWith("127.0.0.1:1: ")) << partly.err.toStdString();
}

TEST(CtlAddresses, OnlyStopAndStatusTakeSeveral) {
    // Neither address needs a listener: exit code 1 instead of 2 shows that the refusal comes
    // before any attempt to connect.
    const ParallelRun run = runCtl({"--address", "127.0.0.1:1", "--address", "127.0.0.1:2", "run"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "only stop and status take more than one --address\n");
}

}  // namespace
