// Delta uploads: only what differs from the settings the instrument was last proven to hold.
#include <QCoreApplication>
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

}  // namespace

bool Instrument::uploadChanges(const SettingsSnapshot& snapshot, bool start) {
    if (!connection.connected) return false;
    // The same envelope as a whole upload: nothing beyond it is sent.
    if (!uploadDigest(snapshot, checkEnvelope(*this, snapshot))) return false;
    if (!heldByEnvelope_) envelopeNotice.clear();
    clearTransferNotices();
    startAfterReadBack_ = false;
    deltaTarget_ = snapshot;
    deltaStart_ = start;
    if (!proven_) {
        deltaFromProven();
        return true;
    }
    // The front panel may have changed what was proven: the condition flags say.
    runBatch(
        BatchKind::Identity, [this] { getCondition(); },
        [this](const Batch&) {
            if (condition.FrontPanelChanged) proven_.reset();
            deltaFromProven();
        });
    return true;
}

void Instrument::deltaFromProven() {
    if (!deltaTarget_ || !connection.connected) return;
    if (!proven_) {
        // Nothing proven on this connection: read it all once, then send the difference.
        reading_ = std::make_unique<DeviceReading>(*this);
        const int failures = refusedCommands_ + unreadableValues_;
        runBatch(
            BatchKind::Check, [this] { reading_->queueReads(); },
            [this, failures](const Batch&) {
                if (refusedCommands_ + unreadableValues_ != failures) {
                    deltaTarget_.reset();
                    restartNotice = notice(QT_TRANSLATE_NOOP(
                        "orvex::Instrument", "Not sent: the settings could not be read."));
                    return;
                }
                proven_ = reading_->snapshot();
                deltaFromProven();
            });
        return;
    }
    const SettingsSnapshot target = *std::exchange(deltaTarget_, std::nullopt);
    // The model takes the target, clamped as every upload clamps it.
    applySnapshot(target);
    const SettingsSnapshot expected = getSettings();
    PendingChanges differ;
    differ.note(*proven_, expected);
    differ.identity = 0;  // names stay in the application
    lastDeltaCount_ = differ.sentCount();
    logAction(
        *this, QStringLiteral("upload"),
        QString("delta: %1 setting%2").arg(lastDeltaCount_).arg(lastDeltaCount_ == 1 ? "" : "s"),
        {{"sha256", snapshotDigest(target)}});
    if (!differ.reachesInstrument()) {
        deltaReadBack(differ, expected);
        return;
    }
    runBatch(
        BatchKind::Upload,
        [this, &differ] {
            Stop();
            queueWrites(differ);
        },
        [this, differ, expected, stops = stopsAsked_](const Batch& batch) {
            if (batch.stopRefused) {
                restartNotice = notice(QT_TRANSLATE_NOOP(
                    "orvex::Instrument", "Not sent: the instrument refused the stop."));
                return;
            }
            // What was sent may no longer be what it holds, until the read-back says so.
            proven_.reset();
            if (stops != stopsAsked_) deltaStart_ = false;
            if (deltaStart_ && (batch.refused > 0 || batch.unreadable > 0)) {
                deltaStart_ = false;
                restartNotice = notice(QT_TRANSLATE_NOOP(
                    "orvex::Instrument", "Output not started: a setting was refused."));
            }
            deltaReadBack(differ, expected);
        });
}

void Instrument::deltaReadBack(const PendingChanges& sent, const SettingsSnapshot& expected) {
    reading_ = std::make_unique<DeviceReading>(*this);
    uploaded_ = expected;
    inStep_.state = InStep::State::Checking;
    inStep_.afterUpload = true;
    runBatch(
        BatchKind::Check,
        [this, &sent] {
            reading_->queueReads(sent);
            getCondition();
        },
        [this, sent, expected](const Batch&) {
            // What it holds: the expected settings, with what was read back in their place.
            SettingsSnapshot held = expected;
            sent.copyMarked(held, reading_->snapshot());
            inStep_.differences = compareSnapshots(expected, held);
            const bool holds = inStep_.differences.empty() && !condition.FrontPanelChanged;
            inStep_.state = holds ? InStep::State::InStep : InStep::State::NotInStep;
            inStep_.checkedAtMs = appClockMs();
            logAction(*this, QStringLiteral("read back"),
                      holds ? QStringLiteral("in step")
                            : QString("%1 settings differ").arg(inStep_.differences.size()));
            if (holds) proven_ = expected;
            startAfterReadBack_ = std::exchange(deltaStart_, false);
            startAfterReadBack();
        });
}

}  // namespace orvex
