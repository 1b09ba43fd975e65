#include <gtest/gtest.h>

#include "instrument_fixture.h"

namespace orvex {
namespace {

class StopAllTest : public test::InstrumentFixture {};

// The line of a command without its PIN prefix.
QString bare(const QString& line) {
    const QString prefix = QString::number(kDefaultPin) + " ";
    return line.startsWith(prefix) ? line.mid(prefix.size()) : line;
}

TEST_F(StopAllTest, AStopGoesRightBehindTheCommandInFlightAndDropsTheWaitingStart) {
    connect();
    instrument->uploadSettings();
    for (int i = 0; i < 5; ++i) instrument->connection.runPass();
    ASSERT_TRUE(instrument->connection.isExchanging());
    const QString inFlight = instrument->connection.head()->message;
    const size_t before = commands().size();

    bool answered = false;
    ASSERT_TRUE(instrument->StopNow([&] { answered = true; }));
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
    ASSERT_GE(queued.size(), 3u);
    EXPECT_EQ(bare(queued[1]), "s a s");
    EXPECT_EQ(bare(queued[2]), "s a s");
}

TEST(StopAll, NotSentWithoutAConnection) {
    Instrument instrument;
    EXPECT_FALSE(instrument.StopNow());
}

}  // namespace
}  // namespace orvex
