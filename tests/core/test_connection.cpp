/*
 * Drives a Connection one pass at a time against a ScriptedTransport. A command is queued, one
 * pass writes it, the test supplies reply lines, and a later pass reads them and hands the value
 * to the command's listener or reports the outcome to the owner. Time is counted in passes, so
 * silence and retries are tested without waiting. A few tests let the Qt event loop or the
 * transport's data callback start the passes instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <functional>

#include "core/link/connection.h"
#include "core/link/line_reader.h"
#include "scripted_transport.h"
#include "support/connection_probe.h"
#include "support/wait_until.h"

namespace orvex {
namespace {

using test::ScriptedTransport;

// Counts the identity requests, which the link makes once per successful connect, so the counters
// also tell how often it connected. The optional hook shows the finished message with its outcome
// flags.
struct OwnerCalls final : ConnectionOwner {
    int serial = 0;
    int revision = 0;
    std::function<void(const QueuedMessage&)> finished;
    void getSerialNumber() override { ++serial; }
    void getRevision() override { ++revision; }
    void messageFinished(const QueuedMessage& done) override {
        if (finished) finished(done);
    }
};

// A link started against a scripted peer and connected on its first pass.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        auto transport = std::make_unique<ScriptedTransport>();
        // Taken before the move, because the link owns the transport afterwards; the pointer is
        // valid only as long as the link lives.
        peer = transport.get();
        link = std::make_unique<Connection>(
            Connection::Options{"10.0.0.2", 2323, std::move(transport)});
        link->parent = &owner;
    }

    void startConnected() {
        // The peer does not accept by itself here, so the attempt stays pending until accept() is
        // called. The blank wake-up lines are not recorded in peer->commands, which therefore
        // starts empty.
        link->sendReceive();
        peer->accept();
        ASSERT_TRUE(link->connected);
    }

    QueuedMessage& queue(const QString& message, Listener listener = nullptr) {
        // Placed without waking the link: each test steps the passes itself.
        QueuedMessage queued;
        queued.message = message;
        queued.listener = std::move(listener);
        return ConnectionProbe::place(*link, std::move(queued));
    }

    // Queues one command, writes it and returns what its listener received.
    std::vector<ReplyValue> exchange(const QString& message,
                                     const std::vector<const char*>& reply) {
        // The listener writes into this local vector, so a command still queued on return must not
        // be answered later.
        std::vector<ReplyValue> received;
        queue(message, [&received](const ReplyValue& v) { received.push_back(v); });
        link->runPass();
        // Put in directly, without the data callback, so that the second pass alone reads the
        // reply.
        for (const char* line : reply) peer->incoming.push_back(line);
        link->runPass();
        return received;
    }

    // Declared before the link so that it is destroyed after it, since the link keeps a pointer to
    // it.
    OwnerCalls owner;
    ScriptedTransport* peer = nullptr;
    std::unique_ptr<Connection> link;
};

TEST_F(ConnectionTest, ConnectWritesWakeUpAsksOwnerAndRunsFirstPassAtOnce) {
    queue("g m 7 1");
    link->sendReceive();
    ASSERT_EQ(peer->attempts.size(), 1u);
    EXPECT_EQ(peer->attempts[0].address, "10.0.0.2");
    EXPECT_EQ(peer->attempts[0].port, 2323);
    EXPECT_EQ(peer->attempts[0].timeoutMs, 100);
    EXPECT_EQ(link->nextPassDelayMs(), 2000);
    EXPECT_TRUE(peer->written.isEmpty());

    // Arrives while the attempt is still pending, so it cannot belong to any command.
    peer->send({"stale greeting"});
    peer->accept();
    EXPECT_TRUE(link->connected);
    EXPECT_EQ(owner.serial, 1);
    EXPECT_EQ(owner.revision, 1);
    // The first pass does not wait for the timer; what arrived before it is discarded.
    EXPECT_EQ(peer->written, QByteArray("\r\n\r\ng m 7 1\r\n"));
    EXPECT_TRUE(peer->incoming.empty());
    EXPECT_TRUE(link->isExchanging());
    EXPECT_EQ(link->nextPassDelayMs(), 15);
}

TEST_F(ConnectionTest, FailedAttemptRetriesAfterTwoSeconds) {
    link->sendReceive();
    peer->refuse();
    EXPECT_FALSE(link->connected);
    EXPECT_EQ(link->nextPassDelayMs(), 2000);
    // A refusal does not start a new attempt by itself; the next pass does.
    link->runPass();
    EXPECT_EQ(peer->attempts.size(), 2u);
}

TEST_F(ConnectionTest, InvalidAddressesMakeNoAttempt) {
    for (const char* address :
         {"192.168.1.300", "192.168.1", "", "1..2.3", "-1.0.0.1", "1.2.3.256", "300.1.2.3",
          "lab orvex", "a_b", "q7;rm", "lab..orvex", ".lab", "lab.", "-lab", "lab-", "1.2.3.4:23",
          "[::1]", ":::", "fe80::1::2", "caf\u00e9", "http://q7",
          // Forms that would name another address than they show: octal, blanks, a sign.
          "010.1.1.1", " 10.0.0.7", "10.0.0.7 ", "10.0.0.7\n", "+1.2.3.4", " ::1", "::1\n"}) {
        link->connect(Endpoint{address, 23});
        EXPECT_TRUE(peer->attempts.empty()) << address;
    }
    // One character over the 63 that a host name label may have. The other name keeps its labels
    // at 62, so only its total length is wrong.
    const QString longLabel(64, 'a');
    const QString longName = (QString(62, 'a') + ".").repeated(4) + "ab";  // 254 characters
    for (const QString& address : {longLabel, longName}) {
        link->connect(Endpoint{address, 23});
        EXPECT_TRUE(peer->attempts.empty()) << address.size();
    }
    // A good address on a port that does not exist.
    for (int port : {-1, 65536, 65536 + 23}) {
        // Cut to 16 bits, 65536 + 23 would become port 23, so the range has to be checked before
        // the number is narrowed.
        link->connect(Endpoint{"10.0.0.7", port});
        EXPECT_TRUE(peer->attempts.empty()) << port;
    }
}

TEST_F(ConnectionTest, Ipv4Ipv6AndHostNamesAreTriedAsGiven) {
    const QString longestName = (QString(62, 'a') + ".").repeated(4) + "a";  // 253 characters
    const QStringList addresses = {
        "10.0.0.7",       "192.168.1.20.99",  // pieces after the fourth are not examined
        "0.0.0.0",        "255.255.255.255", "::1", "fe80::1%lo", "2001:db8::7",
        "localhost",      "orvex-lab.local", "q7",  "a.b.c.d",    "q7-1.lab.example",
        QString(63, 'a'), longestName};
    for (const QString& address : addresses) {
        link->connect(Endpoint{address, 23});
        ASSERT_FALSE(peer->attempts.empty()) << address.toStdString();
        EXPECT_EQ(peer->attempts.back().address, address);
        EXPECT_EQ(peer->attempts.back().timeoutMs, 100);
        // Ends the pending attempt, so that the next address starts from an idle link and the
        // final count is one attempt per address.
        peer->refuse();
    }
    EXPECT_EQ(peer->attempts.size(), size_t(addresses.size()));
}

TEST_F(ConnectionTest, RepliesReachTheListener) {
    startConnected();
    struct Case {
        const char* message;
        std::vector<const char*> reply;
        ReplyValue expected;
    };
    // The last line before "*" is the value: "3" then "1" gives 1. Numbers arrive as doubles with
    // blanks around them ignored, text stays text, and a reply without a value still calls the
    // listener once, with an empty value.
    const std::vector<Case> cases = {
        {"s m 7 1 5000", {"s m 7 1 5000", "5000", "*"}, 5000.0},
        {"g r", {"g r", "M2,F1", "*"}, QString("M2,F1")},
        {"g m 0 0", {"g m 0 0", "3", "1", "*"}, 1.0},
        {"1234 s a r",
         {"1234 s a r", "Confirm?", "or anything else to cancel", "*"},
         QString("or anything else to cancel")},
        {"s a s", {"s a s", "*"}, std::monostate{}},
        {"g m 1 6", {"g m 1 6", " 42 ", "*"}, 42.0},
    };
    for (const Case& c : cases) {
        const auto received = exchange(c.message, c.reply);
        ASSERT_EQ(received.size(), 1u) << c.message;
        EXPECT_EQ(received[0], c.expected) << c.message;
        EXPECT_TRUE(link->queuedCount() == 0) << c.message;
        EXPECT_FALSE(link->isExchanging());
    }
}

// The byte pairs contain CR, LF and "*", which line reading would take for a line end or the
// terminator. With rawReplyBytes set, the two bytes after the echo must be taken by count.
TEST_F(ConnectionTest, RawReplyTakesTwoBytesAfterTheEchoWhateverTheyAreAsTheyArrive) {
    startConnected();
    for (const QByteArray& bytes :
         {QByteArray("\r\x02"), QByteArray("\n\x02"), QByteArray("\x11\n"), QByteArray("*\r")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        std::vector<ReplyValue> received;
        QueuedMessage condition;
        condition.message = "g c";
        condition.listener = [&received](const ReplyValue& v) { received.push_back(v); };
        condition.rawReplyBytes = 2;
        // Here enqueue's own wake-up never runs, as the test does not enter the event loop; the
        // explicit passes are the only ones.
        link->enqueue(condition);
        link->runPass();
        // One byte per pass: the value waits for its second byte.
        peer->sendBytes("g c\r\n" + bytes.left(1));
        link->runPass();
        peer->sendBytes(bytes.mid(1) + "\r\n");
        link->runPass();
        // Both value bytes are in by now, but the listener has to wait for "*".
        EXPECT_TRUE(received.empty());
        peer->sendBytes("*\r\n");
        link->runPass();
        ASSERT_EQ(received.size(), 1u);
        // Latin-1 maps each byte to one character, so control bytes survive the conversion to
        // QString.
        EXPECT_EQ(received[0], ReplyValue(QString::fromLatin1(bytes)));
    }
    EXPECT_EQ(peer->commands.size(), 4u);  // each written once
}

TEST_F(ConnectionTest, ValueThatIsNotANumberIsDroppedWithItsCommand) {
    startConnected();
    // The listener is not called at all, unlike for a reply without a value, and the command still
    // leaves the queue so that it cannot block the next one.
    const auto received = exchange("g m 1 6", {"g m 1 6", "unknown", "*"});
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(link->queuedCount() == 0);
}

TEST_F(ConnectionTest, AReplyLineCutAtTheLineLimitFailsItsCommandAndTheRestIsSkipped) {
    startConnected();
    std::vector<QueuedMessage> finished;
    struct Recorder final : ConnectionOwner {
        std::vector<QueuedMessage>* finished;
        void getSerialNumber() override {}
        void getRevision() override {}
        void messageFinished(const QueuedMessage& done) override { finished->push_back(done); }
    } recorder;
    recorder.finished = &finished;
    link->parent = &recorder;
    // Cut where the echo belongs as well as where the value does: both end unreadable at "*".
    const std::vector<QByteArray> replies{
        "g m 7 1\r\n1000" + QByteArray(1024 * 1024, ' ') + "x\r\n*\r\n",
        QByteArray(LineReader::kDefaultMaxLineLength + 1, 'g') + "\r\n5\r\n*\r\n"};
    // The first reply would read as the number 1000 if the cut went unnoticed, because trailing
    // blanks are ignored and the "x" is lost. The second has an echo one byte over the limit.
    // Reading must then find the following lines again, up to "*".
    for (const QByteArray& reply : replies) {
        std::vector<ReplyValue> received;
        queue("g m 7 1", [&received](const ReplyValue& v) { received.push_back(v); });
        link->runPass();
        peer->sendBytes(reply);
        link->runPass();
        EXPECT_TRUE(received.empty());
        ASSERT_FALSE(finished.empty());
        EXPECT_TRUE(finished.back().unreadable);
        EXPECT_FALSE(link->isExchanging());
    }
    // The next command is answered as usual.
    const auto received = exchange("g m 7 2", {"g m 7 2", "250", "*"});
    EXPECT_EQ(received, std::vector<ReplyValue>{250.0});
    EXPECT_FALSE(finished.back().unreadable);
    // The recorder is destroyed at the end of this test, before the link, so the link must not
    // keep pointing at it.
    link->parent = &owner;
}

TEST_F(ConnectionTest, TerminatorWithoutEchoIsIgnored) {
    startConnected();
    // Without the echo, the lines could be left over from an earlier command, so they complete
    // nothing and the command stays in flight.
    const auto received = exchange("g m 7 1", {"5000", "*"});
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(link->queuedCount(), 1u);
    EXPECT_TRUE(link->isExchanging());
}

TEST_F(ConnectionTest, QuestionMarkAloneWritesTheCommandAgainInTheSamePass) {
    startConnected();
    queue("g m 7 1");
    link->runPass();
    // Sent without waking the link, so the repeated command must come from the single pass below.
    peer->send({"?"});
    link->runPass();
    EXPECT_EQ(peer->commands, (std::vector<QString>{"g m 7 1", "g m 7 1"}));
    EXPECT_TRUE(link->isExchanging());
}

TEST_F(ConnectionTest, QuestionMarkThenTerminatorAfterTheEchoOfAReadGivesUpWithoutValue) {
    startConnected();
    const auto received = exchange("g m 99 1", {"g m 99 1", "?", "*"});
    // After the echo, "?" means that the command was received but not understood. A read then
    // completes with an empty value instead of being repeated.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], ReplyValue{});
    EXPECT_TRUE(link->queuedCount() == 0);
}

TEST_F(ConnectionTest, QuestionMarkToAWriteRefusesItWithoutItsListener) {
    startConnected();
    bool refused = false;
    // The refusal reaches the owner through the finished message's flag, since the listener of a
    // write stays silent.
    owner.finished = [&refused](const QueuedMessage& done) { refused = done.refused; };
    const auto received = exchange("s m 99 1 1", {"s m 99 1 1", "?", "*"});
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(refused);
    EXPECT_TRUE(link->queuedCount() == 0);
    EXPECT_EQ(peer->commands.size(), 1u);  // not written again
}

TEST_F(ConnectionTest, BadPinDropsTheCommandWithoutItsListener) {
    startConnected();
    // No "*" follows here: "Bad Pin" alone has to end the exchange, or the link would wait until
    // it timed out.
    const auto received = exchange("1 s m 7 1 5", {"1 s m 7 1 5", "Bad Pin"});
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(link->queuedCount() == 0);
    EXPECT_FALSE(link->isExchanging());
}

TEST_F(ConnectionTest, SilenceRaisesTimeoutOnThe22ndPassAndDropsOnThe201st) {
    startConnected();
    queue("g m 7 1");
    link->runPass();  // writes the command
    // The pass that writes the command is not counted. At 15 ms between passes, the timeout flag
    // rises after about 0.3 s (22 passes) and the link drops after about 3 s (201 passes).
    for (int pass = 1; pass <= 201; ++pass) {
        link->runPass();
        // The last pass is left out because the drop clears both flags.
        if (pass < 201) {
            ASSERT_EQ(link->timeout, pass >= 22) << pass;
            ASSERT_TRUE(link->connected) << pass;
        }
    }
    EXPECT_FALSE(link->connected);
    EXPECT_FALSE(link->timeout);
    EXPECT_EQ(link->givenUpExchanges(), 1);
    // The unanswered command stays queued, to be written again after the reconnect.
    EXPECT_EQ(link->queuedCount(), 1u);
}

TEST_F(ConnectionTest, SilenceStandsThroughTheDropAndReconnectItCausesUntilALineArrives) {
    startConnected();
    queue("g m 7 1");
    link->runPass();  // writes the command
    for (int pass = 1; pass <= 201; ++pass) link->runPass();
    ASSERT_FALSE(link->connected);
    // timeout belongs to the current exchange and is cleared by the drop, whereas isSilent()
    // remembers that the instrument stopped answering.
    EXPECT_TRUE(link->isSilent());
    link->runPass();
    peer->accept();
    ASSERT_TRUE(link->connected);
    link->runPass();
    EXPECT_FALSE(link->timeout);
    EXPECT_TRUE(link->isSilent());

    // The echo alone is enough; the exchange need not complete to end the silence.
    peer->incoming.push_back("g m 7 1");
    link->runPass();
    EXPECT_FALSE(link->isSilent());
}

TEST_F(ConnectionTest, AFailedAttemptAfterSilenceLeavesTheInstrumentOutOfReachNotSilent) {
    startConnected();
    queue("g m 7 1");
    link->runPass();
    for (int pass = 1; pass <= 201; ++pass) link->runPass();
    ASSERT_TRUE(link->isSilent());
    link->runPass();
    // A refused attempt replaces the earlier finding: the host no longer accepts a connection, so
    // silence on an open link is not the state to report.
    peer->refuse();
    EXPECT_FALSE(link->connected);
    EXPECT_FALSE(link->isSilent());
}

TEST_F(ConnectionTest, PassesWokenByDataDoNotCountAsSilence) {
    startConnected();
    queue("g m 7 1");
    link->runPass();
    // 300 passes are well beyond the 201 that would drop the link if these were counted. Data
    // arriving in small pieces may cause many passes in a short time.
    for (int i = 0; i < 300; ++i) link->runPass(Connection::PassCause::DataArrived);
    EXPECT_EQ(link->silentPasses(), 0);
    EXPECT_TRUE(link->connected);
}

TEST_F(ConnectionTest, ArrivingReplyCompletesAndWritesTheNextCommandAtOnce) {
    startConnected();
    queue("g m 7 1");
    queue("g m 7 2");
    link->runPass();
    // The callback runs the pass inside send(), which is why no runPass() follows.
    peer->send({"g m 7 1", "5000", "*"}, /*notify=*/true);
    EXPECT_EQ(peer->commands, (std::vector<QString>{"g m 7 1", "g m 7 2"}));
    EXPECT_EQ(link->queuedCount(), 1u);
}

TEST_F(ConnectionTest, RepliesTakenInAsTheCommandIsWrittenRunTheNextExchangesInTheSamePass) {
    startConnected();
    peer->responder =
        test::echoResponder([](const QByteArray& command) { return command.right(1); });
    // Each write reports its reply as already there, so one pass can go on from command to
    // command. The responder answers with the command's last character: "g m 7 2" yields 2.
    peer->replyArrivedOnWrite = true;
    std::vector<ReplyValue> received;
    for (const char* command : {"g m 7 1", "g m 7 2", "g m 7 3"})
        queue(command, [&received](const ReplyValue& v) { received.push_back(v); });
    link->runPass();
    EXPECT_EQ(peer->commands, (std::vector<QString>{"g m 7 1", "g m 7 2", "g m 7 3"}));
    EXPECT_EQ(received, (std::vector<ReplyValue>{1.0, 2.0, 3.0}));
    EXPECT_EQ(link->queuedCount(), 0u);
}

TEST_F(ConnectionTest, APassOfQuickRepliesLeavesTheRestToAQueuedPassSoTheEventLoopHasItsTurn) {
    startConnected();
    peer->responder = test::echoResponder();
    peer->replyArrivedOnWrite = true;
    for (int k = 0; k < 200; ++k) queue("g m 7 1");
    link->runPass();
    // The bounds are loose on purpose: one pass must do some of the work but not all 200
    // exchanges. The rest needs the event loop, which waitUntil runs.
    EXPECT_GT(link->queuedCount(), 0u);
    EXPECT_LT(link->queuedCount(), 200u);
    EXPECT_TRUE(test::waitUntil([&] { return link->queuedCount() == 0; }));
    EXPECT_EQ(peer->commands.size(), 200u);
}

TEST_F(ConnectionTest, ClosedConnectionKeepsTheQueueAndWritesTheHeadFirstAfterReconnect) {
    startConnected();
    queue("g m 7 1");
    queue("g m 7 2");
    link->runPass();
    peer->closedByPeer = true;
    link->runPass();
    EXPECT_FALSE(link->connected);
    EXPECT_EQ(link->queuedCount(), 2u);

    link->runPass();  // connects again
    peer->accept();
    // The second identity request proves a real reconnect. The command in flight when the peer
    // closed is written again ahead of "g m 7 2", so the order of the queue holds.
    EXPECT_EQ(owner.serial, 2);
    EXPECT_EQ(peer->commands.back(), "g m 7 1");
}

TEST_F(ConnectionTest, FiveGivenUpExchangesDropTheLinkBeforeWriting) {
    startConnected();
    queue("g m 7 1");
    // Sets the counter directly, as reaching five by silence would take five rounds of 201 passes
    // with reconnects between them.
    ConnectionProbe::setGivenUpExchanges(*link, 5);
    link->runPass();
    EXPECT_FALSE(link->connected);
    EXPECT_TRUE(peer->commands.empty());
}

TEST_F(ConnectionTest, StopEndsTheLoopAndForgetsTheQueue) {
    startConnected();
    queue("g m 7 1");
    link->stop();
    EXPECT_FALSE(link->connected);
    EXPECT_FALSE(link->isRunning());
    EXPECT_TRUE(link->queuedCount() == 0);
    // -1 means that no further pass is due.
    EXPECT_EQ(link->nextPassDelayMs(), -1);
}

TEST_F(ConnectionTest, ListenerMayQueueFurtherCommands) {
    startConnected();
    // Runs while a pass is still completing its command, so the queue must accept additions at
    // that point; the same pass then writes the new command.
    queue("g m 1 0", [this](const ReplyValue&) { queue("s m 1 0 0"); });
    link->runPass();
    peer->send({"g m 1 0", "1", "*"});
    link->runPass();
    EXPECT_EQ(peer->commands.back(), "s m 1 0 0");
}

TEST_F(ConnectionTest, CommandQueuedOnAnIdleLinkGoesOutWithoutWaitingForTheTimer) {
    startConnected();
    QueuedMessage message;
    message.message = "g m 7 1";
    link->enqueue(message);
    // The second copy shows that a wake-up writes only the head: one command goes out, and the
    // other waits for its reply.
    link->enqueue(message);
    EXPECT_TRUE(peer->commands.empty());  // not from inside the caller
    QCoreApplication::processEvents();
    EXPECT_EQ(peer->commands, std::vector<QString>{"g m 7 1"});
    EXPECT_EQ(link->silentPasses(), 0);
}

}  // namespace
}  // namespace orvex
