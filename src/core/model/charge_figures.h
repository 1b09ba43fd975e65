#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/model/point_list.h"

namespace orvex {

class Event;
class Instrument;

// Charges in pC: outline amplitudes in µA times times in µs.
struct EventCharge {
    int number = 0;
    std::vector<double> phases;  // signed, in the order the pulse plays them
    double net = 0;
    // The net charge is more than 1 % of the larger phase: a note for the user, not a refusal.
    bool imbalanced = false;
};

struct ChargeFigures {
    // Voltage modes: the charge depends on the load, so there are no figures.
    bool available = false;
    std::vector<EventCharge> events;  // each played event once, in first-played order
    double netPerSecond = 0;          // pC/s over the whole train
    double totalPerSecond = 0;        // of the magnitudes, pC/s
};

// µA per stored amplitude unit in `mode`, or nothing in a voltage mode.
std::optional<double> currentPerAmplitudeUnit(const std::optional<QString>& mode);

// The signed charges of an outline's phases. A phase is a run of the outline away from
// `baseline`, measured against `reference`, and split where it crosses the reference; the
// segments are straight, so ramps are integrated exactly.
std::vector<double> phaseCharges(const PointList& outline, double baseline, double reference);

// One pulse of `event`, amplitudes scaled by `scale` (µA per unit).
EventCharge eventCharge(const Event& event, int number, double scale);
ChargeFigures chargeFigures(const Instrument& instrument);

// "200.0 nC", "−1.5 µC", "0 nC": pC, nC or µC by magnitude, with a true minus sign.
QString formatCharge(double pC);
// "Phase 1: 200.0 nC · Phase 2: −200.0 nC · net 0 nC"
QString chargeSummary(const EventCharge& charge);
QString chargeRateSummary(const ChargeFigures& figures);
// What the screens show in place of the figures in a voltage mode, and beside an imbalance.
// The screens translate them; a description stays in these words.
inline constexpr const char* kChargeNotAvailable = QT_TRANSLATE_NOOP(
    "orvex::ChargeFigures", "Charge: not available in voltage modes (it depends on the load)");
inline constexpr const char* kChargeImbalanceNote =
    QT_TRANSLATE_NOOP("orvex::ChargeFigures", "net charge above 1 % of the larger phase");

}  // namespace orvex
