/*
 * Checks how an instrument's output is started, confirmed, stopped and triggered, by the commands
 * that reach the peer and the state the model keeps. Run() sends "s a r"; if the reply asks for
 * confirmation, the consent callback is called, and "ok" goes out only after a positive answer.
 * The consent is kept in consentFor and holds for the same settings on the same connection. The
 * status poll is paused from Run() until the start is settled one way or the other.
 */
#include <gtest/gtest.h>

#include "core/model/setting_edit.h"
#include "instrument_fixture.h"

namespace orvex {
namespace {

class OutputControlTest : public test::InstrumentFixture {
protected:
    void SetUp() override {
        connect("M1,F0");
        // The answer is stored instead of given at once, so a test can change settings, queue
        // commands or drop the link while the question is open.
        instrument->setConsentRequest([this](Instrument&, std::function<void(bool)> answer) {
            ++alerts;
            pendingAnswer = std::move(answer);
        });
    }

    void askForConfirmation() { values["s a r"] = "or anything else to cancel"; }

    int alerts = 0;
    std::function<void(bool)> pendingAnswer;
};

TEST_F(OutputControlTest, ConsentStandsForTheSettingsItWasGivenForOnly) {
    askForConfirmation();
    instrument->Run();
    // The pause begins with the call itself, before any command has gone out.
    EXPECT_TRUE(instrument->statusPollPaused());
    drain();
    ASSERT_EQ(alerts, 1);
    EXPECT_TRUE(instrument->statusPollPaused());
    EXPECT_FALSE(instrument->running);  // asked, not started
    pendingAnswer(true);
    EXPECT_TRUE(instrument->consentFor.has_value());
    EXPECT_FALSE(instrument->statusPollPaused());
    drain();
    EXPECT_EQ(commands(), (std::vector<QString>{"s a r", "ok"}));
    EXPECT_TRUE(instrument->running);

    // The same settings again: confirmed by itself.
    peer->commands.clear();
    instrument->Run();
    drain();
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(commands(), (std::vector<QString>{"s a r", "ok"}));

    // Any change, then a new connection: each asks again.
    edit(*instrument, Setting::EventAmp1, 40000000.0, 1);
    instrument->Run();
    drain();
    EXPECT_EQ(alerts, 2);
    pendingAnswer(true);
    drain();
    instrument->connection.reconnect();
    // Reconnecting drops the consent at once, before the new link is up. The settings are
    // unchanged, so the third question below is due to the connection alone.
    EXPECT_FALSE(instrument->consentFor.has_value());
    instrument->connection.runPass();
    drain();
    instrument->Run();
    drain();
    EXPECT_EQ(alerts, 3);
}

TEST_F(OutputControlTest, WhileTheQuestionIsOpenOnlyTheConfirmationOrAStopGoesOut) {
    askForConfirmation();
    instrument->Run();
    drain();
    ASSERT_EQ(alerts, 1);
    peer->commands.clear();
    // A read-back waiting behind the start would cancel it.
    instrument->getActive();
    for (int i = 0; i < 10; ++i) instrument->connection.runPass();
    EXPECT_TRUE(commands().empty());
    pendingAnswer(true);
    drain();
    // The confirmation overtakes the read-back, although that was queued first.
    EXPECT_EQ(commands(), (std::vector<QString>{"ok", "g a"}));
}

TEST_F(OutputControlTest, ConsentGivenForSettingsChangedMeanwhileConfirmsNothing) {
    askForConfirmation();
    instrument->Run();
    drain();
    ASSERT_EQ(alerts, 1);
    peer->commands.clear();
    // The operator changes the stimulus while the question is still on the screen.
    edit(*instrument, Setting::EventAmp1, 45000000.0, 1);
    // The answer is yes, but the settings differ from those the question was about. No "ok" is
    // sent, no consent is kept, and the poll resumes.
    pendingAnswer(true);
    drain();
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(instrument->consentFor.has_value());
    EXPECT_FALSE(instrument->running);
    EXPECT_FALSE(instrument->statusPollPaused());
}

TEST_F(OutputControlTest, AnAnswerAfterTheLinkDroppedConfirmsNothing) {
    askForConfirmation();
    instrument->Run();
    drain();
    ASSERT_EQ(alerts, 1);
    instrument->connection.reconnect();
    instrument->connection.runPass();
    drain();
    peer->commands.clear();
    // This still answers the question of the former connection. The new one has asked nothing, so
    // an "ok" there would confirm a start that was never requested on it.
    pendingAnswer(true);
    drain();
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(instrument->consentFor.has_value());
}

TEST_F(OutputControlTest, CancelSendsNothingAndTheNextStartAsksAgain) {
    askForConfirmation();
    instrument->Run();
    drain();
    pendingAnswer(false);
    drain();
    // Only the start command is on record: a refusal sends no "ok" and no other command.
    EXPECT_EQ(commands(), std::vector<QString>{"s a r"});
    EXPECT_FALSE(instrument->statusPollPaused());
    EXPECT_FALSE(instrument->consentFor.has_value());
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
    // No pass follows, so the link is not up again when Run() is called. A pause left behind here
    // would have no answer to end it.
    instrument->connection.reconnect();
    instrument->Run();
    EXPECT_FALSE(instrument->statusPollPaused());
}

TEST_F(OutputControlTest, TriggerFollowsTheCommandAndSingleTriggerReturnsToNone) {
    instrument->TriggerOnce();
    // The state changes with the call, and falls back to "none" once the command has been
    // answered.
    EXPECT_EQ(instrument->trigger, "once");
    drain();
    EXPECT_EQ(instrument->trigger, "none");
    instrument->TriggerStop();
    drain();
    EXPECT_EQ(instrument->trigger, "stop");
    // Three commands are queued without draining in between; they must go out in the order of the
    // calls.
    instrument->TriggerFreeRun();
    instrument->OpenRelay();
    instrument->CloseRelay();
    drain();
    EXPECT_EQ(instrument->trigger, "freeRun");
    EXPECT_EQ(commands(), (std::vector<QString>{"s t o", "s t n", "s t f", "s r o", "s r c"}));
}

}  // namespace
}  // namespace orvex
