#include <gtest/gtest.h>

#include <algorithm>

#include "instrument_fixture.h"

namespace orvex {
namespace {

using BatchTest = test::InstrumentFixture;

size_t countOf(const std::vector<QString>& lines, const QString& suffix) {
    return size_t(std::count_if(lines.begin(), lines.end(),
                                [&](const QString& line) { return line.endsWith(suffix); }));
}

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
    EXPECT_EQ(countOf(sent, "s a s"), 1u);
    EXPECT_EQ(size_t(std::count_if(sent.begin(), sent.end(),
                                   [](const QString& line) { return line.contains("s m "); })),
              216u);
    EXPECT_EQ(instrument->inStep().state, InStep::State::InStep);
    EXPECT_TRUE(instrument->inStep().afterUpload);
}

TEST_F(BatchTest, AnUploadWithARefusedSettingDoesNotStartTheOutput) {
    connect();
    values["s m 7 1 5000"] = "Bad Pin";
    instrument->uploadSettings();
    drain();
    const std::vector<QString> sent = commands();
    EXPECT_EQ(countOf(sent, "s a s"), 1u);
    EXPECT_EQ(countOf(sent, "s a r"), 0u);
    EXPECT_EQ(instrument->refusedCommands(), 1);
    EXPECT_FALSE(instrument->batchesPending());
    EXPECT_FALSE(instrument->statusPollPaused());
}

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
