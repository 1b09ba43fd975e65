// Starting and stopping the output, triggering and the output relay.
#include "core/model/instrument.h"

namespace orvex {

namespace {
const QString kConfirmationLine = "or anything else to cancel";
}  // namespace

void Instrument::Run() {
    // No status read may reach the instrument while it waits for a confirmation.
    pauseStatusPoll();
    QueuedMessage start;
    start.message = "s a r";
    start.listener = [this](const ReplyValue& reply) { handleRunReply(reply); };
    start.startsOutput = true;
    const bool queued = queueMessage(std::move(start));
    // Nothing will answer a start that was never sent: keep the status poll going.
    if (!queued) resumeStatusPoll();
}

void Instrument::handleRunReply(const ReplyValue& reply) {
    const QString* text = replyText(reply);
    if (text && *text == kConfirmationLine) {
        if (allowHighVoltage) {
            addMessageToBuffer("ok", nullptr);
            resumeStatusPoll();
        } else if (consentRequest_) {
            consentRequest_(*this, [this](bool agreed) {
                if (agreed) {
                    allowHighVoltage = true;
                    addMessageToBuffer("ok", nullptr);
                }
                resumeStatusPoll();
            });
        } else {
            // Nobody to ask: the start stays unconfirmed and the next command cancels it.
            resumeStatusPoll();
        }
    } else {
        resumeStatusPoll();
    }
    running = true;
}

void Instrument::Stop() {
    addMessageToBuffer("s a s", [this](const ReplyValue&) { running = false; });
}

void Instrument::OpenRelay() {
    addMessageToBuffer("s r o", nullptr);
}

void Instrument::CloseRelay() {
    addMessageToBuffer("s r c", nullptr);
}

void Instrument::queueTrigger(const QString& command, const QString& now, const QString& onReply) {
    trigger = now;
    addMessageToBuffer(command, [this, onReply](const ReplyValue&) { trigger = onReply; });
}

void Instrument::TriggerStop() {
    queueTrigger("s t n", "stop", "stop");
}
void Instrument::TriggerNone() {
    queueTrigger("s t n", "none", "none");
}
void Instrument::TriggerOnce() {
    queueTrigger("s t o", "once", "none");
}
void Instrument::TriggerFreeRun() {
    queueTrigger("s t f", "freeRun", "freeRun");
}

}  // namespace orvex
