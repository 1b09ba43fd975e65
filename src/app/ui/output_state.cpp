/*
 * Sorts an instrument into one of three output states and gives each state its panel colour, so
 * callers share one rule.
 */
#include "app/ui/output_state.h"

#include "app/ui/panel_style.h"
#include "core/model/instrument.h"

namespace orvex {

bool isDangerousActivity(const QString& active) {
    return active == "DANGEROUS PULSES" || active == "Generating dangerous pulses";
}

OutputState outputStateOf(const Instrument& instrument) {
    // The running flag comes first: a stopped instrument counts as Stopped even if its activity
    // text still reads as dangerous.
    if (!instrument.running) return OutputState::Stopped;
    return isDangerousActivity(instrument.Active) ? OutputState::Dangerous : OutputState::Running;
}

Color colorOf(OutputState state) {
    switch (state) {
        case OutputState::Stopped:
            return panelStyle::kResting;
        case OutputState::Running:
            return panelStyle::kActive;
        case OutputState::Dangerous:
            break;
    }
    return panelStyle::kDanger;
}

}  // namespace orvex
