#include "app/ui/envelope_alert.h"

#include <QStringList>

#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "display/alert.h"
#include "display/stage.h"

namespace orvex {

bool withinEnvelope(Stage& stage, const Instrument& instrument, EnvelopeAction action) {
    const QStringList breaches = breachTexts(checkEnvelope(instrument).breaches);
    if (breaches.isEmpty()) return true;
    const QString heading = QString::fromLatin1(kEnvelopeAlertHeading);
    for (const Alert* open : stage.pendingAlerts()) {
        if (open->message().startsWith(heading)) return false;
    }
    const QString outcome = action == EnvelopeAction::Upload
                                ? QStringLiteral("Nothing was sent.")
                                : QStringLiteral("The output was not started.");
    stage.showAlert("Orvex Q7",
                    heading + u'\n' + breaches.join(u'\n') + QStringLiteral("\n\n") + outcome +
                        QStringLiteral(" Change the settings, or the envelope on the configure "
                                       "screen or in the lab-wide file."),
                    {"OK"}, [](int) {});
    return false;
}

}  // namespace orvex
