#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace orvex {

// The limits a lab sets for one instrument, with the electrode they were worked out for, as
// configuration files carry them under "Envelope". Every figure is optional; one that is absent
// sets no limit. Units are the lab's own: mm², mA, V, µC, µC/cm² per phase, Shannon's k, %
// of the larger phase, Hz.
struct EnvelopeRecord {
    std::optional<double> ElectrodeArea, MaxCurrent, MaxVoltage, MaxChargePerPhase,
        MaxChargeDensity, MaxShannonK, MaxImbalance, MaxFrequency;
    // Keys a file held with a value that is not a figure of theirs ("MaxCurrent"), and keys
    // we do not know; a limit that cannot be read refuses every send rather than counting as
    // none.
    QStringList unreadable;

    bool operator==(const EnvelopeRecord&) const = default;
    // Neither a figure nor an unreadable key.
    bool empty() const;
};

// One figure of an envelope, described once for files, screens, Python and the log.
struct EnvelopeKey {
    const char* key;     // "MaxCurrent", the file key
    const char* label;   // "Max. current", on the configure screen
    const char* unit;    // "mA"
    const char* python;  // "max_current"
    std::optional<double> EnvelopeRecord::*member;
    // Shannon's k may be any number; the rest are magnitudes, and an area of 0 is none.
    enum class Range { Positive, NonNegative, Any } range;
};
const std::array<EnvelopeKey, 8>& envelopeKeys();
const EnvelopeKey* envelopeKey(const QString& key);
// Whether `value` is one the key takes.
bool envelopeValueFits(const EnvelopeKey& key, double value);

// Absent figures are left out; unreadable keys are written back as they could not be read
// (null), so a file saved again still refuses what it refused.
QJsonObject envelopeToJson(const EnvelopeRecord& envelope);
// An object's known keys; anything but an object is one unreadable "Envelope".
EnvelopeRecord envelopeFromJson(const QJsonValue& value);
// "electrode 0.5 mm², max. current 10 mA, max. k 1.85", or "none".
QString envelopeSummary(const std::optional<EnvelopeRecord>& envelope);

// The lab-wide limits, as read from the lab's file: absent when there is no file. A file that
// is there but cannot be read refuses every send (`error` says why).
struct LabEnvelope {
    QString path;
    bool present = false;
    std::optional<EnvelopeRecord> limits;  // its electrode area, if any, is not used
    QString error;
};
// The front ends install where the lab's file is read from; without a source there is none.
using LabEnvelopeSource = std::function<LabEnvelope()>;
LabEnvelopeSource setLabEnvelopeSource(LabEnvelopeSource source);
LabEnvelope labEnvelope();

// What applies: every limit the stricter of the instrument's and the lab's, so the lab's file
// can be tightened but never loosened; the electrode is the instrument's. Nothing when neither
// sets anything.
std::optional<EnvelopeRecord> effectiveEnvelope(const std::optional<EnvelopeRecord>& own,
                                                const LabEnvelope& lab);

}  // namespace orvex
