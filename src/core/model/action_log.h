#pragma once

#include <QJsonObject>
#include <QString>
#include <functional>

namespace orvex {

class Instrument;
struct SettingsSnapshot;

// Where the instrument reports each action that reaches it (upload, run, stop, consent, ...).
// The model knows nothing of files: whoever keeps a record installs a sink. The details never
// hold a PIN or a token.
using ActionSink = std::function<void(const Instrument& instrument, const QString& action,
                                      const QString& outcome, const QJsonObject& details)>;

// Installs `sink` (empty: none) and returns the one before.
ActionSink setActionSink(ActionSink sink);
void logAction(const Instrument& instrument, const QString& action, const QString& outcome,
               const QJsonObject& details = {});

// SHA-256, in hex, of the snapshot's compact JSON; its keys are sorted, so the encoding is
// canonical: equal settings give equal digests.
QString snapshotDigest(const SettingsSnapshot& snapshot);

}  // namespace orvex
