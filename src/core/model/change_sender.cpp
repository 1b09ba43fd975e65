// The one place that decides what an instrument is sent after edits, and whether its output
// is stopped and started again around it.
#include <QCoreApplication>
#include <QJsonArray>

#include "core/model/action_log.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

// What the instrument's notices say, in the user's language; the log keeps them in English.
QString notice(const char* text) {
    return QCoreApplication::translate("orvex::Instrument", text);
}

template <class Block, class Record>
void sendMarked(Block& block, std::uint32_t marks) {
    const auto& fields = Block::fields().fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (marks & (std::uint32_t{1} << i)) FieldTable<Block, Record>::send(block, fields[i]);
    }
}

}  // namespace

void Instrument::queueWrites(const PendingChanges& changes) {
    sendMarked<orvex::Config, ConfigRecord>(Config, changes.config);
    sendMarked<orvex::Train, TrainRecord>(Train, changes.train);
    if (changes.uniform) EventList.sendUniform();
    for (int slot = 0; slot < 20; ++slot) {
        if (changes.mixed & (std::uint32_t{1} << slot)) EventList.sendSlot(slot);
    }
    for (int n = 1; n <= 20; ++n) {
        sendMarked<orvex::Event, EventRecord>(event(n), changes.events[size_t(n - 1)]);
    }
}

bool Instrument::noteEdit(const SettingsSnapshot& before) {
    const bool first = !pending_.any();
    if (!pending_.note(before, getSettings())) return false;
    // Whether the output runs when the first of a set of changes is made decides the restart.
    if (first) runningWhenChangesBegan_ = running;
    return true;
}

bool Instrument::sendChanges() {
    if (holdingChanges_ || !pending_.any()) return false;
    // One set of changes at a time: the next waits until this one was answered.
    for (const Batch& batch : batches_) {
        if (batch.kind == BatchKind::Edit) return false;
    }
    const PendingChanges changes = std::exchange(pending_, PendingChanges{});
    // Names stay in the application; an instrument that is not connected has only its model.
    if (!changes.reachesInstrument() || !connection.connected) {
        envelopeNotice.clear();
        heldByEnvelope_ = false;
        return false;
    }
    // Nothing beyond the envelope reaches the instrument: the changes stay marked, and go once
    // the settings (or the envelope) are changed so that they are within it.
    const EnvelopeReport envelope = checkEnvelope(*this);
    if (!envelope.breaches.empty()) {
        pending_.add(changes);
        if (!heldByEnvelope_) {
            heldByEnvelope_ = true;
            envelopeNotice = refusalNotice(envelope);
            logAction(*this, QStringLiteral("send"),
                      QStringLiteral("not sent: the settings exceed the envelope"),
                      {{"breaches", QJsonArray::fromStringList(breachTexts(envelope.breaches))}});
        }
        return false;
    }
    envelopeNotice.clear();
    std::array<bool, 20> played{};
    for (int n = 1; n <= 20; ++n) played[size_t(n - 1)] = playsEvent(n);
    bool restart = runningWhenChangesBegan_ && changes.affectsOutput(played);
    // Changes that waited restart only an output that still runs: a stop meanwhile holds.
    if (std::exchange(heldByEnvelope_, false)) restart = restart && running;
    restartNotice.clear();
    return runBatch(
        BatchKind::Edit,
        [this, &changes, restart] {
            if (restart) Stop();
            queueWrites(changes);
        },
        [this, restart, changes, stops = stopsAsked_](const Batch& batch) {
            // Writes answered with what was sent are held; anything else unproves the lot.
            if (proven_ && batch.proven()) {
                changes.copyMarked(*proven_, getSettings());
            } else {
                proven_.reset();
            }
            if (!restart) return;
            // Stopped by the operator meanwhile: it stays stopped.
            if (stops != stopsAsked_) return;
            if (!batch.proven()) {
                const char* why =
                    batch.stopRefused
                        ? QT_TRANSLATE_NOOP("orvex::Instrument",
                                            "Not sent: the instrument refused the stop.")
                        : QT_TRANSLATE_NOOP("orvex::Instrument",
                                            "Output not restarted: the instrument did not take "
                                            "every setting as sent.");
                restartNotice = notice(why);
                logAction(*this, QStringLiteral("run"),
                          QStringLiteral("not sent: ") + QLatin1String(why));
                return;
            }
            Run();
        });
}

}  // namespace orvex
