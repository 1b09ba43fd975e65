/*
 * Checks an instrument's settings against the envelope and, when they exceed it, shows an alert
 * and returns false, so that the caller can stop before it acts.
 */
#include "app/ui/envelope_alert.h"

#include <QCoreApplication>
#include <QStringList>

#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "display/alert.h"
#include "display/stage.h"

namespace orvex {

namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("orvex::EnvelopeAlert", text);
}

}  // namespace

bool withinEnvelope(Stage& stage, const Instrument& instrument, EnvelopeAction action) {
    const QStringList breaches = breachTexts(checkEnvelope(instrument).breaches);
    if (breaches.isEmpty()) return true;
    // The open alert is known by its heading, in the language it was shown in.
    const QString heading = translated(kEnvelopeAlertHeading);
    // Pending alerts are searched by the start of their message, since the rest varies with the
    // breaches. The answer is still false, so a repeated press is refused without a second alert.
    for (const Alert* open : stage.pendingAlerts()) {
        if (open->message().startsWith(heading)) return false;
    }
    // Only this sentence depends on the action; the check itself is the same for both.
    const QString outcome =
        action == EnvelopeAction::Upload
            ? QCoreApplication::translate("orvex::EnvelopeAlert", "Nothing was sent.")
            : QCoreApplication::translate("orvex::EnvelopeAlert", "The output was not started.");
    stage.showAlert(QStringLiteral("Orvex Q7"),
                    heading + u'\n' + breaches.join(u'\n') + QStringLiteral("\n\n") + outcome +
                        u' ' +
                        QCoreApplication::translate(
                            "orvex::EnvelopeAlert",
                            "Change the settings, or the envelope on the configure screen or in "
                            "the lab-wide file."),
                    {QCoreApplication::translate("orvex::EnvelopeAlert", "OK")}, [](int) {});
    // Returned as soon as the alert is handed over, without waiting for OK, whose handler does
    // nothing.
    return false;
}

}  // namespace orvex
