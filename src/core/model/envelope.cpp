#include "core/model/envelope.h"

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

}  // namespace

bool EnvelopeRecord::empty() const {
    if (!unreadable.isEmpty()) return false;
    return std::none_of(envelopeKeys().begin(), envelopeKeys().end(),
                        [this](const EnvelopeKey& k) { return (this->*k.member).has_value(); });
}

const std::array<EnvelopeKey, 8>& envelopeKeys() {
    using R = EnvelopeKey::Range;
    using E = EnvelopeRecord;
    static const std::array<EnvelopeKey, 8> keys{{
        {"ElectrodeArea", "Electrode area", "mm²", "electrode_area", &E::ElectrodeArea,
         R::Positive},
        {"MaxCurrent", "Max. current", "mA", "max_current", &E::MaxCurrent, R::NonNegative},
        {"MaxVoltage", "Max. voltage", "V", "max_voltage", &E::MaxVoltage, R::NonNegative},
        {"MaxChargePerPhase", "Max. charge", "µC per phase", "max_charge_per_phase",
         &E::MaxChargePerPhase, R::NonNegative},
        {"MaxChargeDensity", "Max. density", "µC/cm² per phase", "max_charge_density",
         &E::MaxChargeDensity, R::NonNegative},
        {"MaxShannonK", "Max. Shannon k", "", "max_shannon_k", &E::MaxShannonK, R::Any},
        {"MaxImbalance", "Max. imbalance", "% net", "max_imbalance", &E::MaxImbalance,
         R::NonNegative},
        {"MaxFrequency", "Max. frequency", "Hz", "max_frequency", &E::MaxFrequency, R::NonNegative},
    }};
    return keys;
}

const EnvelopeKey* envelopeKey(const QString& key) {
    for (const EnvelopeKey& k : envelopeKeys()) {
        if (key == QLatin1String(k.key)) return &k;
    }
    return nullptr;
}

bool envelopeValueFits(const EnvelopeKey& key, double value) {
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
        if (!o.contains(key)) o.insert(key, QJsonValue::Null);
    }
    return o;
}

EnvelopeRecord envelopeFromJson(const QJsonValue& value) {
    EnvelopeRecord envelope;
    if (!value.isObject()) {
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
        if (v.isDouble() && envelopeValueFits(k, v.toDouble()))
            envelope.*k.member = v.toDouble();
        else
            envelope.unreadable << key;
    }
    return envelope;
}

QString envelopeSummary(const std::optional<EnvelopeRecord>& envelope) {
    if (!envelope || envelope->empty()) return QStringLiteral("none");
    QStringList parts;
    for (const EnvelopeKey& k : envelopeKeys()) {
        const auto& value = (*envelope).*k.member;
        if (!value) continue;
        QString part = QString::fromUtf8(k.label);
        part[0] = part[0].toLower();
        part += u' ' + figure(*value);
        if (*k.unit) part += u' ' + QString::fromUtf8(k.unit);
        parts << part;
    }
    for (const QString& key : envelope->unreadable) parts << key + QStringLiteral(" unreadable");
    return parts.join(QStringLiteral(", "));
}

LabEnvelopeSource setLabEnvelopeSource(LabEnvelopeSource source) {
    LabEnvelopeSource before = std::move(installedSource());
    installedSource() = std::move(source);
    return before;
}

LabEnvelope labEnvelope() {
    return installedSource() ? installedSource()() : LabEnvelope{};
}

std::optional<EnvelopeRecord> effectiveEnvelope(const std::optional<EnvelopeRecord>& own,
                                                const LabEnvelope& lab) {
    EnvelopeRecord result = own.value_or(EnvelopeRecord{});
    if (lab.limits) {
        for (const EnvelopeKey& k : envelopeKeys()) {
            if (k.member == &EnvelopeRecord::ElectrodeArea) continue;
            const auto& theirs = (*lab.limits).*k.member;
            auto& mine = result.*k.member;
            if (theirs) mine = mine ? std::min(*mine, *theirs) : *theirs;
        }
        for (const QString& key : lab.limits->unreadable) {
            if (!result.unreadable.contains(key)) result.unreadable << key;
        }
    }
    if (result.empty()) return std::nullopt;
    return result;
}

}  // namespace orvex
