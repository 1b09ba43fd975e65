#include "app/ui/timing_alert.h"

#include <QCoreApplication>

#include <QStringList>
#include <memory>
#include <optional>

#include "core/model/instrument.h"
#include "core/model/timing_check.h"
#include "display/alert.h"
#include "display/display_object.h"
#include "display/stage.h"

namespace orvex {

void sendUnlessTimingRefused(DisplayObject& owner, const Instrument& instrument,
                             std::function<void()> send) {
    const QStringList problems = problemTexts(timingProblems(instrument));
    Stage* stage = owner.stage();
    if (problems.isEmpty() || !stage) {
        if (problems.isEmpty()) send();
        return;
    }
    // The open alert is known by its heading, in the language it was shown in.
    const QString heading = QCoreApplication::translate("orvex::TimingAlert", kTimingAlertHeading);
    for (const Alert* open : stage->pendingAlerts()) {
        if (open->message().startsWith(heading)) return;
    }
    // The answer comes later: it is only noted, and the owner's frame acts on it, so that
    // nothing runs for an owner that went with its screen meanwhile.
    auto answer = std::make_shared<std::optional<bool>>();
    stage->showAlert(QStringLiteral("Orvex Q7"),
                     heading + u'\n' + problems.join(u'\n') + QStringLiteral("\n\n") +
                         QCoreApplication::translate("orvex::TimingAlert", "Send them anyway?"),
                     {QCoreApplication::translate("orvex::TimingAlert", "Cancel"),
                      QCoreApplication::translate("orvex::TimingAlert", "Send")},
                     [answer](int index) { *answer = index == 1; });
    auto frame = std::make_shared<FrameClock::Id>(0);
    *frame = owner.onEveryFrame([answer, frame, stage, send = std::move(send)] {
        if (!answer->has_value()) return;
        stage->clock().cancel(*frame);
        if (**answer) send();
    });
}

}  // namespace orvex
