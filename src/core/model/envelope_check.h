#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/model/envelope.h"

namespace orvex {

class Instrument;
struct SettingsSnapshot;

// One figure beyond the envelope, in words.
struct EnvelopeBreach {
    QString block;    // "Event 3", "Train" or "Envelope"
    QString setting;  // "Amp1", "Period", "Charge", "Level" or the envelope key
    QString text;     // "Event 3: 42.0 µC/cm² per phase exceeds 30.0 (electrode 0.5 mm²)"
    bool operator==(const EnvelopeBreach&) const = default;
};

// What one event puts out, in the envelope's units. The charge figures exist only in current
// modes (in voltage modes the charge depends on the load); density and k only with an area.
struct EventEnvelopeFigures {
    int number = 0;
    bool current = false;
    double amplitude = 0;  // the largest played phase, mA or V, with a train offset under it
    double frequency = 0;  // Hz: 1 / period, the fastest its pulses can follow each other
    std::optional<double> chargePerPhase;  // µC, the larger phase
    std::optional<double> imbalance;       // % of the larger phase
    std::optional<double> density;         // µC/cm² per phase
    std::optional<double> k;               // log10(density) + log10(charge); none for no charge
};

struct EnvelopeReport {
    std::optional<EnvelopeRecord> limits;  // what applies; none: no envelope is set
    LabEnvelope lab;
    bool current = false;                      // a current mode: the charge limits apply
    std::vector<EventEnvelopeFigures> events;  // each played event once, in first-played order
    std::vector<EnvelopeBreach> breaches;
    bool set() const { return limits.has_value() || lab.present; }
};

// The figures of event n as the instrument's mode gives them (played or not), and what of
// them is beyond `limits`.
EventEnvelopeFigures eventEnvelopeFigures(const Instrument& instrument, int n,
                                          const std::optional<EnvelopeRecord>& limits);
std::vector<EnvelopeBreach> eventBreaches(const EventEnvelopeFigures& figures,
                                          const std::optional<EnvelopeRecord>& limits);

// What of event n (played or not) exceeds the envelope that applies now, its amplitudes first,
// and whether the train's level does: the screens' red values.
std::vector<EnvelopeBreach> eventEnvelopeBreaches(const Instrument& instrument, int n);
std::optional<EnvelopeBreach> levelEnvelopeBreach(const Instrument& instrument);

// The whole check of what the instrument plays against its envelope and the lab's: the
// envelope's own faults, the train's level, then each played event's figures. Nothing is
// written to the model.
EnvelopeReport checkEnvelope(const Instrument& instrument);
// The same for the settings an upload of `snapshot` would leave on `instrument`.
EnvelopeReport checkEnvelope(const Instrument& instrument, const SettingsSnapshot& snapshot);

QStringList breachTexts(const std::vector<EnvelopeBreach>& breaches);

// "Envelope: electrode 0.5 mm², max. current 10 mA (the lab-wide file /etc/… sets limits).
// Event 1: 0.200 µC, 40.0 µC/cm² per phase, k 0.90." — or that none is set.
QString envelopeStatement(const EnvelopeReport& report);
// One line for an event screen: "0.200 µC · 40.0 µC/cm² per phase · k 0.90".
QString densityLine(const EventEnvelopeFigures& figures);

// Shown translated (context "orvex::EnvelopeCheck"); the statement keeps these words.
inline constexpr const char* kNoEnvelope =
    QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "No envelope is set: no limits are checked.");
inline constexpr const char* kVoltageModeCharge =
    QT_TRANSLATE_NOOP("orvex::EnvelopeCheck",
                      "In a voltage mode only the amplitude and frequency limits apply: the "
                      "charge depends on the load.");
inline constexpr const char* kEnvelopeRefused =
    QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Not sent: the settings exceed the envelope.");
inline constexpr const char* kEnvelopeUnchecked =
    QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Not sent: the envelope cannot be checked.");
// What the status line says of a refused send: kEnvelopeUnchecked when the envelope itself is
// at fault (a file that cannot be read, no area for a density limit), else kEnvelopeRefused.
QString refusalNotice(const EnvelopeReport& report);

}  // namespace orvex
