/*
 * Runs CtlSession inside the test process against a fake instrument that notes each line it
 * receives. Besides exit code and messages, the tests can therefore check what was sent, in which
 * order and over how many connections. The usual path is to set the answers in the fake, build a
 * request for its port, run the session to its finished signal and then look at the received
 * lines. Refusals are proven by the absence of connections or of lines that begin with "s ".
 */
#include "ctl/ctl_session.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include "core/files/config_file.h"
#include "ctl/fake_instrument.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

using Lines = std::vector<QByteArray>;

// The two texts are filled through the session's streams while it runs; -1 remains if it never
// finishes.
struct SessionResult {
    int exitCode = -1;
    QString out;
    QString err;
};

// Drives one session to its end. The result and the streams are declared before the session that
// writes to them, so they outlive it.
SessionResult runSession(CtlRequest request) {
    SessionResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    CtlSession session(std::move(request), out, err);
    bool done = false;
    // Connected before the start, so that a session which ends at once, as for a wrong request, is
    // not missed.
    QObject::connect(&session, &CtlSession::finished, [&](int code) {
        result.exitCode = code;
        done = true;
    });
    session.start();
    // The wait is bounded and a timeout is recorded as a failure, so a session that hangs does not
    // hang the test.
    EXPECT_TRUE(test::waitUntil([&] { return done; }));
    return result;
}

// A request that is good as it stands, apart from what the caller changes. The timeout of 5
// seconds applies to a fake that answers at once and so is not reached in a normal run.
CtlRequest requestFor(const test::FakeInstrument& peer, QString command, QStringList args = {}) {
    CtlRequest request;
    request.port = peer.port();
    request.timeoutSeconds = 5;
    request.command = std::move(command);
    request.args = std::move(args);
    return request;
}

// A revision without PIN, so that the lines on the wire are the commands themselves.
void identifyAs(test::FakeInstrument& peer, const QByteArray& revision) {
    peer.values["g r"] = revision;
    // The answer to the read of the serial number.
    peer.values["g m 1 6"] = "4321";
}

TEST(CtlSession, StatusSendsOnlyItsReadsAndPrintsEveryNamedFlag) {
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    peer.values["g a"] = "Stopped";
    // Byte 1: bit 6 (unnamed), Imon and Enable; byte 2: bit 6 (unnamed) and RelayClosed.
    peer.values["g c"] = QByteArray{} + char(0x40 | 0x08 | 0x01) + char(0x40 | 0x02);

    const SessionResult result = runSession(requestFor(peer, "status"));

    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(result.err, "");
    // The whole text is compared, so a line for one of the unnamed bits would fail the test.
    EXPECT_EQ(result.out,
              "revision: M1,F1\nserial: 4321\nactive: Stopped\nVmon: false\nImon: true\n"
              "FPGAgen: false\nFPGArun: false\nEnable: true\nFrontPanelFreeRun: false\n"
              "RelayClosed: true\nFrontPanelChanged: false\n");
    // The exact list in its exact order: four reads and no write, so asking for the status cannot
    // disturb a running output.
    EXPECT_EQ(peer.received(), (Lines{"g m 1 6", "g r", "g a", "g c"}));
}

TEST(CtlSession, ARevisionReadWithoutAnswerIsReported) {
    test::FakeInstrument peer;  // answers "g r" with its echo and "*" alone
    const SessionResult result = runSession(requestFor(peer, "status"));
    EXPECT_EQ(result.exitCode, int(CtlExit::NoAnswer));
    EXPECT_EQ(result.err,
              QString("no revision from the instrument at 127.0.0.1:%1\n").arg(peer.port()));
    // The session ends at the missing revision; the reads of activity and condition do not follow.
    EXPECT_EQ(peer.received(), (Lines{"g m 1 6", "g r"}));
}

struct UploadCase {
    const char* name;
    bool allowDangerousOutput;
    int exitCode;
    QString err;
};

void PrintTo(const UploadCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlSessionUpload : public ::testing::TestWithParam<UploadCase> {};

// Checks the full course of an upload on the wire, both with and without leave for a dangerous
// output. The two cases send the same lines up to the start and differ in the last one.
TEST_P(CtlSessionUpload, StopsSendsTheFilesSettingsAndStartsAgain) {
    const UploadCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("upload.orvexq7");
    {
        // Builds the file in a block of its own, which closes it before the session reads it.
        Instrument scratch;
        SettingsSnapshot snapshot = scratch.getSettings();
        snapshot.Train->Delay = 7000;
        EventRecord& first = *(*snapshot.Event)[0];
        first.Type = "biphasic";
        first.Dur1 = 300;
        first.Dur2 = 999;  // a biphasic pulse's second phase is as long as its first
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(configFile::encode(snapshot));
    }

    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    // The fake answers the start with a question, so the session has to decide whether to confirm
    // it.
    peer.values["s a r"] = "or anything else to cancel";
    // The read-back is compared with what was sent, so the fake has to answer with the values
    // written to it.
    peer.rememberWrites = true;
    CtlRequest request = requestFor(peer, "upload", {path});
    request.allowDangerousOutput = c.allowDangerousOutput;
    const SessionResult result = runSession(request);

    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.err, c.err);
    // The start is sent in both cases, because the question comes only in answer to it. Without
    // consent nothing follows; with consent "ok" does.
    Lines expectedEnd{"s a r"};
    if (c.allowDangerousOutput) expectedEnd.push_back("ok");
    // Stop, every setting, every setting read back, and only then the start.
    const Lines& lines = peer.received();
    // Two identity reads, one stop and 216 writes come first, so the read-back begins at index 219
    // and the start follows at index 435.
    const size_t readBack = 2 + 1 + 216;
    // Must stop the test when the count is wrong, because the iterator ranges below would run past
    // the end. The total is 436 lines when refused and 437 when confirmed.
    ASSERT_EQ(lines.size(), readBack + 216 + expectedEnd.size());
    EXPECT_EQ(lines[2], "s a s");
    EXPECT_TRUE(std::all_of(lines.begin() + 3, lines.begin() + qsizetype(readBack),
                            [](const QByteArray& line) { return line.startsWith("s m "); }));
    EXPECT_TRUE(std::all_of(lines.begin() + qsizetype(readBack),
                            lines.begin() + qsizetype(readBack + 216),
                            [](const QByteArray& line) { return line.startsWith("g m "); }));
    EXPECT_EQ(Lines(lines.begin() + qsizetype(readBack + 216), lines.end()), expectedEnd);
    // Looks for a complete line, so a value that merely begins the same way does not count.
    const auto sent = [&lines](const QByteArray& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The train's delay, followed by the two phase lengths of event 1. The second phase goes out
    // as 300, so the 999 of the file was put right before sending and not left to the instrument.
    EXPECT_TRUE(sent("s m 7 1 7000"));
    EXPECT_TRUE(sent("s m 10 6 300"));
    EXPECT_TRUE(sent("s m 10 9 300"));
    EXPECT_FALSE(sent("s m 10 9 999"));
}

INSTANTIATE_TEST_SUITE_P(
    Consent, CtlSessionUpload,
    ::testing::Values(
        UploadCase{"Refused", false, int(CtlExit::NotConfirmed),
                   "dangerous output not confirmed: pass --allow-dangerous-output to start it\n"},
        UploadCase{"Confirmed", true, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CtlSession, ALinkDroppedMidUploadSendsItAgainWholeWithoutTheStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("upload.orvexq7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(configFile::encode(Instrument().getSettings()));
    }
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    peer.rememberWrites = true;
    // Two identity reads, the stop and 97 writes make 100 lines, so the cut falls in the middle of
    // the 216 writes.
    peer.closeAt = 100;  // identity, stop and 97 settings in
    const SessionResult result = runSession(requestFor(peer, "upload", {path}));

    // The settings did arrive in the end, yet the run does not count as a success, because the
    // output was left off.
    EXPECT_EQ(result.exitCode, int(CtlExit::LinkDropped));
    EXPECT_EQ(result.err,
              "the link dropped during the upload: every setting was sent again, the output was "
              "not started\n");
    // Checked first, because the second entry is used as an index below.
    ASSERT_EQ(peer.connectionStarts().size(), 2u);
    const Lines& lines = peer.received();
    // Each connection start is a position in the list of received lines, so this copy holds just
    // what came over the second connection.
    const Lines again(lines.begin() + qsizetype(peer.connectionStarts()[1]), lines.end());
    const auto count = [&again](const char* prefix) {
        return std::count_if(again.begin(), again.end(),
                             [prefix](const QByteArray& line) { return line.startsWith(prefix); });
    };
    // Every setting written and read back on the new connection; no start.
    EXPECT_EQ(count("s m "), 216);
    // The read of the serial number begins with "g m " as well, which accounts for the extra one.
    EXPECT_EQ(count("g m "), 1 + 216);  // the serial number, then the read-back
    EXPECT_EQ(std::count(again.begin(), again.end(), "s a r"), 0);
}

TEST(CtlSession, ALinkDroppedMidDownloadReadsItAgainWholeAndWritesTheFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    // A delay unlike the default shows that the file holds what the fake answered.
    peer.values["g m 7 1"] = "7000";
    peer.closeAt = 60;  // identity and some of the reads in
    const QString path = dir.filePath("download.orvexq7");
    const SessionResult result = runSession(requestFor(peer, "download", {path}));
    // The file is complete, but the exit code still tells a script that the link was lost on the
    // way.
    EXPECT_EQ(result.exitCode, int(CtlExit::LinkDropped));
    EXPECT_EQ(result.err, "the link dropped during the download: every setting was read again\n");
    EXPECT_EQ(peer.connections(), 2);
    const auto written = configFile::read(path);
    // The train section is optional, so it is checked before the delay is read.
    ASSERT_TRUE(written);
    ASSERT_TRUE(written->Train);
    EXPECT_EQ(written->Train->Delay, 7000);
}

// Answers a download cannot use: the value of the train's delay, and what the tool says.
struct UnusableAnswerCase {
    const char* name;
    QByteArray delay;
    CtlExit exit;
    QString err;
};

void PrintTo(const UnusableAnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class CtlUnusableAnswer : public ::testing::TestWithParam<UnusableAnswerCase> {};

TEST_P(CtlUnusableAnswer, FailsTheDownloadAndWritesNothing) {
    const UnusableAnswerCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    // Spoils one answer out of the whole download. That single value is enough to fail it, and the
    // messages count exactly one.
    peer.values["g m 7 1"] = c.delay;
    const QString path = dir.filePath("download.orvexq7");
    const SessionResult result = runSession(requestFor(peer, "download", {path}));
    EXPECT_EQ(result.exitCode, int(c.exit));
    EXPECT_EQ(result.err, c.err);
    EXPECT_FALSE(QFile::exists(path));
}

// The long answer has 4 digits, 1048576 spaces and an x. Cutting it at a limit and reading the
// rest would yield a plausible 1000, so a cut line has to count as unreadable. The refusal is in
// mixed case and must still be known as a wrong PIN.
INSTANTIATE_TEST_SUITE_P(Answers, CtlUnusableAnswer,
                         ::testing::Values(
                             // Its first bytes alone would read as 1000.
                             UnusableAnswerCase{
                                 "AValueLineCutAtTheLineLimit",
                                 "1000" + QByteArray(1024 * 1024, ' ') + "x", CtlExit::Unreadable,
                                 "the instrument answered 1 values that cannot be read\n"},
                             UnusableAnswerCase{"OneReadRefused", "Bad Pin", CtlExit::BadPin,
                                                "BAD PIN: the instrument refused 1 commands\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CtlSession, AFileThatIsNotAConfigurationFileSendsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One good text serves for two of the files, so each of these differs from a valid upload in
    // just one way: its name or its length.
    const QByteArray good = configFile::encode(Instrument().getSettings());
    const std::vector<std::pair<QString, QByteArray>> files{
        {"settings.json", good},  // the right contents under a name without ".orvexq7"
        {"other.orvexq7", "Orvex Model Q6 Configuration File\n{}"},
        {"cut.orvexq7", good.left(good.size() / 2)},
    };
    // The missing file comes first, which the loop further down relies on to expect the system's
    // reason for that path alone.
    std::vector<QString> paths{dir.filePath("missing.orvexq7")};
    for (const auto& [name, contents] : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        paths.push_back(file.fileName());
    }

    // One fake for all the paths, so a single check at the end covers each of the runs.
    test::FakeInstrument peer;
    for (const QString& path : paths) {
        const SessionResult result = runSession(requestFor(peer, "upload", {path}));
        EXPECT_EQ(result.exitCode, int(CtlExit::NotConfigurationFile)) << path.toStdString();
        // A file that cannot be read at all says why.
        const QString why = path == paths.front() ? " (No such file or directory)" : "";
        EXPECT_EQ(result.err, "not a configuration file: " + path + why + "\n");
    }
    // The file is read and judged before the session connects, so a bad one does not even stop the
    // output.
    EXPECT_EQ(peer.connections(), 0);
}

// Event 2 played alone: five biphasic pulses of three 1 ms parts every 2 ms.
SettingsSnapshot cutPulses() {
    Instrument instrument;
    instrument.Train.Type = QString("uniform");
    // Only event 2 is played, so the timing problem is reported for that event and for no other.
    instrument.EventList.Uniform = 2;
    Event& e = instrument.event(2);
    e.Type = QString("biphasic");
    e.Quantity = 5;
    // In microseconds. The two phases and the interval add up to 3000, which is longer than the
    // period of 2000, so the next pulse would begin before this one has ended.
    e.Period = 2000;
    e.Dur1 = e.Intr = e.Dur2 = 1000;
    return instrument.getSettings();
}

// Shared by the whole and the partial upload, which have to explain the same conflict in the same
// words.
const QString kCutRefusal =
    "Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms\n"
    "nothing sent: the settings cannot play as drawn (--allow-timing-problems sends them "
    "anyway)\n";

TEST(CtlSession, SettingsThatCannotPlayAsDrawnAreSentOnlyWhenAllowed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("cut.orvexq7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(configFile::encode(cutPulses()));
    }
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    peer.rememberWrites = true;
    const SessionResult refused = runSession(requestFor(peer, "upload", {path}));
    EXPECT_EQ(refused.exitCode, int(CtlExit::TimingProblems));
    EXPECT_EQ(refused.err, kCutRefusal);
    // A complete file holds all that the check needs, so the refusal comes without a connection.
    EXPECT_EQ(peer.connections(), 0);

    // The same file again with the one flag set.
    CtlRequest allowed = requestFor(peer, "upload", {path});
    allowed.allowTimingProblems = true;
    const SessionResult sent = runSession(allowed);
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    const Lines& lines = peer.received();
    // The period of event 2 goes out as it stands in the file: the flag lets the settings through
    // and does not adjust them.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "s m 11 5 2000"), lines.end());
}

TEST(CtlSession, APartialUploadIsCheckedOverWhatTheInstrumentHoldsBeforeAnythingIsSent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("period.orvexq7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The null leaves event 1 alone, and of event 2 just the period is named. Taken by itself
        // that period conflicts with nothing; only together with the lengths held by the
        // instrument does a pulse of 3 ms meet a period of 2 ms.
        file.write(configFile::kHeader.toUtf8() + "\n{\"Event\": [null, {\"Period\": 2000}]}\n");
    }
    // The instrument plays event 2 alone, biphasic with 1 ms phases and interval.
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    peer.values["g m 7 0"] = "0";   // uniform
    peer.values["g m 4 0"] = "2";   // event 2
    peer.values["g m 11 2"] = "1";  // biphasic
    CtlRequest request = requestFor(peer, "upload", {path});
    // Without this the file would be refused as incomplete before its timing was looked at.
    request.partial = true;
    const SessionResult result = runSession(request);
    EXPECT_EQ(result.exitCode, int(CtlExit::TimingProblems)) << result.err.toStdString();
    EXPECT_EQ(result.err, kCutRefusal);
    const Lines& lines = peer.received();
    // Here a connection is needed, since the held values must be read first. The prefix covers the
    // stop as well as the writes, so a running output is not interrupted by an upload that is then
    // refused.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const QByteArray& line) { return line.startsWith("s "); }));
}

TEST(CtlSession, APartialUploadBeyondItsEnvelopeOverWhatTheInstrumentHoldsSendsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("loud.orvexq7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The amplitude is in microvolts and the envelope in volts: 5000000 is 5.0 V, above the
        // limit of 3.
        file.write(configFile::kHeader.toUtf8() +
                   "\n{\"Event\": [{\"Amp1\": 5000000}], \"Envelope\": {\"MaxVoltage\": 3}}\n");
    }
    // The instrument plays event 1 alone.
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    // With event 1 played alone, its new amplitude is one that would reach the output.
    peer.values["g m 7 0"] = "0";  // uniform
    peer.values["g m 4 0"] = "1";
    CtlRequest request = requestFor(peer, "upload", {path});
    request.partial = true;
    const SessionResult result = runSession(request);
    EXPECT_EQ(result.exitCode, int(CtlExit::EnvelopeBreach)) << result.err.toStdString();
    // Only the beginning is compared: the event, the value with its limit, and that nothing was
    // sent.
    EXPECT_TRUE(result.err.startsWith("Event 1: Amp 1 5.0 V exceeds 3.0\nnothing sent: "))
        << result.err.toStdString();
    const Lines& lines = peer.received();
    // No stop and no write, just as for a timing problem.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const QByteArray& line) { return line.startsWith("s "); }));
}

TEST(CtlSession, APartialUploadOverAValueThatCannotBeReadSendsNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("delay.orvexq7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(configFile::kHeader.toUtf8() + "\n{\"Train\": {\"Delay\": 7000}}\n");
    }
    test::FakeInstrument peer;
    identifyAs(peer, "M1,F1");
    // The period of event 2, which the file does not mention. The upload is still refused, because
    // without this value the combined settings cannot be checked.
    peer.values["g m 11 5"] = "nan";
    CtlRequest request = requestFor(peer, "upload", {path});
    request.partial = true;
    const SessionResult result = runSession(request);
    EXPECT_EQ(result.exitCode, int(CtlExit::Unreadable));
    EXPECT_EQ(result.err, "the instrument answered 1 values that cannot be read\n");
    const Lines& lines = peer.received();
    // The file's own delay is good, yet it is not sent either: a partial upload goes out as a
    // whole or not at all.
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const QByteArray& line) { return line.startsWith("s "); }));
}

TEST(CtlSession, RequestsThatCannotRunAreRefusedBeforeConnecting) {
    test::FakeInstrument peer;
    // Takes a valid status request and applies one change to it, so each case has a single reason
    // to be refused.
    const auto with = [&](auto change) {
        CtlRequest request = requestFor(peer, "status");
        change(request);
        return request;
    };
    // Each request is paired with its whole error text. The numbers sit at the edges of their
    // ranges: port 0 is one below the lowest, PIN 100000 is one above the highest, and a timeout
    // of 0 is itself excluded. The last two set an upload flag on a status request, which is
    // refused and not silently ignored.
    const std::vector<std::pair<CtlRequest, QString>> cases{
        {with([](CtlRequest& r) { r.command = "reboot"; }), "unknown command: reboot\n"},
        {with([](CtlRequest& r) { r.command = ""; }), "no command given (try --help)\n"},
        {with([](CtlRequest& r) { r.args = {"now"}; }), "status takes no arguments\n"},
        {with([](CtlRequest& r) {
             r.command = "trigger";
             r.args = {"twice"};
         }),
         "trigger takes one of: none, once, freerun, stop\n"},
        {with([](CtlRequest& r) { r.command = "relay"; }), "relay takes one of: open, close\n"},
        {with([](CtlRequest& r) { r.command = "upload"; }), "upload takes one FILE\n"},
        {with([](CtlRequest& r) {
             r.command = "download";
             r.args = {"a", "b"};
         }),
         "download takes at most one FILE\n"},
        {with([](CtlRequest& r) { r.address = "192.168.1"; }), "invalid address: 192.168.1\n"},
        {with([](CtlRequest& r) { r.port = 0; }), "--port takes 1 to 65535, got 0\n"},
        {with([](CtlRequest& r) { r.pin = 100000; }), "--pin takes 0 to 99999\n"},
        {with([](CtlRequest& r) { r.timeoutSeconds = 0; }),
         "--timeout takes more than 0 and at most 86400 seconds\n"},
        {with([](CtlRequest& r) { r.partial = true; }), "--partial is for upload\n"},
        {with([](CtlRequest& r) { r.allowTimingProblems = true; }),
         "--allow-timing-problems is for upload\n"},
    };
    for (const auto& [request, err] : cases) {
        const SessionResult result = runSession(request);
        // All of these share the exit code for wrong usage, so a script can tell them from a
        // failure of the link or the instrument.
        EXPECT_EQ(result.exitCode, int(CtlExit::Usage)) << err.toStdString();
        EXPECT_EQ(result.err, err);
    }
    // Even the requests that carry the fake's real port have not connected to it.
    EXPECT_EQ(peer.connections(), 0);
}

}  // namespace
}  // namespace orvex
