/*
 * Tests how batches of commands (check, upload, edit, download) share the instrument's queue and
 * what becomes of them when the link drops or an answer is bad. Each test connects to the scripted
 * peer, starts a batch, then steps the link with runPass() to reach a chosen moment or lets
 * drain() finish the queue. The outcome is judged by the lines the peer received and by the
 * instrument's own state. Clearing peer->commands before a reconnect makes the later counts cover
 * only what was sent again.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/model/setting_edit.h"
#include "instrument_fixture.h"

namespace orvex {
namespace {

using BatchTest = test::InstrumentFixture;

// Compares only line ends, because the lines carry the PIN in front at the revision these tests
// connect with.
size_t countOf(const std::vector<QString>& lines, const QString& suffix) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const QString& line) { return line.endsWith(suffix); }));
}

// The queue is inspected between passes, while nothing moves it. The read already written must
// stay at the head, as its answer is still due, and the stop comes directly behind it.
TEST_F(BatchTest, UserStopGoesAheadOfCheckReadsButNotAheadOfTheReadInFlight) {
    connect();
    instrument->checkSettings();
    instrument->connection.runPass();  // the first read is written
    const QString inFlight = instrument->connection.head()->message;
    instrument->Stop();
    const std::vector<QString> queued = instrument->connection.queuedLines();
    ASSERT_GE(queued.size(), 3u);
    EXPECT_EQ(queued[0], inFlight);
    EXPECT_TRUE(queued[1].endsWith("s a s")) << queued[1].toStdString();
    drain();
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
}

TEST_F(BatchTest, UploadCutByALostConnectionIsSentAgainWholeWithoutItsStart) {
    connect();
    instrument->uploadSettings();
    // Sixty passes leave the upload partly sent; the next pass finds the peer closed and drops the
    // connection.
    for (int i = 0; i < 60; ++i) instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    ASSERT_FALSE(instrument->connection.connected);
    EXPECT_EQ(instrument->droppedBatches(), 1);
    EXPECT_FALSE(instrument->linkDropNotice.isEmpty());
    peer->closedByPeer = false;
    peer->commands.clear();
    instrument->connection.runPass();  // connects again
    ASSERT_TRUE(instrument->connection.connected);
    drain();
    const std::vector<QString> sent = commands();
    EXPECT_EQ(countOf(sent, "s a r"), 0u);  // never started by a reconnect
    // The stop and all 216 settings are expected although some had been sent before the drop, so
    // the upload restarts instead of resuming.
    EXPECT_EQ(countOf(sent, "s a s"), 1u);
    EXPECT_EQ(size_t(std::count_if(sent.begin(), sent.end(),
                                   [](const QString& line) { return line.contains("s m "); })),
              216u);
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
    EXPECT_TRUE(instrument->inStep().afterUpload);
}

TEST_F(BatchTest, ABatchSentAgainAfterADropLeavesItsStartOut) {
    connect();
    // A batch that ends by starting the output, cut while its write is answered.
    instrument->runBatch(BatchKind::Edit,
                         [this] {
                             // The setting goes out as s m 7 1 5000 and Run() as s a r; after the
                             // reconnect only the first may appear.
                             instrument->setInfo(7, 1, 5000.0, {});
                             instrument->Run();
                         },
                         {});
    instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    ASSERT_FALSE(instrument->connection.connected);
    peer->closedByPeer = false;
    peer->commands.clear();
    instrument->connection.runPass();  // connects again
    ASSERT_TRUE(instrument->connection.connected);
    drain();
    const std::vector<QString> sent = commands();
    EXPECT_EQ(countOf(sent, "s m 7 1 5000"), 1u);
    EXPECT_EQ(countOf(sent, "s a r"), 0u);
    EXPECT_FALSE(instrument->batchesPending());
}

// A setting the instrument did not take, or answered with a value that cannot be read.
struct NotTakenCase {
    const char* name;
    QByteArray reply;
    int refused;
    int unreadable;
};

// GoogleTest finds this function by its argument type and prints the case's name instead of its
// raw bytes.
void PrintTo(const NotTakenCase& c, std::ostream* os) {
    *os << c.name;
}

class UploadNotTaken : public BatchTest, public ::testing::WithParamInterface<NotTakenCase> {};

// One bad answer in a whole upload is enough to withhold the start: the stop is sent, the start is
// not, and restartNotice is filled.
TEST_P(UploadNotTaken, DoesNotStartTheOutput) {
    const NotTakenCase& c = GetParam();
    connect();
    // answer() looks in values before its own replies, so this one setting gets the bad answer
    // while the others echo their value.
    values["s m 7 1 5000"] = c.reply;
    instrument->uploadSettings();
    drain();
    const std::vector<QString> sent = commands();
    EXPECT_EQ(countOf(sent, "s a s"), 1u);
    EXPECT_EQ(countOf(sent, "s a r"), 0u);
    EXPECT_EQ(instrument->refusedCommands(), c.refused);
    EXPECT_EQ(instrument->unreadableValues(), c.unreadable);
    EXPECT_FALSE(instrument->restartNotice.isEmpty());
    EXPECT_FALSE(instrument->batchesPending());
    EXPECT_FALSE(instrument->statusPollPaused());
}

// Each name ends up in a test name, where GoogleTest accepts no spaces.
INSTANTIATE_TEST_SUITE_P(Answers, UploadNotTaken,
                         ::testing::Values(NotTakenCase{"ARefusedSetting", "Bad Pin", 1, 0},
                                           NotTakenCase{"AnUnreadableAnswer", "nan", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchTest, ASettingWrittenWhileTheCheckReadsIsReadAgain) {
    connect();
    // An instrument that holds what it is sent.
    std::map<QByteArray, QByteArray> held;
    peer->responder = [this, &held](const QByteArray& line) -> QList<QByteArray> {
        const QList<QByteArray> words = line.split(' ');
        // A write has six words with the PIN in front, so s m 7 1 7000 is kept under g m 7 1 and
        // later reads return 7000.
        if (words.size() == 6 && words[1] == "s" && words[2] == "m")
            held["g m " + words[3] + " " + words[4]] = words[5];
        // Dropping the first word removes the PIN, so the rest can match the keys of held.
        const QByteArray read = line.mid(line.indexOf(' ') + 1);
        if (const auto found = held.find(read); found != held.end())
            return {line, found->second, "*"};
        return answer(line);
    };
    instrument->checkSettings();
    // The train's delay is read, then changed before the check ends.
    const auto delayRead = [this] { return countOf(commands(), "g m 7 1") > 0; };
    // The bound ends the loop even if the read never comes, which the assertion below then
    // reports.
    for (int i = 0; i < 100 && !delayRead(); ++i) instrument->connection.runPass();
    ASSERT_TRUE(delayRead());
    // The loop stops once the read is written, so this pass lets the link take up its answer
    // before the edit.
    instrument->connection.runPass();
    edit(*instrument, Setting::TrainDelay, 7000.0);
    ASSERT_TRUE(instrument->sendChanges());
    drain();
    EXPECT_EQ(held["g m 7 1"], "7000");
    // A check that kept the first answer would compare an outdated delay with 7000.
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
}

// With no drop and no bad answer the upload does end in its start, exactly once, even though a
// check was already under way.
TEST_F(BatchTest, AnUploadDuringACheckIsReadBackAndStarted) {
    connect();
    instrument->checkSettings();
    instrument->connection.runPass();  // the check's first read is written
    ASSERT_TRUE(instrument->uploadSettings());
    drain();
    EXPECT_EQ(countOf(commands(), "s a r"), 1u);
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
    EXPECT_TRUE(instrument->inStep().afterUpload);
}

// A download that resumed from the cut would send fewer lines than the 220 expected after the
// reconnect.
TEST_F(BatchTest, DownloadCutByALostConnectionIsReadAgainWhole) {
    connect();
    instrument->downloadSettings();
    for (int i = 0; i < 30; ++i) instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    peer->closedByPeer = false;
    peer->commands.clear();
    instrument->connection.runPass();
    drain();
    // Identity (serial, revision) and the whole download once more.
    EXPECT_EQ(commands().size(), 2u + 218u);
    EXPECT_FALSE(instrument->batchesPending());
}

}  // namespace
}  // namespace orvex
