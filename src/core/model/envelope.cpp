/*
 * Describes each limit of an envelope once, in the table envelopeKeys returns, and does the rest
 * by walking that table: reading and writing JSON, the summary in words and the merge with the
 * lab's limits. A key that cannot be read travels along in `unreadable` through all of these, so
 * it is never mistaken for a limit that was not set. The lab's limits come from a function
 * installed at run time and held in one shared static; effectiveEnvelope combines its result with
 * the instrument's own record.
 */
#include "core/model/envelope.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace orvex {

namespace {

LabEnvelopeSource& installedSource() {
    static LabEnvelopeSource source;
    return source;
}

QString figure(double value) {
    return QString::number(value, 'g', 6);
}

QString translated(const char* text) {
    return QCoreApplication::translate("orvex::Envelope", text);
}

}  // namespace

bool EnvelopeRecord::empty() const {
    if (!unreadable.isEmpty()) return false;
    return std::none_of(envelopeKeys().begin(), envelopeKeys().end(),
                        [this](const EnvelopeKey& k) { return (this->*k.member).has_value(); });
}

// A new limit needs a row here as well as its member in EnvelopeRecord: empty(), the JSON, the
// summary and the merge see only what the table lists. The order of the rows is the order of the
// summary.
const std::array<EnvelopeKey, 8>& envelopeKeys() {
    using R = EnvelopeKey::Range;
    using E = EnvelopeRecord;
    // Labels and units are shown translated (context "orvex::Envelope").
    static const std::array<EnvelopeKey, 8> keys{{
        {"ElectrodeArea", QT_TRANSLATE_NOOP("orvex::Envelope", "Electrode area"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "mm²"), "electrode_area", &E::ElectrodeArea,
         R::Positive},
        {"MaxCurrent", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. current"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "mA"), "max_current", &E::MaxCurrent, R::NonNegative},
        {"MaxVoltage", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. voltage"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "V"), "max_voltage", &E::MaxVoltage, R::NonNegative},
        {"MaxChargePerPhase", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. charge"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "µC per phase"), "max_charge_per_phase",
         &E::MaxChargePerPhase, R::NonNegative},
        {"MaxChargeDensity", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. density"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "µC/cm² per phase"), "max_charge_density",
         &E::MaxChargeDensity, R::NonNegative},
        {"MaxShannonK", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. Shannon k"), "", "max_shannon_k",
         &E::MaxShannonK, R::Any},
        {"MaxImbalance", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. imbalance"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "% net"), "max_imbalance", &E::MaxImbalance,
         R::NonNegative},
        {"MaxFrequency", QT_TRANSLATE_NOOP("orvex::Envelope", "Max. frequency"),
         QT_TRANSLATE_NOOP("orvex::Envelope", "Hz"), "max_frequency", &E::MaxFrequency,
         R::NonNegative},
    }};
    return keys;
}

// The match is exact and minds the case, so "maxcurrent" finds nothing. The pointer leads into the
// static table and stays valid.
const EnvelopeKey* envelopeKey(const QString& key) {
    for (const EnvelopeKey& k : envelopeKeys()) {
        if (key == QLatin1String(k.key)) return &k;
    }
    return nullptr;
}

bool envelopeValueFits(const EnvelopeKey& key, double value) {
    // NaN and infinity are refused even where the range is Any. A limit of 0 fits all keys but the
    // area, and is a real limit, not the lack of one.
    if (!std::isfinite(value)) return false;
    switch (key.range) {
        case EnvelopeKey::Range::Positive:
            return value > 0;
        case EnvelopeKey::Range::NonNegative:
            return value >= 0;
        case EnvelopeKey::Range::Any:
            return true;
    }
    return false;
}

QJsonObject envelopeToJson(const EnvelopeRecord& envelope) {
    QJsonObject o;
    for (const EnvelopeKey& k : envelopeKeys()) {
        if (const auto& value = envelope.*k.member) o.insert(QLatin1String(k.key), *value);
    }
    for (const QString& key : envelope.unreadable) {
        // A key that also has a figure keeps the figure; the null does not replace it.
        if (!o.contains(key)) o.insert(key, QJsonValue::Null);
    }
    return o;
}

EnvelopeRecord envelopeFromJson(const QJsonValue& value) {
    EnvelopeRecord envelope;
    if (!value.isObject()) {
        // Written back, this becomes an object with a null "Envelope" key, which the next read
        // lists as unreadable again because no row has that name.
        envelope.unreadable << QStringLiteral("Envelope");
        return envelope;
    }
    const QJsonObject o = value.toObject();
    // A key we do not know may be a limit misspelt: it is not taken for no limit.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (!envelopeKey(it.key())) envelope.unreadable << it.key();
    }
    for (const EnvelopeKey& k : envelopeKeys()) {
        const QString key = QLatin1String(k.key);
        if (!o.contains(key)) continue;
        // Numbers only: a limit written as text may be a typing slip, and guessing is unsafe.
        const QJsonValue v = o.value(key);
        // The null that envelopeToJson writes is not a number and so ends up in `unreadable`
        // again; so does a MaxCurrent of -1.
        if (v.isDouble() && envelopeValueFits(k, v.toDouble()))
            envelope.*k.member = v.toDouble();
        else
            envelope.unreadable << key;
    }
    return envelope;
}

QString envelopeSummary(const std::optional<EnvelopeRecord>& envelope) {
    if (!envelope || envelope->empty()) return translated("none");
    QStringList parts;
    for (const EnvelopeKey& k : envelopeKeys()) {
        const auto& value = (*envelope).*k.member;
        if (!value) continue;
        QString part = translated(k.label);
        part[0] = part[0].toLower();
        part += u' ' + figure(*value);
        // Shannon's k has an empty unit, and this test spares it a trailing space.
        if (*k.unit) part += u' ' + translated(k.unit);
        parts << part;
    }
    for (const QString& key : envelope->unreadable)
        parts << QCoreApplication::translate("orvex::Envelope", "%1 unreadable").arg(key);
    return parts.join(QStringLiteral(", "));
}

LabEnvelopeSource setLabEnvelopeSource(LabEnvelopeSource source) {
    // The old source goes back to the caller, who can install it again later.
    LabEnvelopeSource before = std::move(installedSource());
    installedSource() = std::move(source);
    return before;
}

LabEnvelope labEnvelope() {
    // The source is asked anew on each call, so two calls may give different limits.
    return installedSource() ? installedSource()() : LabEnvelope{};
}

std::optional<EnvelopeRecord> effectiveEnvelope(const std::optional<EnvelopeRecord>& own,
                                                const LabEnvelope& lab) {
    EnvelopeRecord result = own.value_or(EnvelopeRecord{});
    if (lab.limits) {
        for (const EnvelopeKey& k : envelopeKeys()) {
            // The lab's densities are judged on the instrument's own electrode, so an area in the
            // lab's file must not get in.
            if (k.member == &EnvelopeRecord::ElectrodeArea) continue;
            const auto& theirs = (*lab.limits).*k.member;
            auto& mine = result.*k.member;
            // With the lab at 8, an own limit of 10 becomes 8, one of 5 stays 5 and a missing one
            // becomes 8. Where the lab sets nothing, the own limit stands.
            if (theirs) mine = mine ? std::min(*mine, *theirs) : *theirs;
        }
        for (const QString& key : lab.limits->unreadable) {
            if (!result.unreadable.contains(key)) result.unreadable << key;
        }
    }
    // An own record that is there but empty counts as none too, so callers need only test the
    // optional.
    if (result.empty()) return std::nullopt;
    return result;
}

}  // namespace orvex
