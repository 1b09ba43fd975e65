// The output starts only by the operator's action, onto settings the instrument was proven to
// hold: orvexq7ctl against simulators that cut the link, answer early, refuse or hold otherwise.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "core/files/config_file.h"
#include "core/model/instrument.h"
#include "support/sim_process.h"

namespace orvex {
namespace {

// The exit code stays -1 when the program did not finish, a value that no case expects.
struct CtlResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program to its end and keeps what it printed. The program's own timeout of 8
// seconds lies well under the 20 seconds waited here, so a silent instrument ends as the tool's
// error and not as a hang.
CtlResult ctl(int port, const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(ORVEXQ7CTL_PATH),
                  QStringList{"--port", QString::number(port), "--timeout", "8"} + arguments);
    CtlResult run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        // The killed process is waited for, because a QProcess must not be destroyed while its
        // program still runs.
        process.waitForFinished(5000);
        // ADD_FAILURE marks the test as failed and goes on; an ASSERT would not compile in a
        // function that returns a value.
        ADD_FAILURE() << "orvexq7ctl did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// What the simulator's output does now, as its status says.
QString activity(int port) {
    // A second run of the program, on a new connection, asks the simulator itself. The check
    // therefore rests on the state of the output and not on what the first run claimed.
    const CtlResult status = ctl(port, {"status"});
    for (const QString& line : status.out.split('\n')) {
        // Drops the eight characters of "active: ", so "active: Stopped" gives "Stopped".
        if (line.startsWith("active: ")) return line.mid(8);
    }
    // This text equals no expected activity, so a failed status shows up in the comparison
    // together with its error output.
    return "(no status: " + status.err + ")";
}

SettingsSnapshot safeSettings() {
    return Instrument().getSettings();
}

// A uniform train of event 1 at 50 V: the simulator asks before it starts it.
SettingsSnapshot dangerousSettings() {
    Instrument model;
    model.Train.Type = QString("uniform");
    model.EventList.Uniform = 1;
    // Amplitudes are in microvolts: 50000000 is 50 V, with the second phase as far below zero.
    model.event(1).Amp1 = 50000000;
    model.event(1).Amp2 = -50000000;
    return model.getSettings();
}

// One run of the tool against a simulator started with simOptions. An empty file function stands
// for the safe settings. The text in errStart is looked for right after the program's name, and an
// empty one demands that nothing at all is printed as an error.
struct SafetyCase {
    const char* name;
    QStringList simOptions;
    std::function<SettingsSnapshot()> file;  // for FILE in the command
    QStringList command;
    int exitCode;
    QString errStart;
    QString activityAfter;
};

class CtlOutputSafety : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(CtlOutputSafety, StartsOnlyWhatTheInstrumentProvedItHolds) {
    const SafetyCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("settings.orvexq7");
    {
        // The inner block closes the file, and so writes out its buffer, before the program opens
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is written for run and stop too, which do not use it; that keeps one path
        // through the test for all cases.
        file.write(configFile::encode(c.file ? c.file() : safeSettings()));
    }
    // A simulator of its own for each case, so that no output or setting is left over from another
    // one. A port of 0 means that it did not come up.
    test::SimProcess sim(c.simOptions);
    ASSERT_NE(sim.port(), 0) << "the simulator did not start";
    QStringList command = c.command;
    // Replaces the text inside each argument, case-sensitively, so the lower-case words of the
    // command stay as they are.
    command.replaceInStrings("FILE", path);
    const CtlResult run = ctl(sim.port(), command);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    // Kept apart because a prefix test with an empty text would accept any error output.
    if (c.errStart.isEmpty()) {
        EXPECT_EQ(run.err, "");
    } else {
        EXPECT_TRUE(run.err.startsWith("orvexq7ctl: " + c.errStart)) << run.err.toStdString();
    }
    // Asked last and of the same simulator, which therefore has to accept a new connection even
    // after it cut the one before.
    EXPECT_EQ(activity(sim.port()), c.activityAfter);
}

// An empty pair of braces in third place is an empty function, so those cases upload the safe
// settings. The 216 commands are the writes of a whole upload, all of them answered with a
// question mark. In the refused-stop cases the output is "Stopped" because the simulator begins
// that way. The early answer ends in success with pulses running, so it must not be taken for the
// answer to the start itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, CtlOutputSafety,
    ::testing::Values(SafetyCase{"CutAtTheConfirmation",
                                 {"--close-on", "ok"},
                                 dangerousSettings,
                                 {"--allow-dangerous-output", "upload", "FILE"},
                                 10,
                                 "the link dropped during the upload",
                                 "Stopped"},
                      SafetyCase{"CutAtTheStart",
                                 {"--close-on", "s a r"},
                                 {},
                                 {"run"},
                                 10,
                                 "the link dropped; the output was not started",
                                 "Stopped"},
                      SafetyCase{"AnEarlyAnswerToTheStartIsNoStart",
                                 {"--early-start-answer"},
                                 {},
                                 {"upload", "FILE"},
                                 0,
                                 "",
                                 "Generating pulses"},
                      SafetyCase{"WritesAnsweredWithAQuestionMark",
                                 {"--question-writes"},
                                 {},
                                 {"upload", "FILE"},
                                 4,
                                 "the instrument did not take 216 commands",
                                 "Stopped"},
                      SafetyCase{"ASettingHeldDifferently",
                                 {"--clamp-train-delay", "1000"},
                                 {},
                                 {"upload", "FILE"},
                                 9,
                                 "the instrument holds other settings; the output was not started",
                                 "Stopped"},
                      SafetyCase{"ARefusedStopSendsNoSetting",
                                 {"--refuse-stop"},
                                 {},
                                 {"upload", "FILE"},
                                 4,
                                 "BAD PIN: the instrument refused the stop; no setting was sent",
                                 "Stopped"},
                      SafetyCase{"AStopRefusedIsAFailure",
                                 {"--refuse-stop"},
                                 {},
                                 {"stop"},
                                 4,
                                 "could not stop: BAD PIN",
                                 "Stopped"},
                      SafetyCase{"AnUnknownUniformEventIsSentAndComparedAsTwenty",
                                 {},
                                 [] {
                                     SettingsSnapshot s = safeSettings();
                                     // There are 20 events, so 25 names none of them. The upload
                                     // must still pass its comparison; sending one number and
                                     // expecting the other back would end with exit code 9, as for
                                     // a setting held differently.
                                     s.EventList->Uniform = 25;
                                     return s;
                                 },
                                 {"upload", "FILE"},
                                 0,
                                 "",
                                 "Generating pulses"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CtlOutputSafety, AStopWithAnotherLocalPinIsSentAndTheRefusalSaid) {
    test::SimProcess sim;
    ASSERT_NE(sim.port(), 0);
    // The output has to run first, or finding it unstopped at the end would prove nothing.
    ASSERT_EQ(ctl(sim.port(), {"run"}).exitCode, 0);
    // The run before it gave no PIN and was accepted, so the refusal here comes from the 9999
    // alone.
    const CtlResult stop = ctl(sim.port(), {"--pin", "9999", "stop"});
    EXPECT_EQ(stop.exitCode, 4);
    // This file's helper keeps the program's name in the error output, so the whole line is
    // compared with it.
    EXPECT_EQ(stop.err, "orvexq7ctl: could not stop: BAD PIN\n");
    EXPECT_EQ(activity(sim.port()), "Generating pulses");
}

}  // namespace
}  // namespace orvex
