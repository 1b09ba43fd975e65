/*
 * Brings an instrument into the middle of a settings upload, requests a stop and checks which line
 * goes out next. The queue, whose head is the line in flight, shows the planned order, while the
 * recorded commands show what was really written. The passes are run by hand, so a test decides
 * how far an upload gets before the stop comes. Stop answers arrive through callbacks while the
 * connection is being run, which is why they are checked only after draining.
 */
#include <gtest/gtest.h>

#include "core/model/stop_all.h"
#include "instrument_fixture.h"

namespace orvex {
namespace {

class StopAllTest : public test::InstrumentFixture {};

// The line of a command without its PIN prefix.
QString bare(const QString& line) {
    const QString prefix = QString::number(kDefaultPin) + " ";
    // A line without the prefix is returned unchanged, so the comparisons work on either form.
    return line.startsWith(prefix) ? line.mid(prefix.size()) : line;
}

TEST_F(StopAllTest, AStopGoesRightBehindTheCommandInFlightAndDropsTheWaitingStart) {
    connect();
    instrument->uploadSettings();
    for (int i = 0; i < 5; ++i) instrument->connection.runPass();
    ASSERT_TRUE(instrument->connection.isExchanging());
    const QString inFlight = instrument->connection.head()->message;
    // The line in flight is already counted here, so the slice taken after draining begins with
    // the first line written after it.
    const size_t before = commands().size();

    bool answered = false;
    ASSERT_TRUE(instrument->StopNow([&](bool stopped) { answered = stopped; }));
    const std::vector<QString> queued = instrument->connection.queuedLines();
    ASSERT_GE(queued.size(), 2u);
    EXPECT_EQ(queued[0], inFlight);
    EXPECT_EQ(bare(queued[1]), "s a s");
    for (const QString& line : queued) EXPECT_NE(bare(line), "s a r");  // the start went

    drain();
    EXPECT_TRUE(answered);
    EXPECT_FALSE(instrument->running);
    const std::vector<QString> all = commands();
    const std::vector<QString> sent(all.begin() + long(before), all.end());
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(bare(sent[0]), "s a s");  // the next line written after the one in flight
}

TEST_F(StopAllTest, UrgentStopsKeepTheirOwnOrder) {
    connect();
    instrument->uploadSettings();
    instrument->connection.runPass();
    instrument->StopNow();
    instrument->StopNow();
    const std::vector<QString> queued = instrument->connection.queuedLines();
    // The line in flight keeps index 0, so two stops need at least three entries. The second stop
    // must line up behind the first instead of jumping ahead of it.
    ASSERT_GE(queued.size(), 3u);
    EXPECT_EQ(bare(queued[1]), "s a s");
    EXPECT_EQ(bare(queued[2]), "s a s");
}

// Two stimulators, each in the middle of an upload: both get their stop as the next line.
TEST(StopAll, EachInstrumentReceivesItsStopBeforeTheRestOfItsUpload) {
    struct Linked {
        test::ScriptedTransport* peer = nullptr;
        std::unique_ptr<Instrument> instrument;
    };
    std::vector<Linked> linked(2);
    for (Linked& one : linked) {
        auto transport = std::make_unique<test::ScriptedTransport>();
        // The raw pointer is taken before the transport is moved into the options. From then on
        // the instrument's side owns the transport, and peer is usable only as long as that owner
        // lives.
        one.peer = transport.get();
        one.peer->acceptAttempts = true;
        one.peer->responder = test::echoResponder();
        Instrument::Options options;
        options.transport = std::move(transport);
        one.instrument = std::make_unique<Instrument>(std::move(options));
        one.instrument->Revision = "M1,F0";
        one.instrument->startComms();
        // The bound on the passes makes a connection that never settles fail the checks below
        // instead of hanging the test.
        for (int i = 0; i < 50 && one.instrument->connection.queuedCount() > 0; ++i)
            one.instrument->connection.runPass();
        one.instrument->uploadSettings();
        for (int i = 0; i < 3; ++i) one.instrument->connection.runPass();
        ASSERT_TRUE(one.instrument->connection.connected);
        ASSERT_GT(one.instrument->connection.queuedCount(), 10u);  // the upload is under way
        // Forgets the lines of the connection phase and of the upload so far, so that positions in
        // the record count from the stop request.
        one.peer->commands.clear();
    }
    std::vector<Instrument*> answered;
    EXPECT_EQ(stopAll({linked[0].instrument.get(), linked[1].instrument.get()},
                      [&](Instrument& i, bool stopped) {
                          if (stopped) answered.push_back(&i);
                      }),
              2);
    for (Linked& one : linked) {
        for (int i = 0; i < 100000 && one.instrument->connection.queuedCount() > 0; ++i)
            one.instrument->connection.runPass();
        // At most the command in flight comes first, then the stop.
        const std::vector<QString>& sent = one.peer->commands;
        const auto stop = std::find_if(sent.begin(), sent.end(),
                                       [](const QString& line) { return bare(line) == "s a s"; });
        ASSERT_NE(stop, sent.end());
        EXPECT_LE(stop - sent.begin(), 1);
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const QString& line) { return bare(line) == "s a r"; }),
                  0);
    }
    EXPECT_EQ(answered.size(), 2u);
}

TEST(StopAll, NotSentWithoutAConnection) {
    Instrument instrument;
    EXPECT_FALSE(instrument.StopNow());
}

}  // namespace
}  // namespace orvex
