// Batches of commands, what happens to them when the connection drops, and the in-step check.
#include <QCoreApplication>
#include <QJsonArray>
#include <algorithm>
#include <utility>

#include "core/model/action_log.h"
#include "core/model/device_reading.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "core/util/app_clock.h"

namespace orvex {

namespace {

// What the instrument's notices say, in the user's language; the log keeps them in English.
QString notice(const char* text) {
    return QCoreApplication::translate("orvex::Instrument", text);
}

const char* dropNotice(BatchKind kind) {
    if (kind == BatchKind::Download)
        return QT_TRANSLATE_NOOP("orvex::Instrument", "Link dropped during download: read again.");
    if (kind == BatchKind::Upload) {
        return QT_TRANSLATE_NOOP("orvex::Instrument",
                                 "Link dropped during upload; the output was not started.");
    }
    return QT_TRANSLATE_NOOP("orvex::Instrument",
                             "Link dropped while sending; the output was not started.");
}

}  // namespace

bool Instrument::runBatch(BatchKind kind, const std::function<void()>& queue,
                          std::function<void(const Batch&)> done) {
    // A batch inside another joins it: an upload's stop and settings are one.
    if (openBatch_) {
        const size_t before = openBatch_->pending;
        queue();
        return openBatch_->pending > before;
    }
    Batch fresh;
    fresh.id = nextBatch_++;
    fresh.kind = kind;
    fresh.done = std::move(done);
    batches_.push_back(std::move(fresh));
    openBatch_ = &batches_.back();
    queue();
    // The list may have grown meanwhile; find the batch again by its id.
    const quint64 id = openBatch_->id;
    openBatch_ = nullptr;
    Batch* batch = findBatch(id);
    if (!batch) return true;  // answered and finished while still being queued
    batch->open = false;
    if (batch->pending > 0) return true;
    // Nothing queued (link down, PINs differ), or all of it answered already.
    const bool anything = batch->queued > 0;
    if (anything) {
        finishBatch(*batch);
    } else {
        batches_.erase(batches_.begin() + (batch - batches_.data()));
    }
    return anything;
}

void Instrument::finishBatch(Batch& batch) {
    Batch finished = std::move(batch);
    batches_.erase(batches_.begin() + (&batch - batches_.data()));
    if (finished.done) finished.done(finished);
}

Batch* Instrument::findBatch(quint64 id) {
    for (Batch& batch : batches_) {
        if (batch.id == id) return &batch;
    }
    return nullptr;
}

void Instrument::messageFinished(const QueuedMessage& message) {
    if (message.refused) ++(message.refusal == "?" ? questionedCommands_ : refusedCommands_);
    if (message.unreadable) ++unreadableValues_;
    if (message.stopsOutput) {
        if (message.refused) {
            const char* failure = message.refusal == "Bad Pin"
                                      ? QT_TRANSLATE_NOOP("orvex::Instrument", "BAD PIN")
                                      : QT_TRANSLATE_NOOP("orvex::Instrument", "refused");
            stopFailure = notice(failure);
            logAction(*this, QStringLiteral("stop"),
                      QStringLiteral("refused: ") + QLatin1String(failure));
            tellStopWaiters(false);
        } else {
            stopFailure.clear();
        }
    }
    Batch* batch = findBatch(message.batch);
    if (!batch || batch->pending == 0) return;
    --batch->pending;
    if (message.refused) ++batch->refused;
    if (message.unreadable) ++batch->unreadable;
    if (message.unproven) ++batch->unproven;
    if (message.stopsOutput && message.refused) {
        // The output may still run: nothing of the batch may reach it.
        batch->stopRefused = true;
        const size_t removed = connection.removeBatch(batch->id);
        batch->pending -= std::min(batch->pending, removed);
    }
    if (batch->pending > 0 || batch->open) return;
    finishBatch(*batch);
}

void Instrument::connectionMade() {
    ++connectionNumber_;
    proven_.reset();
    activityRead = false;
    conditionRead = false;
    if (inStep_.state == InStep::State::Checking) inStep_.state = InStep::State::Unknown;
    const bool queued = runBatch(
        BatchKind::Identity,
        [this] {
            getSerialNumber();
            getRevision();
        },
        [this](const Batch&) { afterIdentity(); });
    if (!queued) afterIdentity();
}

void Instrument::connectionLost() {
    // Consent was for that connection; a question still open is answered into nothing.
    ++connectionNumber_;
    proven_.reset();
    deltaTarget_.reset();
    consentFor.reset();
    connection.setHold(false);
    // A stop cut short is not confirmed; it is sent again on the next connection.
    if (!stopWaiters_.empty()) {
        stopFailure = notice(QT_TRANSLATE_NOOP("orvex::Instrument", "no answer"));
        tellStopWaiters(false);
    }
    if (!batches_.empty() || startAfterReadBack_) ++interruptions_;
    if (dropStartsCutByDrop() && batches_.empty() && !startAfterReadBack_) ++interruptions_;
    if (startAfterReadBack_) {
        startAfterReadBack_ = false;
        linkDropNotice = notice(dropNotice(BatchKind::Upload));
        logAction(*this, QStringLiteral("link drop"), QLatin1String(dropNotice(BatchKind::Upload)));
    }
    // What was queued of a batch goes; a batch that must be whole is sent again later.
    std::vector<Batch> cut;
    cut.swap(batches_);
    openBatch_ = nullptr;
    for (Batch& batch : cut) {
        connection.removeBatch(batch.id);
        if (!resentAfterDrop(batch.kind)) continue;
        ++droppedBatches_;
        linkDropNotice = notice(dropNotice(batch.kind));
        logAction(*this, QStringLiteral("link drop"), QLatin1String(dropNotice(batch.kind)));
        interrupted_.push_back(std::move(batch));
    }
    if (inStep_.state == InStep::State::Checking) inStep_.state = InStep::State::Unknown;
}

// A start or its confirmation never waits for the next connection: the operator starts again,
// onto settings read back on that one.
bool Instrument::dropStartsCutByDrop() {
    const std::vector<QueuedMessage> starts = connection.takeWaitingStarts();
    if (starts.empty()) return false;
    resumeStatusPoll();
    linkDropNotice =
        notice(QT_TRANSLATE_NOOP("orvex::Instrument", "Link dropped; the output was not started."));
    logAction(*this, QStringLiteral("run"),
              QStringLiteral("link dropped; the output was not started"));
    return true;
}

void Instrument::afterIdentity() {
    if (!connection.connected) return;
    // The PIN decides whether the check's reads may go out at all.
    if (checkInStep && usesPin()) {
        const bool queued = runBatch(
            BatchKind::Identity, [this] { getPinNumber(); },
            [this](const Batch&) { resendInterrupted(); });
        if (queued) return;
    }
    resendInterrupted();
}

void Instrument::resendInterrupted() {
    if (!connection.connected) return;
    if (interrupted_.empty()) {
        if (checkInStep) checkSettings();
        return;
    }
    std::vector<Batch> resend;
    resend.swap(interrupted_);
    for (Batch& cut : resend) {
        const bool wasUpload = cut.kind == BatchKind::Upload;
        // Whatever the batch did when it ended, a resent one ends with a check instead, and
        // never with a start.
        std::function<void(const Batch&)> done = [this, wasUpload](const Batch&) {
            if (checkInStep || wasUpload) checkSettings(wasUpload);
        };
        if (cut.kind == BatchKind::Download) done = cut.done;
        runBatch(
            cut.kind,
            [this, &cut] {
                for (QueuedMessage command : cut.commands) {
                    if (command.startsOutput) continue;
                    command.batch = openBatch_->id;
                    command.response.reset();
                    command.value.reset();
                    command.refused = command.unreadable = command.unproven = false;
                    command.time = appClockMs();
                    ++openBatch_->pending;
                    ++openBatch_->queued;
                    openBatch_->commands.push_back(command);
                    connection.enqueue(std::move(command));
                }
            },
            std::move(done));
    }
}

void Instrument::clearTransferNotices() {
    if (!connection.connected) return;
    linkDropNotice.clear();
    refusedCommands_ = 0;
    questionedCommands_ = 0;
    unreadableValues_ = 0;
}

std::optional<QJsonObject> Instrument::uploadDigest(const SettingsSnapshot& sent,
                                                    const EnvelopeReport& envelope) {
    // Each upload names the envelope it was checked against.
    QJsonObject digest{{"sha256", snapshotDigest(sent)},
                       {"envelope", envelope.limits ? QJsonValue(envelopeToJson(*envelope.limits))
                                                    : QJsonValue(QJsonValue::Null)}};
    if (envelope.breaches.empty()) return digest;
    envelopeNotice = refusalNotice(envelope);
    digest.insert("breaches", QJsonArray::fromStringList(breachTexts(envelope.breaches)));
    logAction(*this, QStringLiteral("upload"),
              QStringLiteral("not sent: the settings exceed the envelope"), digest);
    return std::nullopt;
}

bool Instrument::uploadSettings(const std::optional<SettingsSnapshot>& snapshot, bool start) {
    const SettingsSnapshot sent = snapshot ? *snapshot : getSettings();
    // Nothing beyond the envelope reaches the instrument, not even the stop ahead of it.
    const std::optional<QJsonObject> checked =
        uploadDigest(sent, snapshot ? checkEnvelope(*this, *snapshot) : checkEnvelope(*this));
    if (!checked) return false;
    const QJsonObject digest = *checked;
    if (!heldByEnvelope_) envelopeNotice.clear();
    clearTransferNotices();
    startAfterReadBack_ = false;
    const bool queued = runBatch(
        BatchKind::Upload,
        [this, &sent] {
            Stop();
            setMenuVals(sent);
            // As clamped and sent, before any answer comes back.
            uploaded_ = getSettings();
        },
        [this, digest, start, stops = stopsAsked_](const Batch& batch) {
            if (batch.stopRefused) {
                restartNotice = notice(QT_TRANSLATE_NOOP(
                    "orvex::Instrument", "Not sent: the instrument refused the stop."));
                logAction(*this, QStringLiteral("upload"), QStringLiteral("not sent: stop refused"),
                          digest);
                return;
            }
            logAction(*this, QStringLiteral("upload"), QStringLiteral("answered"), digest);
            // The start waits for the proof: every setting taken, and read back as it was sent.
            const bool taken = batch.refused == 0 && batch.unreadable == 0;
            if (start && !taken) {
                const char* why = QT_TRANSLATE_NOOP(
                    "orvex::Instrument",
                    "Output not started: the instrument did not take every setting.");
                restartNotice = notice(why);
                logAction(*this, QStringLiteral("run"),
                          QStringLiteral("not sent: ") + QLatin1String(why));
            }
            // An operator's stop since the upload began holds: it stays stopped.
            startAfterReadBack_ = start && taken && stops == stopsAsked_;
            checkSettings(true);
        });
    if (!queued) logAction(*this, QStringLiteral("upload"), QStringLiteral("not sent"), digest);
    return queued;
}

bool Instrument::downloadSettings() {
    clearTransferNotices();
    const bool queued = runBatch(
        BatchKind::Download, [this] { getMenuVals(); },
        [this, failures = refusedCommands_ + unreadableValues_](const Batch&) {
            logAction(*this, QStringLiteral("download"), QStringLiteral("answered"));
            // The model now holds the instrument's answers.
            if (refusedCommands_ + unreadableValues_ == failures) proven_ = getSettings();
            if (checkInStep) checkSettings();
        });
    if (!queued) logAction(*this, QStringLiteral("download"), QStringLiteral("not sent"));
    return queued;
}

bool Instrument::playsEvent(int n) const {
    const std::vector<int> played = playedEventNumbers();
    return std::find(played.begin(), played.end(), n) != played.end();
}

bool Instrument::transferBusy() const {
    const auto transfer = [](const Batch& batch) {
        return batch.kind == BatchKind::Upload || batch.kind == BatchKind::Download;
    };
    return std::any_of(batches_.begin(), batches_.end(), transfer) ||
           std::any_of(interrupted_.begin(), interrupted_.end(), transfer) ||
           (inStep_.state == InStep::State::Checking && inStep_.afterUpload);
}

void Instrument::checkSettings(bool afterUpload) {
    if (!connection.connected) return;
    // A check already under way reads everything anyway; an upload's read-back takes it over.
    if (inStep_.state == InStep::State::Checking) {
        if (!afterUpload || inStep_.afterUpload) return;
    }
    for (const Batch& batch : batches_) {
        if (batch.kind == BatchKind::Check) connection.removeBatch(batch.id);
    }
    std::erase_if(batches_, [](const Batch& batch) { return batch.kind == BatchKind::Check; });
    reading_ = std::make_unique<DeviceReading>(*this);
    const quint64 writes = settingWrites_;
    const int failures = refusedCommands_ + unreadableValues_;
    inStep_.state = InStep::State::Checking;
    inStep_.afterUpload = afterUpload;
    const bool queued = runBatch(
        BatchKind::Check, [this] { reading_->queueReads(); },
        [this, afterUpload, writes, failures](const Batch&) {
            // Refused or unreadable reads left defaults in the reading: nothing can be told.
            if (refusedCommands_ + unreadableValues_ != failures) {
                inStep_.state = InStep::State::Unknown;
                if (afterUpload) startAfterReadBack();
                return;
            }
            finishCheck(afterUpload, writes);
        });
    if (!queued) {
        inStep_.state = InStep::State::Unknown;
        if (afterUpload) startAfterReadBack();
    }
}

void Instrument::finishCheck(bool afterUpload, quint64 writesAtStart) {
    // A setting written while the reads ran may have been read before it changed.
    if (settingWrites_ != writesAtStart) {
        inStep_.state = InStep::State::Unknown;
        checkSettings(afterUpload);
        return;
    }
    const SettingsSnapshot expected = afterUpload && uploaded_ ? *uploaded_ : getSettings();
    const SettingsSnapshot held = reading_->snapshot();
    // Whatever the model says, this is what the instrument holds now.
    proven_ = held;
    inStep_.differences = compareSnapshots(expected, held);
    inStep_.state = inStep_.differences.empty() ? InStep::State::InStep : InStep::State::NotInStep;
    inStep_.checkedAtMs = appClockMs();
    inStep_.afterUpload = afterUpload;
    // A read-back is part of what the operator did; a check is logged once per connection.
    if (afterUpload || checkLoggedOn_ != connectionNumber_) {
        checkLoggedOn_ = connectionNumber_;
        const QString found = inStep_.differences.empty()
                                  ? QStringLiteral("in step")
                                  : QString("%1 settings differ").arg(inStep_.differences.size());
        logAction(*this, afterUpload ? QStringLiteral("read back") : QStringLiteral("check"),
                  found);
    }
    if (afterUpload) startAfterReadBack();
}

void Instrument::startAfterReadBack() {
    if (!std::exchange(startAfterReadBack_, false)) return;
    if (inStep_.state != InStep::State::InStep || !connection.connected) {
        const char* why = inStep_.state != InStep::State::NotInStep
                              ? QT_TRANSLATE_NOOP("orvex::Instrument",
                                                  "Output not started: the settings were not read "
                                                  "back.")
                              : QT_TRANSLATE_NOOP("orvex::Instrument",
                                                  "Output not started: the instrument holds other "
                                                  "settings.");
        restartNotice = notice(why);
        logAction(*this, QStringLiteral("run"), QStringLiteral("not sent: ") + QLatin1String(why));
        return;
    }
    Run();
}

}  // namespace orvex
