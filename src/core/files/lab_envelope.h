#pragma once

#include <QString>

#include "core/model/envelope.h"

namespace orvex::labEnvelopeFile {

// Where a lab keeps the limits every instrument of this computer must keep to; the variable
// ORVEXQ7_ENVELOPE_FILE names another file (the tests use it).
inline const QString kDefaultPath = "/etc/orvexq7/envelope.json";
inline constexpr qint64 kMaxFileBytes = 64 * 1024;

QString path();
// The file's limits: a JSON object with the keys of a configuration file's "Envelope". No file
// is no lab envelope; a file that is there and cannot be read whole (not a regular file,
// malformed, a key we do not know or a value that is not a limit) is one with an error, which
// refuses every send.
LabEnvelope read(const QString& path);
// Installs the source the instruments ask: the file at path(), read again whenever it changed.
void install();

}  // namespace orvex::labEnvelopeFile
