/*
 * Works out what each played event puts out, in the envelope's units, and puts into words whatever
 * lies beyond the limits. checkEnvelope merges the instrument's and the lab's limits, then checks
 * the envelope itself, the train's level and the events in turn. For an event,
 * eventEnvelopeFigures does the arithmetic and eventBreaches the comparison, except for
 * amplitudes: addAmplitudeBreaches takes those phase by phase, since the figures keep only the
 * largest. The mode decides whether MaxCurrent or MaxVoltage counts and whether there are charge
 * figures at all.
 */
#include "core/model/envelope_check.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "core/model/charge_figures.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

QString translated(const char* text) {
    return QCoreApplication::translate("orvex::EnvelopeCheck", text);
}

// A figure computed from µA and µs may land a rounding error above a limit it meets exactly.
constexpr double kTolerance = 1e-9;

// The tolerance grows with limits above 1 and stays at 1e-9 below that: a limit of 30 gives way by
// 3e-8, one of 0.2 by 1e-9. A value equal to its limit passes.
bool exceeds(double value, double limit) {
    return value > limit + kTolerance * std::max(1.0, std::abs(limit));
}

// Decimals enough for the limit (30.0, 0.20, 0.050), and more while the two would read alike.
std::pair<QString, QString> pairTexts(double value, double limit, int minDecimals = 1) {
    // A limit of 0 has no size to go by, so the value's own size sets the decimals.
    const double size = std::abs(limit) > 0 ? std::abs(limit) : std::abs(value);
    int decimals = size > 0 ? std::max(1, 1 - int(std::floor(std::log10(size)))) : 1;
    decimals = std::clamp(decimals, minDecimals, 9);
    QString a = QString::number(value, 'f', decimals);
    QString b = QString::number(limit, 'f', decimals);
    // 30.04 against 30 would read "30.0 exceeds 30.0" with one decimal; a second one gives 30.04
    // and 30.00. The search ends at nine decimals.
    while (a == b && decimals < 9) {
        ++decimals;
        a = QString::number(value, 'f', decimals);
        b = QString::number(limit, 'f', decimals);
    }
    return {a, b};
}

QString area(double mm2) {
    return QString::number(mm2, 'g', 6) + QStringLiteral(" mm²");
}

// Volts of output per stored amplitude unit in a voltage mode (µV; 20 V per volt of the control
// input in "ext20VperV").
double voltsPerUnit(const std::optional<QString>& mode) {
    if (mode && *mode == u"ext20VperV") return 20e-6;
    return 1e-6;
}

struct Phase {
    const char* setting;
    const char* label;
    double value;
};

// Amp2 counts only for the "asymm" and "ramp" types. For any other type, or none, it is left out
// even if it holds a large value, so it cannot cause a refusal.
std::vector<Phase> playedPhases(const Event& event) {
    const QString type = event.Type.value_or(QString());
    std::vector<Phase> phases{
        {"Amp1", QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Amp 1"), event.Amp1}};
    if (type == u"asymm" || type == u"ramp")
        phases.push_back({"Amp2", QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Amp 2"), event.Amp2});
    return phases;
}

// The level lies under the pulses only when the train is set to "offset"; otherwise it adds
// nothing to them and is judged by levelBreach alone.
double offsetOf(const Instrument& instrument) {
    const Train& train = instrument.Train;
    return train.OffsetOrHold && *train.OffsetOrHold == u"offset" ? train.Level : 0;
}

// Stored amplitude units to the envelope's: mA in a current mode, V otherwise.
double toEnvelopeUnits(const Instrument& instrument, double value) {
    // The scale is in µA per stored unit, hence the division by 1000: at 2 µA per unit, -5000
    // units are 10 mA. The sign is dropped, so one limit holds for both directions.
    if (const auto scale = currentPerAmplitudeUnit(instrument.Config.Mode))
        return std::abs(value) * *scale / 1000;
    return std::abs(value) * voltsPerUnit(instrument.Config.Mode);
}

void addAmplitudeBreaches(const Instrument& instrument, int n,
                          const std::optional<EnvelopeRecord>& limits,
                          std::vector<EnvelopeBreach>& out) {
    if (!limits) return;
    const bool current = currentPerAmplitudeUnit(instrument.Config.Mode).has_value();
    const std::optional<double> limit = current ? limits->MaxCurrent : limits->MaxVoltage;
    if (!limit) return;
    const QString unit = current ? QStringLiteral("mA") : QStringLiteral("V");
    const double offset = offsetOf(instrument);
    const QString block = QStringLiteral("Event %1").arg(n);
    for (const Phase& phase : playedPhases(instrument.event(n))) {
        // The offset is added with its sign before the magnitude is taken. On an offset of 1000, a
        // phase of 3000 counts as 4000 and one of -3000 as 2000.
        const double value = toEnvelopeUnits(instrument, phase.value + offset);
        if (!exceeds(value, *limit)) continue;
        const auto [shown, allowed] = pairTexts(value, *limit);
        const QString text =
            offset != 0 ? QCoreApplication::translate("orvex::EnvelopeCheck",
                                                      "Event %1: %2 on the offset %3 %4 exceeds %5")
                        : QCoreApplication::translate("orvex::EnvelopeCheck",
                                                      "Event %1: %2 %3 %4 exceeds %5");
        // Both texts take the same five arguments in the same order; a change to one must be made
        // in the other.
        out.push_back(
            {block, phase.setting,
             text.arg(QString::number(n), translated(phase.label), shown, unit, allowed)});
    }
}

// The level is held to the amplitude limit whether it serves as offset or hold, and whatever the
// events play.
std::optional<EnvelopeBreach> levelBreach(const Instrument& instrument,
                                          const std::optional<EnvelopeRecord>& limits) {
    if (!limits) return std::nullopt;
    const bool current = currentPerAmplitudeUnit(instrument.Config.Mode).has_value();
    const std::optional<double> limit = current ? limits->MaxCurrent : limits->MaxVoltage;
    const double level = toEnvelopeUnits(instrument, instrument.Train.Level);
    if (!limit || !exceeds(level, *limit)) return std::nullopt;
    const auto [shown, allowed] = pairTexts(level, *limit);
    return EnvelopeBreach{
        "Train", "Level",
        QCoreApplication::translate("orvex::EnvelopeCheck", "Train: H/O Level %1 %2 exceeds %3")
            .arg(shown, current ? QStringLiteral("mA") : QStringLiteral("V"), allowed)};
}

}  // namespace

// Merges the limits afresh on each call, asking the lab's source again, so the result follows a
// changed envelope without a full report.
std::vector<EnvelopeBreach> eventEnvelopeBreaches(const Instrument& instrument, int n) {
    const std::optional<EnvelopeRecord> limits =
        effectiveEnvelope(instrument.Envelope, labEnvelope());
    std::vector<EnvelopeBreach> out;
    addAmplitudeBreaches(instrument, n, limits, out);
    for (EnvelopeBreach& breach :
         eventBreaches(eventEnvelopeFigures(instrument, n, limits), limits))
        out.push_back(std::move(breach));
    return out;
}

std::optional<EnvelopeBreach> levelEnvelopeBreach(const Instrument& instrument) {
    return levelBreach(instrument, effectiveEnvelope(instrument.Envelope, labEnvelope()));
}

EventEnvelopeFigures eventEnvelopeFigures(const Instrument& instrument, int n,
                                          const std::optional<EnvelopeRecord>& limits) {
    EventEnvelopeFigures figures;
    figures.number = n;
    const Event& event = instrument.event(n);
    const double offset = offsetOf(instrument);
    for (const Phase& phase : playedPhases(event))
        figures.amplitude =
            std::max(figures.amplitude, toEnvelopeUnits(instrument, phase.value + offset));
    // The period is in µs: 20000 gives 50 Hz. A period of 0 gives a frequency of 0, which avoids
    // the division and stays within any limit the key accepts.
    figures.frequency = event.Period > 0 ? 1e6 / event.Period : 0;
    const std::optional<double> scale = currentPerAmplitudeUnit(instrument.Config.Mode);
    figures.current = scale.has_value();
    // Voltage modes end here with the charge figures unset, and eventBreaches skips a figure that
    // is unset.
    if (!scale) return figures;
    const EventCharge charge = eventCharge(event, n, *scale);
    double larger = 0;
    for (double q : charge.phases) larger = std::max(larger, std::abs(q));
    figures.chargePerPhase = larger / 1e6;  // pC to µC
    // A larger phase of 200000 pC with a net charge of 50000 pC gives 25 %. Without any charge
    // there is nothing to relate the net to, and the figure stays unset.
    if (larger > 0) figures.imbalance = std::abs(charge.net) / larger * 100;
    if (limits && limits->ElectrodeArea) {
        // 0.2 µC on 0.5 mm² (0.005 cm²) is 40 µC/cm², and k is then 1.60 - 0.70 = 0.90. The
        // division needs an area above 0, as envelopeValueFits demands for that key.
        figures.density = *figures.chargePerPhase / (*limits->ElectrodeArea / 100);  // mm² to cm²
        // The logarithm of a zero charge is minus infinity, so k is left unset.
        if (larger > 0)
            figures.k = std::log10(*figures.density) + std::log10(*figures.chargePerPhase);
    }
    return figures;
}

// Compares everything but the amplitude, which callers must check with addAmplitudeBreaches.
// Charge, density, k and imbalance all report under the setting "Charge"; the frequency reports
// under "Period", the setting it comes from.
std::vector<EnvelopeBreach> eventBreaches(const EventEnvelopeFigures& figures,
                                          const std::optional<EnvelopeRecord>& limits) {
    std::vector<EnvelopeBreach> out;
    if (!limits) return out;
    const QString block = QStringLiteral("Event %1").arg(figures.number);
    const QString number = QString::number(figures.number);
    const QString electrode = limits->ElectrodeArea ? QCoreApplication::translate(
                                                          "orvex::EnvelopeCheck", " (electrode %1)")
                                                          .arg(area(*limits->ElectrodeArea))
                                                    : QString();
    // `text` takes the event's number, the figure and the limit.
    const auto add = [&](const char* setting, double value, const std::optional<double>& limit,
                         const char* text, const QString& tail) {
        if (!limit || !exceeds(value, *limit)) return;
        const auto [shown, allowed] = pairTexts(value, *limit);
        out.push_back({block, QString::fromLatin1(setting),
                       translated(text).arg(number, shown, allowed) + tail});
    };
    if (figures.chargePerPhase) {
        add("Charge", *figures.chargePerPhase, limits->MaxChargePerPhase,
            QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Event %1: %2 µC per phase exceeds %3"), {});
    }
    if (figures.density) {
        add("Charge", *figures.density, limits->MaxChargeDensity,
            QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Event %1: %2 µC/cm² per phase exceeds %3"),
            electrode);
    }
    // k does not go through `add` because it needs at least two decimals: with one, a limit of
    // 1.85 would not be shown as it was set.
    if (figures.k && limits->MaxShannonK && *figures.k > *limits->MaxShannonK + kTolerance) {
        const auto [shown, allowed] = pairTexts(*figures.k, *limits->MaxShannonK, 2);
        out.push_back(
            {block, QStringLiteral("Charge"),
             QCoreApplication::translate("orvex::EnvelopeCheck", "Event %1: k %2 exceeds %3")
                     .arg(number, shown, allowed) +
                 electrode});
    }
    if (figures.imbalance) {
        add("Charge", *figures.imbalance, limits->MaxImbalance,
            QT_TRANSLATE_NOOP("orvex::EnvelopeCheck",
                              "Event %1: net charge %2 % of the larger phase exceeds %3"),
            {});
    }
    // The frequency does not depend on the load, so it is checked in voltage modes too.
    add("Period", figures.frequency, limits->MaxFrequency,
        QT_TRANSLATE_NOOP("orvex::EnvelopeCheck", "Event %1: pulse frequency %2 Hz exceeds %3"),
        {});
    return out;
}

EnvelopeReport checkEnvelope(const Instrument& instrument) {
    EnvelopeReport report;
    // The lab's envelope is fetched once and kept in the report, so that all checks and the later
    // statement rest on the same limits.
    report.lab = labEnvelope();
    report.limits = effectiveEnvelope(instrument.Envelope, report.lab);
    report.current = currentPerAmplitudeUnit(instrument.Config.Mode).has_value();
    auto& out = report.breaches;
    // This must come before the return below: a lab file that failed to load may leave no limits
    // at all, and the report would then show no breach.
    if (report.lab.present && !report.lab.error.isEmpty()) {
        out.push_back(
            {"Envelope", "Lab",
             QCoreApplication::translate("orvex::EnvelopeCheck",
                                         "Envelope: the lab-wide envelope %1 cannot be read (%2)")
                 .arg(report.lab.path, report.lab.error)});
    }
    if (!report.limits) return report;
    const EnvelopeRecord& limits = *report.limits;
    for (const QString& key : limits.unreadable) {
        out.push_back(
            {"Envelope", key,
             QCoreApplication::translate("orvex::EnvelopeCheck", "Envelope: %1 cannot be read")
                 .arg(key)});
    }
    // A density or k limit without an area would otherwise pass unnoticed, as eventBreaches skips
    // both figures. In a voltage mode neither is worked out, so a missing area is no fault there.
    if (report.current && !limits.ElectrodeArea &&
        (limits.MaxChargeDensity || limits.MaxShannonK)) {
        out.push_back({"Envelope", "ElectrodeArea",
                       QCoreApplication::translate(
                           "orvex::EnvelopeCheck",
                           "Envelope: charge density and k cannot be checked without the "
                           "electrode's area")});
    }
    if (auto breach = levelBreach(instrument, report.limits)) out.push_back(std::move(*breach));
    for (int n : instrument.playedEventNumbers()) {
        // An event may be played more than once; it is worked out and reported only the first
        // time.
        const bool seen = std::any_of(report.events.begin(), report.events.end(),
                                      [n](const EventEnvelopeFigures& e) { return e.number == n; });
        if (seen) continue;
        report.events.push_back(eventEnvelopeFigures(instrument, n, report.limits));
        addAmplitudeBreaches(instrument, n, report.limits, out);
        for (EnvelopeBreach& breach : eventBreaches(report.events.back(), report.limits))
            out.push_back(std::move(breach));
    }
    return report;
}

EnvelopeReport checkEnvelope(const Instrument& instrument, const SettingsSnapshot& snapshot) {
    // What the upload stores: the instrument's own settings with the snapshot's laid over them,
    // clamped as the blocks clamp them; not connected, so nothing is queued.
    Instrument after;
    // The order matters: the snapshot goes on last so that its values win over the instrument's
    // present ones.
    after.setMenuVals(instrument.getSettings());
    after.setMenuVals(snapshot);
    return checkEnvelope(after);
}

QString refusalNotice(const EnvelopeReport& report) {
    // A single "Envelope" breach is enough for the unchecked notice, even beside amplitudes that
    // are too high. A report without breaches would still get the refused notice, so this is for
    // refused sends only.
    const bool unchecked =
        std::any_of(report.breaches.begin(), report.breaches.end(),
                    [](const EnvelopeBreach& b) { return b.block == u"Envelope"; });
    return translated(unchecked ? kEnvelopeUnchecked : kEnvelopeRefused);
}

QStringList breachTexts(const std::vector<EnvelopeBreach>& breaches) {
    QStringList texts;
    for (const EnvelopeBreach& b : breaches) texts << b.text;
    return texts;
}

QString densityLine(const EventEnvelopeFigures& figures) {
    // No charge figure means a voltage mode, and the line stays empty. In a current mode a missing
    // density means a missing area, which the text points out.
    if (!figures.chargePerPhase) return {};
    if (!figures.density) {
        return QCoreApplication::translate(
            "orvex::EnvelopeCheck",
            "Charge density and k: no electrode area set (configure screen)");
    }
    QString text =
        QCoreApplication::translate("orvex::EnvelopeCheck", "Density %1 µC/cm² per phase")
            .arg(*figures.density, 0, 'f', 1);
    if (figures.k)
        text += QCoreApplication::translate("orvex::EnvelopeCheck", " · k %1")
                    .arg(*figures.k, 0, 'f', 2);
    return text;
}

QString envelopeStatement(const EnvelopeReport& report) {
    // A lab file that is present but sets no limits does not end here: the summary then says
    // "none" and names the file.
    if (!report.set()) return QString::fromLatin1(kNoEnvelope);
    QString text = QStringLiteral("Envelope: ") + envelopeSummary(report.limits);
    if (report.lab.present)
        text += QStringLiteral(" (with the lab-wide limits of %1)").arg(report.lab.path);
    text += u'.';
    const bool chargeLimits =
        report.limits && (report.limits->MaxChargePerPhase || report.limits->MaxChargeDensity ||
                          report.limits->MaxShannonK || report.limits->MaxImbalance);
    // Tells the reader that the charge limits just listed were not applied, since the events below
    // show no charge figures in this mode.
    if (!report.current && chargeLimits) text += u' ' + QString::fromLatin1(kVoltageModeCharge);
    for (const EventEnvelopeFigures& e : report.events) {
        QStringList parts;
        parts << QString::number(e.amplitude, 'f', 3) + (e.current ? " mA" : " V");
        parts << QString::number(e.frequency, 'f', 1) + " Hz";
        if (e.chargePerPhase) parts << QString::number(*e.chargePerPhase, 'f', 3) + " µC per phase";
        if (e.density) parts << QString::number(*e.density, 'f', 1) + " µC/cm² per phase";
        if (e.k) parts << "k " + QString::number(*e.k, 'f', 2);
        if (e.imbalance) parts << "net " + QString::number(*e.imbalance, 'f', 1) + " %";
        // The parts go in last, so nothing in them can be taken for a place marker.
        text +=
            QStringLiteral(" Event %1: %2.").arg(e.number).arg(parts.join(QStringLiteral(", ")));
    }
    if (report.breaches.empty())
        text += QStringLiteral(" Within the envelope.");
    else
        text += QStringLiteral(" Beyond the envelope: ") +
                breachTexts(report.breaches).join(QStringLiteral("; ")) + u'.';
    return text;
}

}  // namespace orvex
