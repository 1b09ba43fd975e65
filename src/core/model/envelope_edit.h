#pragma once

#include <optional>

#include "core/model/envelope.h"
#include "core/model/setting_edit.h"

namespace orvex {

class Instrument;

// The one way the envelope changes: it takes `envelope` (empty or none: no envelope of its
// own) and writes the change to the operator log with the old and the new values. Nothing is
// sent: the envelope stays in the application. Changes that wait for the envelope go out on
// the sender's next pass once it allows them.
EditOutcome editEnvelope(Instrument& instrument, const std::optional<EnvelopeRecord>& envelope);
// One figure of it (`value` none: no such limit); refused when the value is not one the key
// takes.
EditOutcome editEnvelopeValue(Instrument& instrument, const EnvelopeKey& key,
                              std::optional<double> value);
// Logs a change that came another way (a loaded file), from `before` to what it holds now.
void logEnvelopeChange(const Instrument& instrument, const std::optional<EnvelopeRecord>& before);

}  // namespace orvex
