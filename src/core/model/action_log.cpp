/*
 * Hands each reported action to one process-wide sink and fingerprints settings snapshots.
 */
#include "core/model/action_log.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include "core/model/settings_snapshot.h"

namespace orvex {

namespace {
ActionSink& installed() {
    // Built on first use, so even a static initialiser elsewhere may install a sink.
    static ActionSink sink;
    return sink;
}
}  // namespace

ActionSink setActionSink(ActionSink sink) {
    ActionSink before = std::move(installed());
    installed() = std::move(sink);
    return before;
}

void logAction(const Instrument& instrument, const QString& action, const QString& outcome,
               const QJsonObject& details) {
    // The sink runs on the caller's thread before this returns; with none installed the action is
    // dropped.
    if (installed()) installed()(instrument, action, outcome, details);
}

QString snapshotDigest(const SettingsSnapshot& snapshot) {
    const QByteArray canonical = QJsonDocument(snapshot.toJson()).toJson(QJsonDocument::Compact);
    // The 32 hash bytes become 64 lowercase hex digits.
    return QString::fromLatin1(
        QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex());
}

}  // namespace orvex
