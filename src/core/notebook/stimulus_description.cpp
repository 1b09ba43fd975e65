/*
 * Describes an instrument's settings for people and for spreadsheets: as a paragraph of prose, as
 * rows of block, setting and value, and as CSV. The three read the same Instrument and share the
 * helpers for type names, amplitude units and the rule on which delays are played, so a change
 * there shows in all of them. markdownTable only lays out rows that parameterRows has built, while
 * csvTable reads the instrument itself because it needs bare numbers in base units. describedText
 * puts the envelope statement after the paragraph, and describedInstrument makes an Instrument out
 * of a snapshot so that stored settings can be described the same way.
 */
#include "core/notebook/stimulus_description.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "core/format/value_format.h"
#include "core/model/charge_figures.h"
#include "core/model/envelope_check.h"
#include "core/model/instrument.h"
#include "core/model/timing_check.h"

namespace orvex {

namespace {

QString text(const std::optional<QString>& value) {
    return value.value_or(QStringLiteral("-"));
}

// The screens' formats without their padding.
QString time(double us) {
    return calcDisplayTime(us).trimmed();
}

bool currentForm(const Instrument& instrument) {
    return instrument.Config.isCurrentMode();
}

// The stored number carries no unit: the configured mode alone decides whether it is worded as a
// current or a voltage.
QString amplitude(const Instrument& instrument, double value) {
    return (currentForm(instrument) ? calcDisplayAmps(value) : calcDisplayVolts(value)).trimmed();
}

QString count(double n) {
    return QString::number(n);
}

// Only exactly 1 is singular, so 0 gives "0 pulses". The word may be a phrase, as in "3 biphasic
// pulses", since the "s" goes on its end.
QString plural(double n, const QString& word) {
    return count(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

QString modeText(const std::optional<QString>& mode) {
    static const std::vector<std::pair<QString, QString>> names{
        {"intVolt", "internal voltage source"},
        {"intCurrent", "internal current source"},
        {"ext20VperV", "external control input at 20 V per volt"},
        {"ext10mAperV", "external control input at 10 mA per volt"},
        {"ext1mAperV", "external control input at 1 mA per volt"},
        {"ext100uAperV", "external control input at 100 µA per volt"}};
    // A mode that is not in the table falls through to its stored key, and a missing one to "-",
    // so an unfamiliar value is still shown.
    for (const auto& [key, name] : names) {
        if (mode && *mode == key) return name;
    }
    return text(mode);
}

// A missing type counts as not uniform, and the paragraph then says "mixed".
bool uniform(const Instrument& instrument) {
    return instrument.Train.Type && *instrument.Train.Type == u"uniform";
}

// A missing mode counts as "none", so the train is then described as repeating and each event as
// playing its own delay.
bool autoNone(const Instrument& instrument) {
    return !instrument.Config.Auto || *instrument.Config.Auto == u"none";
}

// The distinct events in first-played order.
std::vector<int> distinctEvents(const Instrument& instrument) {
    std::vector<int> numbers;
    for (int n : instrument.playedEventNumbers()) {
        // The linear search keeps the playing order, which a sorted set would lose: events played
        // as 2, 1, 2 give 2, 1.
        if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
    }
    return numbers;
}

// Whether the event's own delay is played: every event's without an automatic mode, otherwise
// only the first played event's.
bool delayPlayed(const Instrument& instrument, int n) {
    const std::vector<int> played = instrument.playedEventNumbers();
    // The check for an empty list must stand before front(), which has no element to return when
    // no event is played.
    return autoNone(instrument) || (!played.empty() && played.front() == n);
}

QString typeWord(const std::optional<QString>& type) {
    if (!type) return QStringLiteral("unknown");
    if (*type == u"asymm") return QStringLiteral("asymmetric");
    return *type;
}

// The clause runs from the pulse count through the shape to the period and the delay. A type that
// none of the branches knows gets no shape, but its count and period are still given.
QString eventClause(const Instrument& instrument, int n) {
    const Event& e = instrument.event(n);
    const auto amp = [&](double v) { return amplitude(instrument, v); };
    QStringList parts{QStringLiteral("event %1").arg(n),
                      plural(e.Quantity, typeWord(e.Type) + QStringLiteral(" pulse"))};
    const QString type = e.Type.value_or(QString());
    if (type == u"monophasic") {
        parts << time(e.Dur1) << amp(e.Amp1);
    } else if (type == u"biphasic") {
        // Both phases share Dur1 and Amp1, so one amplitude stands for the two and the sign shows
        // which comes first: -2 is written with minus over plus, 2 with plus over minus. The
        // absolute value keeps a second minus out of the text.
        const QChar sign = e.Amp1 < 0 ? QChar(0x2213) : QChar(0x00B1);
        parts << time(e.Dur1) + QStringLiteral(" per phase")
              << time(e.Intr) + QStringLiteral(" interphase") << sign + amp(std::abs(e.Amp1));
    } else if (type == u"asymm") {
        parts << QStringLiteral("first phase %1 at %2").arg(time(e.Dur1), amp(e.Amp1))
              << time(e.Intr) + QStringLiteral(" interphase")
              << QStringLiteral("second phase %1 at %2").arg(time(e.Dur2), amp(e.Amp2));
    } else if (type == u"ramp") {
        // For a ramp Intr is the length of the middle segment, from Amp1 to Amp2, and not a pause
        // between phases as in the two types above.
        parts << QStringLiteral("rising over %1 to %2").arg(time(e.Dur1), amp(e.Amp1))
              << QStringLiteral("then over %1 to %2").arg(time(e.Intr), amp(e.Amp2))
              << QStringLiteral("falling over %1").arg(time(e.Dur2));
    }
    // A single pulse does not repeat: its period only says when the next event begins.
    parts << (e.Quantity == 1 ? QStringLiteral("period ") : QStringLiteral("every ")) +
                 time(e.Period);
    if (delayPlayed(instrument, n)) parts << QStringLiteral("delay ") + time(e.Delay);
    return parts.join(QStringLiteral(", "));
}

QString levelText(const Instrument& instrument) {
    // Anything other than "offset", a missing value included, is worded as a hold level.
    const bool offset =
        instrument.Train.OffsetOrHold && *instrument.Train.OffsetOrHold == u"offset";
    return (offset ? QStringLiteral("offset ") : QStringLiteral("hold level ")) +
           amplitude(instrument, instrument.Train.Level);
}

// Returns an empty text when there are no figures, so the caller can append it unchecked; the
// leading space of the sentence separates it from the one before.
QString chargeSentence(const Instrument& instrument) {
    const ChargeFigures figures = chargeFigures(instrument);
    if (!figures.available || figures.events.empty()) return {};
    QStringList parts;
    for (const EventCharge& c : figures.events) {
        QString part = QStringLiteral("event %1, %2").arg(c.number).arg(chargeSummary(c));
        if (c.imbalanced) part += QStringLiteral(" (") + kChargeImbalanceNote + u')';
        parts << part;
    }
    return QStringLiteral(" Charge per pulse: %1; train %2.")
        .arg(parts.join(QStringLiteral("; ")), chargeRateSummary(figures));
}

}  // namespace

QString methodsParagraph(const Instrument& instrument) {
    const Train& train = instrument.Train;
    const std::vector<int> played = instrument.playedEventNumbers();
    const QString mode = instrument.Config.Auto.value_or(QString());
    // Without an automatic mode the train repeats `Quantity` times; "fill" repeats the events
    // inside one train instead, and "count" plays them once.
    const bool fill = mode == u"fill";
    // A quantity of 1 is no repetition, so the paragraph then opens with "One" and leaves the
    // train period out.
    const bool repeated = autoNone(instrument) && train.Quantity != 1;
    // Events count as often as they are played: the order 1, 2, 1 with 3 and 2 pulses gives 3 + 2
    // + 3 = 8. With "fill" and a train quantity of 4 that becomes 32, all in one train; a repeated
    // train keeps the 8, as its repeats are told separately.
    double pulses = 0;
    for (int n : played) pulses += instrument.event(n).Quantity;
    if (fill) pulses *= train.Quantity;

    const QString kind = uniform(instrument) ? QStringLiteral("uniform") : QStringLiteral("mixed");
    QString head = (repeated ? QStringLiteral("A ") : QStringLiteral("One ")) + kind;
    if (played.empty()) {
        head += QStringLiteral(" train playing no event");
    } else {
        QStringList order;
        // Repeats stay in this list, since it tells the order of play; the clauses further down
        // describe each distinct event once.
        for (int n : played) order << QString::number(n);
        head += QStringLiteral(" train of ") + plural(pulses, QStringLiteral("pulse")) +
                (played.size() == 1 ? QStringLiteral(" of event %1").arg(order.first())
                                    : QStringLiteral(", events %1 in this order")
                                          .arg(order.join(QStringLiteral(", "))));
    }
    if (repeated) {
        head += QStringLiteral(", repeated %1 times every %2")
                    .arg(count(train.Quantity), time(train.Period));
    } else if (fill && train.Quantity != 1 && !played.empty()) {
        head += QStringLiteral(", its events played %1 times in a row").arg(count(train.Quantity));
    }
    head +=
        QStringLiteral(" (train duration %1, delay %2)").arg(time(train.Dur), time(train.Delay));

    QStringList events;
    for (int n : distinctEvents(instrument)) events << eventClause(instrument, n);
    QString paragraph = head;
    if (!events.isEmpty()) paragraph += QStringLiteral(": ") + events.join(QStringLiteral("; "));
    // One arg call fills in all five texts together, so a percent sign within a stored value is
    // not taken for a place marker.
    paragraph += QStringLiteral(
                     ". Output: %1, %2, output %3, trigger on the %4 edge, automatic "
                     "mode %5.")
                     .arg(modeText(instrument.Config.Mode), levelText(instrument),
                          text(instrument.Config.Output), text(instrument.Config.Trigger),
                          text(instrument.Config.Auto));
    paragraph += chargeSentence(instrument);
    // The problems come last and only when there are some, so a playable setting gets no remark on
    // timing.
    if (const QStringList problems = problemTexts(timingProblems(instrument));
        !problems.isEmpty()) {
        paragraph += QStringLiteral(" The instrument cannot play these settings as drawn: ") +
                     problems.join(QStringLiteral("; ")) + u'.';
    }
    return paragraph;
}

// The order of the rows is the order of the printed table, as markdownTable does not sort. Missing
// texts appear as "-", while settings that an event's type does not use get no row.
std::vector<DescriptionRow> parameterRows(const Instrument& instrument) {
    const Config& c = instrument.Config;
    const Train& t = instrument.Train;
    std::vector<DescriptionRow> rows{
        {"Configuration", "Mode", modeText(c.Mode)},
        {"Configuration", "Output", text(c.Output)},
        {"Configuration", "Trigger", text(c.Trigger)},
        {"Configuration", "Auto", text(c.Auto)},
        {"Configuration", "Monitor", text(c.Monitor)},
        {"Configuration", "Sync1", text(c.Sync1)},
        {"Configuration", "Sync2", text(c.Sync2)},
        {"Train", "Type", text(t.Type)},
        {"Train", "Delay", time(t.Delay)},
        {"Train", "Dur", time(t.Dur)},
        {"Train", "Period", time(t.Period)},
        {"Train", "Quantity", count(t.Quantity)},
        {"Train", "OffsetOrHold", text(t.OffsetOrHold)},
        {"Train", "Level", amplitude(instrument, t.Level)},
    };
    QStringList order;
    for (int n : instrument.playedEventNumbers()) order << QString::number(n);
    rows.push_back({"Train", "Events played", order.join(QStringLiteral(", "))});

    const ChargeFigures charges = chargeFigures(instrument);
    for (int n : distinctEvents(instrument)) {
        const Event& e = instrument.event(n);
        const QString block = QStringLiteral("Event %1").arg(n);
        const QString type = e.Type.value_or(QString());
        rows.push_back({block, "Type", typeWord(e.Type)});
        if (delayPlayed(instrument, n)) rows.push_back({block, "Delay", time(e.Delay)});
        rows.push_back({block, "Quantity", count(e.Quantity)});
        rows.push_back({block, "Period", time(e.Period)});
        rows.push_back({block, "Dur1", time(e.Dur1)});
        rows.push_back({block, "Amp1", amplitude(instrument, e.Amp1)});
        // A biphasic event shows Intr but neither Dur2 nor Amp2, because its second phase reuses
        // Dur1 and Amp1.
        if (type != u"monophasic") rows.push_back({block, "Intr", time(e.Intr)});
        if (type == u"asymm" || type == u"ramp") {
            rows.push_back({block, "Dur2", time(e.Dur2)});
            rows.push_back({block, "Amp2", amplitude(instrument, e.Amp2)});
        }
        // This leaves the rest of the loop body, so a row that does not depend on the charge must
        // be added above it.
        if (!charges.available) continue;
        for (const EventCharge& q : charges.events) {
            if (q.number != n) continue;
            for (size_t k = 0; k < q.phases.size(); ++k)
                rows.push_back({block, QStringLiteral("Charge phase %1").arg(k + 1),
                                formatCharge(q.phases[k])});
            rows.push_back({block, "Net charge", formatCharge(q.net)});
            if (q.imbalanced) rows.push_back({block, "Charge note", kChargeImbalanceNote});
        }
    }
    if (charges.available) {
        rows.push_back(
            {"Train", "Net charge per second", formatCharge(charges.netPerSecond) + "/s"});
        rows.push_back(
            {"Train", "Total charge per second", formatCharge(charges.totalPerSecond) + "/s"});
    } else {
        // One row says why the figures are absent, so that their lack is not read as a charge of
        // zero.
        rows.push_back({"Train", "Charge", "not available (depends on the load)"});
    }
    return rows;
}

QString markdownTable(const std::vector<DescriptionRow>& rows) {
    // A bare bar would end the cell and shift the columns after it. The text is taken by value
    // because replace() changes it in place.
    const auto cell = [](QString s) { return s.replace(u'|', QStringLiteral("\\|")); };
    QString out = QStringLiteral("| Block | Setting | Value |\n|---|---|---|\n");
    for (const DescriptionRow& r : rows)
        out +=
            QStringLiteral("| %1 | %2 | %3 |\n").arg(cell(r.block), cell(r.setting), cell(r.value));
    return out;
}

// Writes one row for each played event, repeats included, and copies the train's settings into
// each, so a row can be read on its own. With no event played only the header remains.
QString csvTable(const Instrument& instrument) {
    const auto cell = [](QString s) {
        // Only a text with a comma, quote or line break is quoted, and quotes inside it are
        // doubled: a"b becomes "a""b".
        if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n')) return s;
        return u'"' + s.replace(u'"', QStringLiteral("\"\"")) + u'"';
    };
    // Dividing by the exact power of ten keeps 200 µs as 0.0002, where multiplying would not.
    const auto number = [](double value, double perUnit) {
        // Gives the fewest digits that read back as the same double, without an exponent and with
        // a point whatever the locale, so a number never brings in a comma of its own.
        return QString::number(value / perUnit, 'f', QLocale::FloatingPointShortest);
    };
    const auto whole = [&](double n) {
        // The bound keeps the cast within what qint64 holds and a double counts exactly.
        // Fractions, and values that are huge or not finite, take the other path: 5 gives "5" and
        // 2.5 gives "2.5".
        return std::trunc(n) == n && std::abs(n) < 1e15 ? QString::number(qint64(n)) : number(n, 1);
    };
    const auto seconds = [&](double us) { return number(us, 1e6); };
    // Levels are held in millionths of the unit in the header, so 1500000 becomes 1.5.
    const auto level = [&](double value) { return number(value, 1e6); };
    const QString unit = currentForm(instrument) ? QStringLiteral("A") : QStringLiteral("V");
    const Train& t = instrument.Train;
    // Columns match by position alone: these names must keep the order of the 8 train values and
    // the 12 event values below, 20 in all.
    const QStringList header{"Mode",
                             "Train Type",
                             "Train Delay (s)",
                             "Train Dur (s)",
                             "Train Period (s)",
                             "Train Quantity",
                             "Train OffsetOrHold",
                             "Train Level (" + unit + ")",
                             "Position",
                             "Event",
                             "Type",
                             "Delay (s)",
                             "Quantity",
                             "Period (s)",
                             "Dur1 (s)",
                             "Intr (s)",
                             "Dur2 (s)",
                             "Amp1 (" + unit + ")",
                             "Amp2 (" + unit + ")",
                             "Net charge (C)"};
    const QStringList train{cell(text(instrument.Config.Mode)),
                            cell(text(t.Type)),
                            seconds(t.Delay),
                            seconds(t.Dur),
                            seconds(t.Period),
                            whole(t.Quantity),
                            cell(text(t.OffsetOrHold)),
                            level(t.Level)};
    const ChargeFigures charges = chargeFigures(instrument);
    QString out = header.join(u',') + u'\n';
    int position = 0;
    for (int n : instrument.playedEventNumbers()) {
        const Event& e = instrument.event(n);
        const QString type = e.Type.value_or(QString());
        const bool second = type == u"asymm" || type == u"ramp";
        QString net;
        for (const EventCharge& q : charges.events) {
            // The figure is held in picocoulombs, hence 1e12 to reach coulombs. The cell stays
            // empty when no charge is available.
            if (charges.available && q.number == n) net = number(q.net, 1e12);
        }
        QStringList row = train;
        // Settings the type does not use are left as empty cells, not zeros, so they cannot be
        // mistaken for values and the columns stay aligned.
        row << QString::number(++position) << QString::number(n) << cell(typeWord(e.Type))
            << (delayPlayed(instrument, n) ? seconds(e.Delay) : QString()) << whole(e.Quantity)
            << seconds(e.Period) << seconds(e.Dur1)
            << (type != u"monophasic" ? seconds(e.Intr) : QString())
            << (second ? seconds(e.Dur2) : QString()) << level(e.Amp1)
            << (second ? level(e.Amp2) : QString()) << net;
        out += row.join(u',') + u'\n';
    }
    return out;
}

QString describedText(const Instrument& instrument) {
    const EnvelopeReport envelope = checkEnvelope(instrument);
    // Without an envelope set the paragraph stands alone; otherwise the statement follows it after
    // a blank line.
    if (!envelope.set()) return methodsParagraph(instrument);
    return methodsParagraph(instrument) + QStringLiteral("\n\n") + envelopeStatement(envelope);
}

// The caller owns the result and must keep it alive while describing it, as the functions above
// take it by reference.
std::unique_ptr<Instrument> describedInstrument(const SettingsSnapshot& snapshot) {
    auto instrument = std::make_unique<Instrument>();
    instrument->setMenuVals(snapshot);  // queued only: the link is never started
    return instrument;
}

}  // namespace orvex
