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

TEST_F(BatchTest, EventSendCutByALostConnectionIsSentAgainWholeWithoutItsStart) {
    connect();
    instrument->Train.Type = QString("uniform");
    instrument->EventList.Uniform = 3;
    instrument->event(3).Dur1 = 250;
    ASSERT_TRUE(instrument->sendEvent(3));
    std::vector<QString> event;
    for (const QString& line : instrument->connection.queuedLines()) {
        if (line.contains("s m 12 ")) event.push_back(line.mid(line.indexOf("s m 12 ")));
    }
    ASSERT_EQ(event.size(), 9u);
    for (int i = 0; i < 4; ++i) instrument->connection.runPass();
    peer->closedByPeer = true;
    instrument->connection.runPass();
    ASSERT_FALSE(instrument->connection.connected);
    EXPECT_EQ(instrument->droppedBatches(), 1);
    peer->closedByPeer = false;
    peer->commands.clear();
    instrument->connection.runPass();  // connects again
    ASSERT_TRUE(instrument->connection.connected);
    drain();
    std::vector<QString> resent;
    for (const QString& line : commands()) {
        if (line.contains("s m 12 ")) resent.push_back(line.mid(line.indexOf("s m 12 ")));
    }
    EXPECT_EQ(resent, event);
    const std::vector<QString> sent = commands();
    EXPECT_EQ(countOf(sent, "s a s"), 1u);
    EXPECT_EQ(countOf(sent, "s a r"), 0u);  // never started by a reconnect
    EXPECT_FALSE(instrument->batchesPending());
}

TEST_F(BatchTest, AnEventSendStopsAndStartsOnlyForAnEventTheTrainPlays) {
    connect();
    struct Case {
        const char* type;
        double uniform;
        std::vector<double> mixed;
        bool restarts;
    };
    const std::vector<Case> cases = {{"uniform", 3, {}, true},
                                     {"uniform", 2, {3}, false},
                                     {"mixed", 1, {5, 3}, true},
                                     {"mixed", 3, {5}, false}};
    for (const Case& c : cases) {
        instrument->Train.Type = QString(c.type);
        instrument->EventList.Uniform = c.uniform;
        instrument->EventList.Mixed.fill(-1);
        std::copy(c.mixed.begin(), c.mixed.end(), instrument->EventList.Mixed.begin());
        peer->commands.clear();
        instrument->sendEvent(3);
        drain();
        const std::vector<QString> sent = commands();
        ASSERT_GE(sent.size(), 9u);
        EXPECT_EQ(sent.size(), c.restarts ? 11u : 9u) << c.type << " " << c.uniform;
        if (c.restarts) {
            // The event goes out first, then the output stops and starts again.
            EXPECT_TRUE(sent[9].endsWith("s a s"));
            EXPECT_TRUE(sent[10].endsWith("s a r"));
        }
    }
    EXPECT_FALSE(instrument->sendEvent(0));
    EXPECT_FALSE(instrument->sendEvent(21));
}

}  // namespace
}  // namespace orvex
