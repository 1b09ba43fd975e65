// Starting and stopping the output, triggering and the output relay.
#include "core/model/action_log.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {
const QString kConfirmationLine = "or anything else to cancel";

// An action is logged when the instrument answers it, or at once when it could not be queued.
Listener answered(Instrument& instrument, const QString& action, Listener then = {}) {
    return [&instrument, action, then](const ReplyValue& reply) {
        logAction(instrument, action, QStringLiteral("answered"));
        if (then) then(reply);
    };
}

void logIfNotQueued(const Instrument& instrument, const QString& action, bool queued) {
    if (!queued) logAction(instrument, action, QStringLiteral("not sent"));
}
}  // namespace

void Instrument::Run() {
    // No status read may reach the instrument while it waits for a confirmation.
    pauseStatusPoll();
    QueuedMessage start;
    start.message = "s a r";
    start.listener =
        answered(*this, "run", [this](const ReplyValue& reply) { handleRunReply(reply); });
    start.startsOutput = true;
    const bool queued = queueMessage(std::move(start));
    logIfNotQueued(*this, "run", queued);
    // Nothing will answer a start that was never sent: keep the status poll going.
    if (!queued) resumeStatusPoll();
}

void Instrument::handleRunReply(const ReplyValue& reply) {
    const QString* text = replyText(reply);
    if (text && *text == kConfirmationLine) {
        if (allowHighVoltage) {
            logAction(*this, "consent", "answered by itself");
            addMessageToBuffer("ok", nullptr);
            resumeStatusPoll();
        } else if (consentRequest_) {
            logAction(*this, "consent", "asked");
            consentRequest_(*this, [this](bool agreed) {
                logAction(*this, "consent", agreed ? "given" : "refused");
                if (agreed) {
                    allowHighVoltage = true;
                    addMessageToBuffer("ok", nullptr);
                }
                resumeStatusPoll();
            });
        } else {
            // Nobody to ask: the start stays unconfirmed and the next command cancels it.
            logAction(*this, "consent", "not confirmed");
            resumeStatusPoll();
        }
    } else {
        resumeStatusPoll();
    }
    running = true;
}

void Instrument::Stop() {
    logIfNotQueued(*this, "stop",
                   addMessageToBuffer("s a s", answered(*this, "stop", [this](const ReplyValue&) {
                                          running = false;
                                      })));
}

bool Instrument::StopNow(std::function<void()> answered) {
    for (const QueuedMessage& start : connection.takeWaitingStarts()) {
        logAction(*this, QStringLiteral("run"), QStringLiteral("dropped by stop all"));
        messageFinished(start);
        resumeStatusPoll();
    }
    QueuedMessage stop;
    stop.message = "s a s";
    stop.urgent = true;
    stop.listener = [this, answered](const ReplyValue&) {
        running = false;
        logAction(*this, QStringLiteral("stop all"), QStringLiteral("answered"));
        if (answered) answered();
    };
    const bool queued = queueMessage(std::move(stop));
    logIfNotQueued(*this, QStringLiteral("stop all"), queued);
    return queued;
}

void Instrument::OpenRelay() {
    logIfNotQueued(*this, "relay open", addMessageToBuffer("s r o", answered(*this, "relay open")));
}

void Instrument::CloseRelay() {
    logIfNotQueued(*this, "relay close",
                   addMessageToBuffer("s r c", answered(*this, "relay close")));
}

void Instrument::queueTrigger(const QString& command, const QString& now, const QString& onReply) {
    trigger = now;
    const QString action = QStringLiteral("trigger ") + now;
    logIfNotQueued(
        *this, action,
        addMessageToBuffer(command, answered(*this, action, [this, onReply](const ReplyValue&) {
                               trigger = onReply;
                           })));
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
