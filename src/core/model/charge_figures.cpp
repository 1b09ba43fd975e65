/*
 * Turns pulse outlines into electric charge and formats the result for display. chargeFigures
 * takes its scale from the output mode, has eventCharge integrate each distinct played event, then
 * integrates one train period and converts it to a rate per second. Both go through phaseCharges,
 * where PhaseWalker gathers signed areas into phases. Areas are in stored amplitude units times µs
 * until the scale is applied.
 */
#include "core/model/charge_figures.h"

#include <QCoreApplication>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/model/instrument.h"

namespace orvex {

namespace {

constexpr double kImbalanceShare = 0.01;
constexpr double kMaxRepetitions = 100;  // as many as the outline draws

// Adds the area under one straight segment to the open phase, splitting at a sign change.
struct PhaseWalker {
    std::vector<double> phases;
    // Cleared by close, so the next non-zero area starts a new phase even when its sign is
    // unchanged.
    bool open = false;
    int sign = 0;

    void add(double area) {
        const int s = area > 0 ? 1 : (area < 0 ? -1 : 0);
        if (s == 0) return;
        if (!open || s != sign) {
            phases.push_back(0);
            open = true;
            sign = s;
        }
        phases.back() += area;
    }
    void close() { open = false; }
};

}  // namespace

std::optional<double> currentPerAmplitudeUnit(const std::optional<QString>& mode) {
    if (!mode) return std::nullopt;
    if (*mode == u"intCurrent") return 1.0;
    // External control in µV: 10 mA, 1 mA or 100 µA per volt.
    if (*mode == u"ext10mAperV") return 0.01;
    // 1 mA per volt is 1000 µA over 1,000,000 µV, hence 0.001 µA per stored unit.
    if (*mode == u"ext1mAperV") return 0.001;
    if (*mode == u"ext100uAperV") return 0.0001;
    return std::nullopt;
}

std::vector<double> phaseCharges(const PointList& outline, double baseline, double reference) {
    PhaseWalker walker;
    for (size_t k = 1; k < outline.size(); ++k) {
        const double x0 = outline.x[k - 1], x1 = outline.x[k];
        const double y0 = outline.y[k - 1], y1 = outline.y[k];
        if (y0 == baseline && y1 == baseline) {
            // Only a rest with some width separates phases: two positive pulses with a gap at the
            // baseline give two entries, without the gap they merge into one.
            if (x1 > x0) walker.close();
            continue;
        }
        const double dt = x1 - x0;
        if (!(dt > 0)) continue;
        const double a = y0 - reference, b = y1 - reference;
        if ((a > 0 && b < 0) || (a < 0 && b > 0)) {
            // With a = 100, b = -300 and dt = 4, share is 0.25 and the two triangles have areas 50
            // and -450; their sum equals the unsplit -400.
            const double share = a / (a - b);  // where the segment crosses the reference
            walker.add(0.5 * a * dt * share);
            walker.add(0.5 * b * dt * (1 - share));
        } else {
            walker.add(0.5 * (a + b) * dt);
        }
    }
    return walker.phases;
}

EventCharge eventCharge(const Event& event, int number, double scale) {
    EventCharge result;
    result.number = number;
    for (double q : phaseCharges(event.getCoords(), 0, 0)) result.phases.push_back(q * scale);
    double larger = 0;
    for (double q : result.phases) {
        result.net += q;
        larger = std::max(larger, std::abs(q));
    }
    // Phases of 200 and -197 leave a net of 3, above the limit of 2, and are flagged; with no
    // phases both sides are 0 and the flag stays false.
    result.imbalanced = std::abs(result.net) > kImbalanceShare * larger;
    return result;
}

ChargeFigures chargeFigures(const Instrument& instrument) {
    ChargeFigures figures;
    const std::optional<double> scale = currentPerAmplitudeUnit(instrument.Config.Mode);
    if (!scale) return figures;
    figures.available = true;

    const std::vector<int> played = instrument.playedEventNumbers();
    for (int n : played) {
        const bool seen = std::any_of(figures.events.begin(), figures.events.end(),
                                      [n](const EventCharge& c) { return c.number == n; });
        if (!seen) figures.events.push_back(eventCharge(instrument.event(n), n, *scale));
    }

    // One train period as the outline plays it (cut where the train cuts it), measured from
    // the offset, so a held level between pulses adds nothing.
    const Train& train = instrument.Train;
    const bool offset = train.OffsetOrHold && *train.OffsetOrHold == u"offset";
    const double reference = offset ? train.Level : 0;
    const double baseline = train.Level;
    double net = 0, total = 0;
    for (double q : phaseCharges(instrument.getEventCoords().coords, baseline, reference)) {
        net += q;
        total += std::abs(q);
    }
    double perPeriod = 1;
    // In fill mode the charge is multiplied by whole repetitions: a quantity of 2.7 counts as 2,
    // and 250 as 100.
    if (instrument.Config.Auto && *instrument.Config.Auto == u"fill" && train.Quantity >= 1)
        perPeriod = std::floor(std::min(train.Quantity, kMaxRepetitions));
    // A period of zero or less leaves both rates at 0. Otherwise 200 pC in 10000 µs, which is 0.01
    // s, gives 20000 pC/s.
    if (train.Period > 0) {
        const double seconds = train.Period / 1e6;
        figures.netPerSecond = net * perPeriod * *scale / seconds;
        figures.totalPerSecond = total * perPeriod * *scale / seconds;
    }
    return figures;
}

QString formatCharge(double pC) {
    const double size = std::abs(pC);
    // nC also covers sizes under 0.05 pC, so a near-zero value reads "0 nC" and not "0 pC"; 1500
    // reads "1.5 nC".
    double divisor = 1000;
    QString unit = QStringLiteral("nC");
    if (size > 999999) {
        divisor = 1e6;
        unit = QStringLiteral("µC");
    } else if (size <= 999 && size >= 0.05) {
        divisor = 1;
        unit = QStringLiteral("pC");
    }
    const double shown = pC / divisor;
    // Returning here keeps a minus sign off a value that would round to zero.
    if (std::abs(shown) < 0.05) return QStringLiteral("0 ") + unit;
    QString number = QString::asprintf("%.1f", std::abs(shown));
    if (shown < 0) number.prepend(QChar(0x2212));
    return number + u' ' + unit;
}

QString chargeSummary(const EventCharge& charge) {
    QStringList parts;
    for (size_t k = 0; k < charge.phases.size(); ++k)
        parts << QCoreApplication::translate("orvex::ChargeFigures", "Phase %1: %2")
                     .arg(QString::number(k + 1), formatCharge(charge.phases[k]));
    parts << QCoreApplication::translate("orvex::ChargeFigures", "net %1")
                 .arg(formatCharge(charge.net));
    return parts.join(QStringLiteral(" · "));
}

// The available flag is not consulted: figures without a scale read as zero rates, so check it
// before showing this text.
QString chargeRateSummary(const ChargeFigures& figures) {
    return QCoreApplication::translate("orvex::ChargeFigures", "%1/s net, %2/s total")
        .arg(formatCharge(figures.netPerSecond), formatCharge(figures.totalPerSecond));
}

}  // namespace orvex
