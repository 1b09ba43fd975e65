/*
 * Changes an instrument's envelope and logs each change that has an effect. An edit of one figure
 * is made on a copy of the current record and then handed on as an edit of the whole envelope.
 * That edit stores before it logs, because the log entry takes its new value from the instrument.
 * Both steps compare normalised values, so no envelope and an empty record count as equal.
 */
#include "core/model/envelope_edit.h"

#include <QJsonValue>

#include "core/model/action_log.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

std::optional<EnvelopeRecord> normalised(const std::optional<EnvelopeRecord>& envelope) {
    if (!envelope || envelope->empty()) return std::nullopt;
    return envelope;
}

QJsonValue asJson(const std::optional<EnvelopeRecord>& envelope) {
    return envelope ? QJsonValue(envelopeToJson(*envelope)) : QJsonValue(QJsonValue::Null);
}

}  // namespace

void logEnvelopeChange(const Instrument& instrument, const std::optional<EnvelopeRecord>& before) {
    const std::optional<EnvelopeRecord>& after = instrument.Envelope;
    if (normalised(before) == normalised(after)) return;
    logAction(instrument, QStringLiteral("envelope"),
              QStringLiteral("changed from %1 to %2")
                  .arg(envelopeSummary(before), envelopeSummary(after)),
              {{"old", asJson(before)}, {"new", asJson(after)}});
}

EditOutcome editEnvelope(Instrument& instrument, const std::optional<EnvelopeRecord>& envelope) {
    const std::optional<EnvelopeRecord> wanted = normalised(envelope);
    if (wanted == normalised(instrument.Envelope)) return EditOutcome::Unchanged;
    // Must be copied before the assignment below, which overwrites the only other copy of the old
    // value.
    const std::optional<EnvelopeRecord> before = instrument.Envelope;
    instrument.Envelope = wanted;
    logEnvelopeChange(instrument, before);
    return EditOutcome::Changed;
}

EditOutcome editEnvelopeValue(Instrument& instrument, const EnvelopeKey& key,
                              std::optional<double> value) {
    // No value skips this check, since it clears the limit.
    if (value && !envelopeValueFits(key, *value)) return EditOutcome::Refused;
    EnvelopeRecord envelope = instrument.Envelope.value_or(EnvelopeRecord{});
    envelope.*key.member = value;
    // A figure set anew is readable again.
    envelope.unreadable.removeAll(QLatin1String(key.key));
    // If clearing a figure leaves the record empty, normalising stores it as no envelope.
    return editEnvelope(instrument, envelope);
}

}  // namespace orvex
