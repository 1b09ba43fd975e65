/*
 * Tests the simulator's TCP side in-process: how bytes become commands, how clients take turns,
 * and how the injected faults behave. Each test calls start() with its faults before connecting,
 * because the server and its port do not exist until then. Replies are read through LineClient,
 * while the server's counters and instrument show what happened on the other side. An ordinary
 * answer is the echo, a value and "*", which is why most reads ask for three lines.
 */
#include "core/link/line_reader.h"
#include "sim/sim_server.h"

#include "line_client.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>

namespace orvex {
namespace {

using Lines = std::vector<QByteArray>;
using test::LineClient;

class SimServerTest : public testing::Test {
protected:
    // Port 0 lets the system pick a free port, so tests do not collide; connect() asks the server
    // which one it got.
    void start(SimServer::Options faults = {}) {
        SimulatedInstrument::Options instrument;
        instrument.pin = 4321;
        server_.emplace(instrument, faults);
        ASSERT_TRUE(server_->listen(QHostAddress::LocalHost, 0));
        ASSERT_NE(server_->serverPort(), 0);
    }

    bool connect(LineClient& client) { return client.connectTo(server_->serverPort()); }

    std::optional<SimServer> server_;
};

TEST_F(SimServerTest, AnswersEachCommandWithCrLfLinesAndIgnoresTheWakeUp) {
    start();
    LineClient client;
    ASSERT_TRUE(connect(client));
    // The two empty lines are the wake-up: they get no reply and are not counted, so the test ends
    // with two commands received.
    client.sendRaw("\r\n\r\ng r\r\n");
    EXPECT_EQ(client.lines(3), (Lines{"g r", "M2,F1", "*"}));
    client.sendRaw("4321 g m 7");  // a command may arrive in pieces
    // A bare LF ends a command too, and the echo shows the joined pieces without it.
    client.sendRaw(" 1\n");
    EXPECT_EQ(client.lines(3), (Lines{"4321 g m 7 1", "5000", "*"}));
    EXPECT_EQ(client.rest(), "");
    EXPECT_EQ(server_->commandsReceived(), 2);
}

TEST_F(SimServerTest, CutsAnOverlongLineAndGoesOn) {
    start();
    LineClient client;
    ASSERT_TRUE(connect(client));
    // The line is cut to the reader's limit and the rest of it is dropped up to its end. It
    // therefore gives one echo and "Bad Pin", and the following command its usual three lines.
    client.sendRaw(QByteArray(100000, 'x') + "\r\ng r\r\n");
    const Lines reply = client.lines(5);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(reply[0], QByteArray(LineReader::kDefaultMaxLineLength, 'x'));
    EXPECT_EQ(Lines(reply.begin() + 1, reply.end()), (Lines{"Bad Pin", "g r", "M2,F1", "*"}));
}

TEST_F(SimServerTest, ServesOneClientAtATimeAndKeepsTheStateAcrossConnections) {
    start();
    LineClient first;
    LineClient second;
    ASSERT_TRUE(connect(first));
    first.send("4321 s m 7 1 7000");
    EXPECT_EQ(first.lines(3), (Lines{"4321 s m 7 1 7000", "7000", "*"}));

    ASSERT_TRUE(connect(second));
    second.send("4321 g m 7 1");
    // The second client's command was sent first, so the answer to this one shows that the server
    // passed over the waiting client.
    first.send("g r");
    EXPECT_EQ(first.lines(3), (Lines{"g r", "M2,F1", "*"}));
    EXPECT_EQ(second.rest(), "") << "the second client waits for the first to go";

    first.close();
    // 7000 was written by the first client; a fresh instrument would answer 5000.
    EXPECT_EQ(second.lines(3), (Lines{"4321 g m 7 1", "7000", "*"}));
    second.close();

    LineClient third;
    ASSERT_TRUE(connect(third));
    third.send("g r");
    EXPECT_EQ(third.lines(3), (Lines{"g r", "M2,F1", "*"}));
}

TEST_F(SimServerTest, ClosesTheConnectionAtTheNthCommandAndAcceptsTheNextOne) {
    start({.closeAt = 2});
    LineClient client;
    ASSERT_TRUE(connect(client));
    client.send("g r");
    EXPECT_EQ(client.lines(3), (Lines{"g r", "M2,F1", "*"}));
    // This is command 2, where the connection closes without even an echo.
    client.send("4321 s m 7 1 7000");
    EXPECT_TRUE(client.waitForClose());
    EXPECT_EQ(client.rest(), "");

    LineClient again;
    ASSERT_TRUE(connect(again));
    again.send("4321 g m 7 1");
    EXPECT_EQ(again.lines(3), (Lines{"4321 g m 7 1", "5000", "*"}))
        << "the closing command is dropped";
}

TEST_F(SimServerTest, FallsSilentFromTheNthCommandOn) {
    start({.silentAt = 2});
    LineClient client;
    ASSERT_TRUE(connect(client));
    client.send("g r");
    EXPECT_EQ(client.lines(3), (Lines{"g r", "M2,F1", "*"}));
    // Taken after the first reply has arrived in full, so any later byte would show as a
    // difference.
    const qint64 answered = server_->bytesSent();
    client.send("g a");
    client.send("g c");
    // Silent commands are still counted: one answered and two unanswered make three.
    ASSERT_TRUE(test::waitUntil([&] { return server_->commandsReceived() == 3; }));
    EXPECT_EQ(server_->bytesSent(), answered);
}

TEST_F(SimServerTest, QueriesTheFirstAttemptOfEachCommand) {
    start({.queryFirst = true});
    LineClient client;
    ASSERT_TRUE(connect(client));
    client.send("4321 s m 7 1 7000");
    EXPECT_EQ(client.lines(1), (Lines{"?"}));
    EXPECT_EQ(server_->instrument().items().value(7, 1), 5000) << "not carried out yet";
    client.send("4321 s m 7 1 7000");
    EXPECT_EQ(client.lines(3), (Lines{"4321 s m 7 1 7000", "7000", "*"}));
    // A different command is queried again on its first attempt, although the previous one has
    // already gone through.
    client.send("g r");
    EXPECT_EQ(client.lines(1), (Lines{"?"}));
    EXPECT_EQ(client.rest(), "");
}

TEST_F(SimServerTest, DelaysEveryReplyAndKeepsThemInOrder) {
    start({.latencyMs = 60});
    LineClient client;
    ASSERT_TRUE(connect(client));
    QElapsedTimer clock;
    clock.start();
    client.sendRaw("g r\r\ng c\r\n");
    EXPECT_EQ(client.lines(6), (Lines{"g r", "M2,F1", "*", "g c", "AB", "*"}));
    // Only the lower bound is checked, since a loaded machine may take longer.
    EXPECT_GE(clock.elapsed(), 60);
}

}  // namespace
}  // namespace orvex
