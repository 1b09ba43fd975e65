// Batches of commands, what happens to them when the connection drops, and the in-step check.
#include <algorithm>

#include "core/model/action_log.h"
#include "core/model/device_reading.h"
#include "core/model/instrument.h"
#include "core/util/app_clock.h"

namespace orvex {

namespace {

QString dropNotice(BatchKind kind) {
    if (kind == BatchKind::Download) return "Link dropped during download: read again.";
    if (kind == BatchKind::Upload) return "Link dropped during upload: output not restarted.";
    return "Link dropped while sending: output not restarted.";
}

}  // namespace

bool Instrument::runBatch(BatchKind kind, const std::function<void()>& queue,
                          std::function<void()> done) {
    // A batch inside another joins it: an upload's stop, settings and start are one.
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
    std::function<void()> finished = std::move(batch->done);
    batches_.erase(batches_.begin() + (batch - batches_.data()));
    if (anything && finished) finished();
    return anything;
}

Batch* Instrument::findBatch(quint64 id) {
    for (Batch& batch : batches_) {
        if (batch.id == id) return &batch;
    }
    return nullptr;
}

void Instrument::messageFinished(const QueuedMessage& message) {
    if (message.refused) ++refusedCommands_;
    if (message.unreadable) ++unreadableValues_;
    Batch* batch = findBatch(message.batch);
    if (!batch || batch->pending == 0) return;
    --batch->pending;
    if (message.refused) ++batch->refused;
    if (message.unreadable) ++batch->unreadable;
    // The output starts only onto settings the instrument took whole.
    if (message.refused || message.unreadable) {
        const size_t withdrawn = connection.takeWaitingStarts(batch->id).size();
        if (withdrawn > 0) {
            batch->pending -= std::min(batch->pending, withdrawn);
            resumeStatusPoll();
            logAction(*this, QStringLiteral("run"), QStringLiteral("not sent: settings refused"));
        }
    }
    if (batch->pending > 0 || batch->open) return;
    std::function<void()> done = std::move(batch->done);
    batches_.erase(batches_.begin() + (batch - batches_.data()));
    if (done) done();
}

void Instrument::connectionMade() {
    activityRead = false;
    conditionRead = false;
    if (inStep_.state == InStep::State::Checking) inStep_.state = InStep::State::Unknown;
    const bool queued = runBatch(
        BatchKind::Identity,
        [this] {
            getSerialNumber();
            getRevision();
        },
        [this] { afterIdentity(); });
    if (!queued) afterIdentity();
}

void Instrument::connectionLost() {
    // What was queued of a batch goes; a batch that must be whole is sent again later.
    std::vector<Batch> cut;
    cut.swap(batches_);
    openBatch_ = nullptr;
    for (Batch& batch : cut) {
        connection.removeBatch(batch.id);
        // A start that will never be sent gets no reply to resume the status poll.
        if (std::any_of(batch.commands.begin(), batch.commands.end(),
                        [](const QueuedMessage& command) { return command.startsOutput; }))
            resumeStatusPoll();
        if (!resentAfterDrop(batch.kind)) continue;
        ++droppedBatches_;
        linkDropNotice = dropNotice(batch.kind);
        logAction(*this, QStringLiteral("link drop"), linkDropNotice);
        interrupted_.push_back(std::move(batch));
    }
    if (inStep_.state == InStep::State::Checking) inStep_.state = InStep::State::Unknown;
}

void Instrument::afterIdentity() {
    if (!connection.connected) return;
    // The PIN decides whether the check's reads may go out at all.
    if (checkInStep && usesPin()) {
        const bool queued = runBatch(
            BatchKind::Identity, [this] { getPinNumber(); }, [this] { resendInterrupted(); });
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
        // Whatever the batch did when it ended, a resent one ends with a check instead.
        std::function<void()> done = [this, wasUpload] {
            if (checkInStep || wasUpload) checkSettings(wasUpload);
        };
        if (cut.kind == BatchKind::Download) done = cut.done;
        runBatch(
            cut.kind,
            [this, &cut] {
                for (QueuedMessage command : cut.commands) {
                    // The output is never started by a reconnect.
                    if (command.startsOutput) continue;
                    command.batch = openBatch_->id;
                    command.response.reset();
                    command.value.reset();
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
    unreadableValues_ = 0;
}

bool Instrument::uploadSettings(const std::optional<SettingsSnapshot>& snapshot) {
    const SettingsSnapshot sent = snapshot ? *snapshot : getSettings();
    clearTransferNotices();
    const QJsonObject digest{{"sha256", snapshotDigest(sent)}};
    const bool queued = runBatch(
        BatchKind::Upload,
        [this, &sent] {
            Stop();
            setMenuVals(sent);
            // As clamped and sent, before any answer comes back.
            uploaded_ = getSettings();
            Run();
        },
        [this, digest] {
            logAction(*this, QStringLiteral("upload"), QStringLiteral("answered"), digest);
            checkSettings(true);
        });
    if (!queued) logAction(*this, QStringLiteral("upload"), QStringLiteral("not sent"), digest);
    return queued;
}

bool Instrument::downloadSettings() {
    clearTransferNotices();
    const bool queued = runBatch(
        BatchKind::Download, [this] { getMenuVals(); },
        [this] {
            logAction(*this, QStringLiteral("download"), QStringLiteral("answered"));
            if (checkInStep) checkSettings();
        });
    if (!queued) logAction(*this, QStringLiteral("download"), QStringLiteral("not sent"));
    return queued;
}

bool Instrument::sendTrainChange() {
    return runBatch(BatchKind::TrainChange, [this] {
        Stop();
        Train.setMenuVals();
        Config.setMenuVals();
        EventList.set();
        Run();
    });
}

bool Instrument::sendEvent(int n) {
    if (n < 1 || n > 20) return false;
    const QString type = Train.Type.value_or(QString());
    const auto& mixed = EventList.Mixed;
    bool played = false;
    if (type == "uniform") played = EventList.Uniform == n;
    if (type == "mixed") played = std::find(mixed.begin(), mixed.end(), double(n)) != mixed.end();
    // The event first: the restart then plays the changed event.
    return runBatch(BatchKind::EventSend, [this, n, played] {
        event(n).setMenuVals();
        if (played) {
            Stop();
            Run();
        }
    });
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
        [this, afterUpload, writes, failures] {
            // Refused or unreadable reads left defaults in the reading: nothing can be told.
            if (refusedCommands_ + unreadableValues_ != failures) {
                inStep_.state = InStep::State::Unknown;
                return;
            }
            finishCheck(afterUpload, writes);
        });
    if (!queued) inStep_.state = InStep::State::Unknown;
}

void Instrument::finishCheck(bool afterUpload, quint64 writesAtStart) {
    // A setting written while the reads ran may have been read before it changed.
    if (settingWrites_ != writesAtStart) {
        inStep_.state = InStep::State::Unknown;
        checkSettings(afterUpload);
        return;
    }
    const SettingsSnapshot expected = afterUpload && uploaded_ ? *uploaded_ : getSettings();
    inStep_.differences = compareSnapshots(expected, reading_->snapshot());
    inStep_.state = inStep_.differences.empty() ? InStep::State::InStep : InStep::State::NotInStep;
    inStep_.checkedAtMs = appClockMs();
    inStep_.afterUpload = afterUpload;
}

}  // namespace orvex
