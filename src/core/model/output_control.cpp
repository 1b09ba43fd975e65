// Starting and stopping the output, triggering and the output relay.
#include <QCoreApplication>
#include <utility>

#include "core/model/action_log.h"
#include "core/model/dangerous_output.h"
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
    if (!text || *text != kConfirmationLine) {
        resumeStatusPoll();
        running = true;
        return;
    }
    // Consent stands for the settings it was given for, on this connection, and for no other.
    if (consentFor && *consentFor == settingsFingerprint(*this)) {
        logAction(*this, "consent", "answered by itself: the settings consented to");
        confirmStart();
        resumeStatusPoll();
    } else if (consentRequest_) {
        askForConsent();
    } else {
        // Nobody to ask: the start stays unconfirmed and the next command cancels it.
        logAction(*this, "consent", "not confirmed");
        resumeStatusPoll();
    }
}

void Instrument::askForConsent() {
    const quint64 asked = ++consentAsked_;
    const quint64 link = connectionNumber_;
    const quint64 settings = settingsFingerprint(*this);
    // Until the answer, the instrument hears nothing but the confirmation or a stop: anything
    // else would cancel the start it is waiting to have confirmed.
    connection.setHold(true);
    logAction(*this, "consent", "asked: " + dangerousValues(*this).join("; "));
    consentRequest_(*this, [this, asked, link, settings](bool agreed) {
        if (asked != consentAsked_ || link != connectionNumber_ || !connection.connected) {
            logAction(*this, "consent", "answered after the link dropped: nothing sent");
            return;
        }
        const bool changed = settings != settingsFingerprint(*this);
        logAction(*this, "consent",
                  !agreed   ? "refused"
                  : changed ? "given for settings since changed"
                            : "given");
        if (agreed && !changed) {
            consentFor = settings;
            confirmStart();
        }
        connection.setHold(false);
        resumeStatusPoll();
    });
}

void Instrument::confirmStart() {
    QueuedMessage ok;
    ok.message = "ok";
    ok.startsOutput = true;
    ok.passesHold = true;
    // At once: ahead of whatever waits, such as a read-back.
    ok.urgent = true;
    ok.listener = answered(*this, "run confirmed", [this](const ReplyValue&) { running = true; });
    logIfNotQueued(*this, "run confirmed", queueMessage(std::move(ok)));
}

void Instrument::Stop() {
    QueuedMessage stop;
    stop.message = "s a s";
    stop.stopsOutput = true;
    stop.passesHold = true;
    stop.listener = answered(*this, "stop", [this](const ReplyValue&) {
        running = false;
        tellStopWaiters(true);
    });
    const bool queued = queueMessage(std::move(stop));
    // The operator's own stop that cannot go out is said; a batch that cannot start sends
    // nothing at all.
    if (!queued && !openBatch_) noteStopNotSent();
    logIfNotQueued(*this, "stop", queued);
}

void Instrument::cancelStarts() {
    ++stopsAsked_;
    if (std::exchange(startAfterReadBack_, false))
        logAction(*this, QStringLiteral("run"), QStringLiteral("dropped by a stop"));
    for (const QueuedMessage& start : connection.takeWaitingStarts()) {
        logAction(*this, QStringLiteral("run"), QStringLiteral("dropped by a stop"));
        messageFinished(start);
        resumeStatusPoll();
    }
}

bool Instrument::StopNow(std::function<void(bool stopped)> outcome) {
    cancelStarts();
    QueuedMessage stop;
    stop.message = "s a s";
    stop.urgent = true;
    stop.stopsOutput = true;
    stop.passesHold = true;
    stop.listener = [this](const ReplyValue&) {
        running = false;
        logAction(*this, QStringLiteral("stop all"), QStringLiteral("answered"));
        tellStopWaiters(true);
    };
    const bool queued = queueMessage(std::move(stop));
    if (!queued) noteStopNotSent();
    logIfNotQueued(*this, QStringLiteral("stop all"), queued);
    if (outcome) {
        if (queued)
            stopWaiters_.push_back(std::move(outcome));
        else
            outcome(false);
    }
    return queued;
}

void Instrument::tellStopWaiters(bool stopped) {
    const std::vector<std::function<void(bool)>> waiting = std::exchange(stopWaiters_, {});
    for (const auto& waiter : waiting) waiter(stopped);
}

void Instrument::noteStopNotSent() {
    const char* why = connection.connected
                          ? QT_TRANSLATE_NOOP("orvex::Instrument", "not sent")
                          : QT_TRANSLATE_NOOP("orvex::Instrument", "no connection");
    stopFailure = QCoreApplication::translate("orvex::Instrument", why);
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
