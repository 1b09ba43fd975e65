/*
 * Runs the built orvexq7ctl as a separate process against simulator processes and checks what a
 * user or a script sees: exit code, standard output, error output and files. Single runs come from
 * a table, where a case may do without a simulator. Tests of several steps share one simulator
 * through a fixture, so an upload can be judged by a later download or status. A last table has
 * the simulator refuse or garble its answers and checks that no file is left behind.
 */
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <optional>

#include "core/files/config_file.h"
#include "core/model/instrument.h"
#include "ctl/ctl_messages.h"
#include "support/comma_decimal_locale.h"
#include "support/sim_process.h"

namespace orvex {
namespace {

// An exit code of -1 means that the program hung or crashed; the failure has then been reported
// already.
struct CtlRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the tool once and waits for it. A locale, when given, is set for the child process alone,
// so the test's own number formatting stays as it was.
CtlRun runCtl(int port, const QStringList& arguments, const QString& locale = {}) {
    QProcess ctl;
    if (!locale.isEmpty()) {
        // Starts from the environment of the test, because a new QProcessEnvironment is empty and
        // the tool would lose its search paths.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables, whatever the machine has set.
        environment.insert("LC_ALL", locale);
        ctl.setProcessEnvironment(environment);
    }
    ctl.start(QStringLiteral(ORVEXQ7CTL_PATH),
              QStringList{"--port", QString::number(port)} + arguments);
    CtlRun run;
    // Longer than any --timeout used here, so that a hang shows as a failure, not as a wait.
    if (!ctl.waitForFinished(20000) || ctl.exitStatus() != QProcess::NormalExit) {
        ctl.kill();
        ctl.waitForFinished(5000);
        ADD_FAILURE() << "orvexq7ctl did not finish: " << arguments.join(' ').toStdString();
        return run;
    }
    run.exitCode = ctl.exitCode();
    run.out = QString::fromUtf8(ctl.readAllStandardOutput());
    // The program's name is taken off, so the cases state just the message.
    run.err = test::withoutProgramName(ctl.readAllStandardError());
    return run;
}

// A port on which nobody listens: one the system just handed out and took back.
int unusedPort() {
    QTcpServer probe;
    // Port 0 lets the system choose a free one.
    probe.listen(QHostAddress::LocalHost, 0);
    // Read before the close, since a server that no longer listens reports port 0.
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// One call of the tool and what must come of it. The output need only contain outContains, and an
// empty text is contained in anything. The error text is compared whole, with PORT standing for
// the number known only at run time.
struct OneRunCase {
    const char* name;
    std::optional<QStringList> simArguments;  // none: no simulator at all
    QStringList ctlArguments;
    int exitCode;
    QString outContains;
    QString err;
};

void PrintTo(const OneRunCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlOneRun : public ::testing::TestWithParam<OneRunCase> {};

TEST_P(CtlOneRun, ExitsAndReportsAsExpected) {
    const OneRunCase& c = GetParam();
    // Declared outside the block that starts it, so that the simulator lives until the tool has
    // run.
    std::optional<test::SimProcess> sim;
    // Stays in use when the case has no simulator; the tool then finds nobody listening.
    int port = unusedPort();
    if (c.simArguments) {
        sim.emplace(*c.simArguments);
        ASSERT_NE(sim->port(), 0) << "the simulator did not start";
        port = sim->port();
    }
    const CtlRun run = runCtl(port, c.ctlArguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.out.contains(c.outContains)) << run.out.toStdString();
    // A copy is changed, because replace works in place and the case is const.
    EXPECT_EQ(run.err, QString(c.err).replace("PORT", QString::number(port)));
}

const QString kDefaultPin = QString::number(ORVEXQ7_DEFAULT_PIN);
// A PIN sure to differ from the one built in: 2 when that is 1, otherwise 1.
const QString kOtherPin = QString::number(ORVEXQ7_DEFAULT_PIN == 1 ? 2 : 1);

// An empty QStringList starts a simulator without options, while std::nullopt starts none. The
// condition bytes 13 and 10 read bit by bit: 13 is 8 + 4 + 1, which gives Imon, FPGAgen and
// Enable, and 10 is 8 + 2, of which the 2 gives RelayClosed and the 8 sets none of the printed
// flags. The option of another command ends with code 1 and not 2, so it is refused before the
// missing instrument is noticed.
INSTANTIATE_TEST_SUITE_P(
    Cases, CtlOneRun,
    ::testing::Values(
        OneRunCase{"Status",
                   QStringList{},
                   {"status"},
                   0,
                   "revision: M2,F1\nserial: 712345\nactive: Stopped\nVmon: false\nImon: false\n"
                   "FPGAgen: false\nFPGArun: false\nEnable: true\nFrontPanelFreeRun: false\n"
                   "RelayClosed: true\nFrontPanelChanged: false\n",
                   ""},
        // CR and LF as condition bytes, read through the TCP link.
        OneRunCase{"RawConditionBytes",
                   QStringList{"--condition", "13,10"},
                   {"status"},
                   0,
                   "Vmon: false\nImon: true\nFPGAgen: true\nFPGArun: false\nEnable: true\n"
                   "FrontPanelFreeRun: false\nRelayClosed: true\nFrontPanelChanged: false\n",
                   ""},
        OneRunCase{"WrongPin", QStringList{}, {"--pin", kOtherPin, "status"}, 4, "", "BAD PIN\n"},
        OneRunCase{"PinIgnoredWithoutPinRevision",
                   QStringList{"--revision", "M1,F0", "--pin", kDefaultPin},
                   {"--pin", kOtherPin, "status"},
                   0,
                   "revision: M1,F0\n",
                   ""},
        OneRunCase{"Unreachable",
                   std::nullopt,
                   {"status"},
                   2,
                   "",
                   "instrument not reachable at 127.0.0.1:PORT\n"},
        OneRunCase{"Silent",
                   QStringList{"--silent-at", "1"},
                   {"--timeout", "1", "status"},
                   3,
                   "",
                   "timeout\n"},
        // Refused before any connection: nobody listens.
        OneRunCase{"OptionOfAnotherCommand",
                   std::nullopt,
                   {"status", "--svg", "x.svg"},
                   1,
                   "",
                   "status does not take --svg\n"},
        OneRunCase{"Stop", QStringList{}, {"stop"}, 0, "output stopped\n", ""},
        OneRunCase{"Run", QStringList{}, {"run"}, 0, "output started\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// GoogleTest builds a new fixture for each test, so each one begins with an empty folder and a
// simulator at its defaults. Within a test the simulator keeps its state from one run of the tool
// to the next.
class CtlWithSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_NE(sim_.port(), 0) << "the simulator did not start";
    }

    CtlRun ctl(const QStringList& arguments, const QString& locale = {}) {
        return runCtl(sim_.port(), arguments, locale);
    }

    QString path(const QString& name) const { return dir_.filePath(name); }

    // Fetches what the instrument holds now, through the tool and a file. The same file name is
    // used again, so a later call replaces the earlier download.
    SettingsSnapshot download() {
        const QString file = path("download.orvexq7");
        const CtlRun run = ctl({"download", file});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // With a file named, standard output has to stay empty.
        EXPECT_EQ(run.out, "");
        const auto snapshot = configFile::read(file);
        EXPECT_TRUE(snapshot.has_value());
        // A file that cannot be read gives an empty snapshot, so callers check the parts they use
        // before they dereference them.
        return snapshot.value_or(SettingsSnapshot{});
    }

    // The file is closed when the function returns, so its contents are on disk before the tool is
    // given the path.
    QString write(const QString& name, const QByteArray& contents) {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return file.fileName();
    }

    QTemporaryDir dir_;
    test::SimProcess sim_;
};

TEST_F(CtlWithSim, DownloadWritesTheSimulatorsDefaultsToAFileOrStandardOutput) {
    const SettingsSnapshot snapshot = download();
    // The parts of a snapshot are optional; stopping here keeps the lines below from dereferencing
    // an absent one.
    ASSERT_TRUE(snapshot.Train && snapshot.Event && snapshot.Event->size() == 20);
    EXPECT_EQ(snapshot.Train->Type, "mixed");
    EXPECT_EQ(snapshot.Train->Delay, 5000);
    EXPECT_EQ(snapshot.Train->Dur, 50000);
    EXPECT_EQ(snapshot.Train->Level, 1000);
    // Two steps: the list of events is optional and so is each entry in it. Index 0 is event 1.
    const EventRecord& first = *(*snapshot.Event)[0];
    EXPECT_EQ(first.Type, "biphasic");
    EXPECT_EQ(first.Amp1, 1000000);
    EXPECT_EQ(first.Amp2, -1000000);
    EXPECT_EQ(first.Period, 10000);

    // Without a file name the same text goes to standard output, so decoding it must give the same
    // settings as the file.
    const CtlRun toStdout = ctl({"download"});
    EXPECT_EQ(toStdout.exitCode, 0);
    const auto decoded = configFile::decode(toStdout.out.toUtf8());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->Train, snapshot.Train);
    EXPECT_EQ(decoded->Event, snapshot.Event);
}

TEST_F(CtlWithSim, UploadedSettingsComeBackClamped) {
    // Starts from what the instrument holds, so that the edits below are the only differences.
    SettingsSnapshot changed = download();
    ASSERT_TRUE(changed.Train && changed.Event && changed.Event->size() == 20);
    changed.Train->Delay = 7000;
    changed.Train->Quantity = 0;  // at least one train
    EventRecord& second = *(*changed.Event)[1];
    second.Type = "monophasic";
    second.Amp1 = -2500000;
    second.Delay = 1e12;  // beyond 26 hours
    EventRecord& third = *(*changed.Event)[2];
    third.Dur1 = 2500;
    third.Dur2 = 100;  // biphasic: follows Dur1
    const CtlRun upload = ctl({"upload", write("changed.orvexq7", configFile::encode(changed))});
    ASSERT_EQ(upload.exitCode, 0) << upload.err.toStdString();

    const SettingsSnapshot back = download();
    ASSERT_TRUE(back.Train && back.Event && back.Event->size() == 20);
    EXPECT_EQ(back.Train->Delay, 7000);
    // The 0 from above has been raised to the smallest number allowed.
    EXPECT_EQ(back.Train->Quantity, 1);
    const EventRecord& secondBack = *(*back.Event)[1];
    EXPECT_EQ(secondBack.Type, "monophasic");
    EXPECT_EQ(secondBack.Amp1, -2500000);
    // The limit of 26 hours in microseconds: 26 x 3600 x 1000000 = 93600000000.
    EXPECT_EQ(secondBack.Delay, 93600000000.0);
    EXPECT_EQ((*back.Event)[2]->Dur1, 2500);
    // The 100 written to the file is gone: the second phase has taken the 2500 of the first.
    EXPECT_EQ((*back.Event)[2]->Dur2, 2500);
}

TEST_F(CtlWithSim, UploadUnderACommaLocaleSendsFractionsWithThePoint) {
    QString locale;
    {
        // Looks for an installed locale that writes decimals with a comma. Just its name leaves
        // this block, to be handed to the tool; without such a locale the test is skipped, as it
        // could show nothing.
        const test::CommaDecimalLocale probe;
        if (!probe.active()) GTEST_SKIP() << test::CommaDecimalLocale::kSkipReason;
        locale = QString::fromLatin1(probe.name());
    }
    SettingsSnapshot changed = download();
    ASSERT_TRUE(changed.Train);
    // A third of a second has no finite decimal form, so it must travel with a fraction. A value
    // such as 5000 would look the same in both locales.
    changed.Train->Period = 1e6 / 3;
    const CtlRun upload =
        ctl({"upload", write("fraction.orvexq7", configFile::encode(changed))}, locale);
    ASSERT_EQ(upload.exitCode, 0) << upload.err.toStdString();
    // The download runs under the comma locale too, so that reading and writing are both put to
    // the test.
    const CtlRun back = ctl({"download"}, locale);
    ASSERT_EQ(back.exitCode, 0) << back.err.toStdString();
    const auto snapshot = configFile::decode(back.out.toUtf8());
    ASSERT_TRUE(snapshot && snapshot->Train);
    // Eight decimals survive the way there and back.
    EXPECT_EQ(snapshot->Train->Period, 333333.33333333);
}

TEST_F(CtlWithSim, DangerousOutputStartsOnlyWithTheFlag) {
    SettingsSnapshot dangerous = download();
    ASSERT_TRUE(dangerous.Train);
    dangerous.Train->Level = 40000000;  // 40 V
    const QString file = write("dangerous.orvexq7", configFile::encode(dangerous));

    // The first attempt goes without the flag and has to leave the output off, as the status below
    // confirms.
    const CtlRun refused = ctl({"upload", file});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.err,
              "dangerous output not confirmed: pass --allow-dangerous-output to start it\n");
    EXPECT_TRUE(ctl({"status"}).out.contains("active: Stopped\n"));

    // The same file on the same simulator, so the flag alone makes the difference.
    const CtlRun confirmed = ctl({"--allow-dangerous-output", "upload", file});
    EXPECT_EQ(confirmed.exitCode, 0) << confirmed.err.toStdString();
    EXPECT_EQ(confirmed.out, "uploaded and verified; output started\n");
    EXPECT_TRUE(ctl({"status"}).out.contains("active: Generating dangerous pulses\n"));
}

TEST_F(CtlWithSim, AFileThatIsNotAConfigurationFileChangesNothing) {
    // The changed delay is a marker: had the upload gone through, the download at the end would
    // show 7000 instead of the default 5000.
    SettingsSnapshot changed = download();
    ASSERT_TRUE(changed.Train);
    changed.Train->Delay = 7000;
    QByteArray contents = configFile::encode(changed);
    // Only the model name differs and the settings stay well formed, so the refusal has to come
    // from the header.
    contents.replace("Orvex Model Q7", "Orvex Model Q6");
    const QString file = write("other.orvexq7", contents);

    const CtlRun upload = ctl({"upload", file});
    EXPECT_EQ(upload.exitCode, 5);
    EXPECT_EQ(upload.err, "not a configuration file: " + file + "\n");
    EXPECT_EQ(download().Train->Delay, 5000);
}

TEST_F(CtlWithSim, TriggerAndRelayCommandsReachTheInstrument) {
    // For the trigger just the acceptance is checked.
    EXPECT_EQ(ctl({"trigger", "once"}).exitCode, 0);
    // The relay is closed to begin with, so opening it first makes both commands cause a change
    // that the status can show.
    EXPECT_EQ(ctl({"relay", "open"}).exitCode, 0);
    EXPECT_TRUE(ctl({"status"}).out.contains("RelayClosed: false\n"));
    EXPECT_EQ(ctl({"relay", "close"}).exitCode, 0);
    EXPECT_TRUE(ctl({"status"}).out.contains("RelayClosed: true\n"));
}

TEST_F(CtlWithSim, APartialFileIsRefusedUnlessAskedAndThenChangesOnlyWhatItNames) {
    SettingsSnapshot before = download();
    ASSERT_TRUE(before.Train && before.Event && (*before.Event)[0]);
    (*before.Event)[0]->Amp1 = 1234000;
    // Gives event 1 an amplitude that is not the default. A partial upload that filled its gaps
    // with defaults would set it back to 1000000, which the last check would catch.
    ASSERT_EQ(ctl({"upload", write("full.orvexq7", configFile::encode(before))}).exitCode, 0);
    // Read again, so that later comparisons use the values as the instrument holds them, not as
    // they were sent.
    before = download();
    // A header line and a single setting; the other sections are absent.
    const QString partial =
        write("partial.orvexq7", configFile::kHeader.toUtf8() + "\n{\"Train\":{\"Delay\":4242}}\n");

    const CtlRun refused = ctl({"upload", partial});
    EXPECT_EQ(refused.exitCode, 5);
    EXPECT_EQ(refused.err, "not a complete configuration file: missing Config, EventList, Event\n");
    // Comparing the whole snapshot shows that the refused file changed nothing, its own delay
    // included.
    EXPECT_EQ(download(), before);

    const CtlRun applied = ctl({"--partial", "upload", partial});
    EXPECT_EQ(applied.exitCode, 0) << applied.err.toStdString();
    // What the instrument held before, with the one named setting replaced, is the full
    // expectation.
    SettingsSnapshot expected = before;
    expected.Train->Delay = 4242;
    const SettingsSnapshot after = download();
    EXPECT_EQ(after, expected);
    EXPECT_EQ((*after.Event)[0]->Amp1, 1234000);
}

// An instrument that refuses or garbles every setting: the tool fails and writes nothing.
struct HostileCase {
    const char* name;
    const char* simOption;
    QStringList command;  // FILE stands for a file in the test's folder
    int exitCode;
    QString errStart;
};

class CtlHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(CtlHostile, FailsAndWritesNothing) {
    const HostileCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString upload = dir.filePath("upload.orvexq7");
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A good file, so that a failed upload can only be due to the instrument.
        file.write(configFile::encode(Instrument().getSettings()));
    }
    const QString downloaded = dir.filePath("download.orvexq7");
    QStringList arguments = c.command;
    // The search is case-sensitive and DOWNLOAD does not contain UPLOAD, so neither the command
    // words nor the other placeholder are hit.
    arguments.replaceInStrings("UPLOAD", upload);
    arguments.replaceInStrings("DOWNLOAD", downloaded);

    test::SimProcess sim({c.simOption});
    ASSERT_NE(sim.port(), 0) << "the simulator did not start";
    const CtlRun run = runCtl(sim.port(), arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.err.startsWith(c.errStart)) << run.err.toStdString();
    // However many settings fail, they are summed up in one line.
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    // Not even an incomplete file may appear, since someone could take it for a good download and
    // upload it later.
    EXPECT_FALSE(QFile::exists(downloaded));
    // Covers the download to standard output, where a partly printed configuration would do the
    // same harm as a partly written file.
    EXPECT_EQ(run.out, "");
}

// Code 4 stands for a refusal and code 11 for answers that are not usable numbers. The expected
// texts stop before the count, so they hold for a download and an upload alike. An upload can fail
// on such answers too, because it reads back what it wrote.
INSTANTIATE_TEST_SUITE_P(Cases, CtlHostile,
                         ::testing::Values(HostileCase{"BadPinDownload",
                                                       "--bad-pin-always",
                                                       {"download", "DOWNLOAD"},
                                                       4,
                                                       "BAD PIN: the instrument refused "},
                                           HostileCase{"BadPinDownloadToStdout",
                                                       "--bad-pin-always",
                                                       {"download"},
                                                       4,
                                                       "BAD PIN: the instrument refused "},
                                           HostileCase{"BadPinUpload",
                                                       "--bad-pin-always",
                                                       {"upload", "UPLOAD"},
                                                       4,
                                                       "BAD PIN: the instrument refused "},
                                           HostileCase{"BadPinPartialUpload",
                                                       "--bad-pin-always",
                                                       {"--partial", "upload", "UPLOAD"},
                                                       4,
                                                       "BAD PIN: the instrument refused "},
                                           HostileCase{"NanDownload",
                                                       "--nan-values",
                                                       {"download", "DOWNLOAD"},
                                                       11,
                                                       "the instrument answered "},
                                           HostileCase{"NanUpload",
                                                       "--nan-values",
                                                       {"upload", "UPLOAD"},
                                                       11,
                                                       "the instrument answered "}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvex
