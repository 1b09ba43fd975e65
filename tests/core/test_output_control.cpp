#include <gtest/gtest.h>

#include "instrument_fixture.h"

namespace orvex {
namespace {

class OutputControlTest : public test::InstrumentFixture {
protected:
    void SetUp() override {
        connect("M1,F0");
        instrument->setConsentRequest([this](Instrument&, std::function<void(bool)> answer) {
            ++alerts;
            pendingAnswer = std::move(answer);
        });
    }

    void askForConfirmation() { values["s a r"] = "or anything else to cancel"; }

    int alerts = 0;
    std::function<void(bool)> pendingAnswer;
};

TEST_F(OutputControlTest, DangerousStartAsksOnceAndThenConfirmsByItself) {
    askForConfirmation();
    instrument->Run();
    EXPECT_TRUE(instrument->statusPollPaused());
    drain();
    ASSERT_EQ(alerts, 1);
    EXPECT_TRUE(instrument->statusPollPaused());
    pendingAnswer(true);
    EXPECT_TRUE(instrument->allowHighVoltage);
    EXPECT_FALSE(instrument->statusPollPaused());
    drain();
    EXPECT_EQ(commands(), (std::vector<QString>{"s a r", "ok"}));
    EXPECT_TRUE(instrument->running);

    peer->commands.clear();
    instrument->Run();
    drain();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(commands(), (std::vector<QString>{"s a r", "ok"}));
    EXPECT_FALSE(instrument->statusPollPaused());
}

TEST_F(OutputControlTest, CancelSendsNothingAndTheNextStartAsksAgain) {
    askForConfirmation();
    instrument->Run();
    drain();
    pendingAnswer(false);
    drain();
    EXPECT_EQ(commands(), std::vector<QString>{"s a r"});
    EXPECT_FALSE(instrument->statusPollPaused());
    EXPECT_FALSE(instrument->allowHighVoltage);
    instrument->Run();
    drain();
    EXPECT_EQ(alerts, 2);
}

TEST_F(OutputControlTest, SafeStartNeedsNoConfirmation) {
    instrument->Run();
    drain();
    EXPECT_EQ(alerts, 0);
    EXPECT_EQ(commands(), std::vector<QString>{"s a r"});
    EXPECT_TRUE(instrument->running);
    EXPECT_FALSE(instrument->statusPollPaused());
    instrument->Stop();
    drain();
    EXPECT_FALSE(instrument->running);
}

TEST_F(OutputControlTest, StartThatCannotBeSentLeavesThePollRunning) {
    instrument->connection.reconnect();
    instrument->Run();
    EXPECT_FALSE(instrument->statusPollPaused());
}

TEST_F(OutputControlTest, TriggerFollowsTheCommandAndSingleTriggerReturnsToNone) {
    instrument->TriggerOnce();
    EXPECT_EQ(instrument->trigger, "once");
    drain();
    EXPECT_EQ(instrument->trigger, "none");
    instrument->TriggerStop();
    drain();
    EXPECT_EQ(instrument->trigger, "stop");
    instrument->TriggerFreeRun();
    instrument->OpenRelay();
    instrument->CloseRelay();
    drain();
    EXPECT_EQ(instrument->trigger, "freeRun");
    EXPECT_EQ(commands(), (std::vector<QString>{"s t o", "s t n", "s t f", "s r o", "s r c"}));
}

}  // namespace
}  // namespace orvex
