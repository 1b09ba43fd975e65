/*
 * Draws a stimulus as an SVG figure. `figurePanels` turns the instrument into panels, the train
 * first and then one for each distinct event played, holding outlines and spans in model units
 * (microseconds, and microvolts or microamperes). `figureSvg` then works in two passes: it picks
 * the amplitude axes, wraps the texts and places every panel to learn the page height, and only
 * after that writes the elements. The panels, amplitude axes and layouts are parallel lists
 * sharing one index. Page lengths are in points, and the built-in typeface measures all text for
 * the layout.
 */
#include "core/notebook/stimulus_figure.h"

#include <QStringList>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "core/model/instrument.h"
#include "core/model/timing_check.h"
#include "core/notebook/figure_font.h"

namespace orvex {

namespace {

// The outline draws at most this many repetitions of a train and shapes of an event.
constexpr double kMaxDrawn = 100;

// Print sizes in points. Journals ask for 6 to 8 pt text and lines of at least 0.25 pt at the
// printed size; these hold at a single column's width.
constexpr double kPtPerMm = 72.0 / 25.4;
// Page lengths from here on are in points unless the name says mm. The SVG's viewBox uses the same
// unit, so they go into the file unscaled.
constexpr double kMargin = 4;
constexpr double kTitleSize = 8;
constexpr double kTextSize = 7;
constexpr double kLineHeight = 1.3;  // of the text size
constexpr double kTrainPlotHeight = 64;
constexpr double kEventPlotHeight = 46;
constexpr double kPanelGap = 9;
constexpr double kColumnGap = 12;
constexpr double kColumnWidthMm = 75;  // event panels go side by side from twice this width
constexpr double kTickLength = 2.5;
constexpr double kAxisWidth = 0.6;
constexpr double kTraceWidth = 1.0;
constexpr double kThinWidth = 0.45;
constexpr double kSpanRowHeight = 10;
constexpr int kMaxSpanRows = 3;
constexpr double kAmplitudeTickSpacing = 11;  // at least, between amplitude ticks
constexpr double kLabelGap = 6;               // at least, between time tick labels
constexpr double kTimeTickSpacing = 32;       // about, between time ticks

const QString kInk = QStringLiteral("#000000");
const QString kGrey = QStringLiteral("#6b6b6b");
const QString kLight = QStringLiteral("#a8a8a8");
const QString kRed = QStringLiteral("#c00000");

// Formats a page coordinate with at most two decimals: 1.50 gives "1.5" and 2.00 gives "2". The
// fixed two decimals mean the loop stops at the point and never eats zeros of the whole part.
QString number(double v) {
    QString text = QString::number(std::round(v * 100) / 100, 'f', 2);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    // A small negative such as -0.001 rounds to minus zero and would otherwise print as "-0".
    return text == u"-0" ? QStringLiteral("0") : text;
}

// A value with at most three decimals, none that are trailing zeros, and a true minus sign.
QString compact(double v) {
    // Always printing a decimal point first keeps the zeros of whole numbers: 1500 becomes
    // "1500.000", then "1500.", then "1500". Values under half a thousandth show as "0".
    QString text = QString::number(v, 'f', 3);
    while (text.contains(u'.') && text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    if (text == u"-0") text = QStringLiteral("0");
    // Runs after the "-0" test, which looks for the plain hyphen.
    return text.replace(u'-', QChar(0x2212));
}

// Takes microseconds and picks the unit by size, sign ignored: 1500 gives "1.5 ms", 200 gives "200
// µs". The space before the unit matters to `wrapped`, which finds units as separate words.
QString compactTime(double us) {
    const double a = std::fabs(us);
    if (a >= 1e6) return compact(us / 1e6) + QStringLiteral(" s");
    if (a >= 1e3) return compact(us / 1e3) + QStringLiteral(" ms");
    return compact(us) + QString::fromUtf8(" \302\265s");
}

// Only exactly 1 is singular, so 0 and 1.5 both take the "s".
QString plural(double n, const QString& word) {
    return compact(n) + u' ' + word + (n == 1 ? QString() : QStringLiteral("s"));
}

// An unset mode, or any text other than "count" and "fill", counts as no automatic mode.
bool autoNone(const Instrument& instrument) {
    const QString mode = instrument.Config.Auto.value_or(QString());
    return mode != u"count" && mode != u"fill";
}

// Neither this nor `autoNone` holds in the "count" mode, which callers handle as the remaining
// case.
bool autoFill(const Instrument& instrument) {
    return instrument.Config.Auto && *instrument.Config.Auto == u"fill";
}

// Whole shapes, as the outline draws them.
double drawnShapes(const Event& event) {
    const QString type = event.Type.value_or(QString());
    const bool shaped =
        type == u"monophasic" || type == u"biphasic" || type == u"asymm" || type == u"ramp";
    // Written as a negated comparison so that a NaN quantity also gives 0. Otherwise 2.7 gives 2
    // shapes and 250 gives 100.
    if (!shaped || !(event.Quantity >= 1)) return 0;
    return std::floor(std::min(event.Quantity, kMaxDrawn));
}

// Starts from zero, so the range includes zero even when all points lie on one side of it. A trace
// that is zero throughout leaves an empty range, which `figureSvg` widens. Both outlines count, so
// `asSet` must be filled before this is called.
void fitRange(FigurePanel& panel) {
    panel.ampMin = panel.ampMax = 0;
    for (const PointList* list : {&panel.points, &panel.asSet}) {
        for (double y : list->y) {
            panel.ampMin = std::min(panel.ampMin, y);
            panel.ampMax = std::max(panel.ampMax, y);
        }
    }
}

// Keeps the playing order and its repeats: 1, 2, 1 reads "events 1, 2, 1", although each event
// gets a single panel.
QString orderText(const std::vector<int>& played) {
    if (played.empty()) return QStringLiteral("no event");
    QStringList numbers;
    for (int n : played) numbers << QString::number(n);
    return (played.size() == 1 ? QStringLiteral("event ") : QStringLiteral("events ")) +
           numbers.join(QStringLiteral(", "));
}

// Builds the panel for the whole train: its outline, a title saying how often it repeats, and one
// span for each event of the first repetition.
FigurePanel trainPanel(const Instrument& instrument) {
    const Train& train = instrument.Train;
    const std::vector<int> played = instrument.playedEventNumbers();
    FigurePanel panel;
    panel.name = QStringLiteral("Train");
    panel.points = instrument.getCoords();
    // At least 1 µs, since `figureSvg` divides by the panel's time range. The next line catches
    // NaN and infinity, which this maximum lets through.
    panel.timeEnd = std::max(panel.points.lastX(), 1.0);
    if (!std::isfinite(panel.timeEnd)) panel.timeEnd = 1;
    fitRange(panel);

    QString repeats;
    bool cut = false;
    if (autoNone(instrument)) {
        repeats = train.Quantity == 1
                      ? QStringLiteral("played once")
                      : QStringLiteral("repeated %1 times every %2")
                            .arg(compact(train.Quantity), compactTime(train.Period));
        cut = train.Quantity > kMaxDrawn;
    } else if (autoFill(instrument) && train.Quantity != 1) {
        // In the fill mode the quantity repeats the events back to back, so no period is named as
        // it is for a plain train.
        repeats = QStringLiteral("its events %1 times in a row").arg(compact(train.Quantity));
        cut = train.Quantity > kMaxDrawn;
    } else {
        repeats = QStringLiteral("played once");
    }
    panel.title = QStringLiteral("Train: %1; %2").arg(orderText(played), repeats);
    // The 100 is `kMaxDrawn` written out by hand; change the two together.
    if (cut) panel.title += QStringLiteral(" (the first 100 drawn)");

    // The events of the first repetition, where they play.
    const bool everyDelay = autoNone(instrument);
    // The first repetition ends at the train's duration or its period, whichever comes first,
    // counted from the end of the train's delay. The fill mode has no such bound, leaving only the
    // end of the panel.
    const double limit = autoFill(instrument) ? std::numeric_limits<double>::infinity()
                                              : train.Delay + std::min(train.Dur, train.Period);
    // The running start time of the next event. With no train delay and two events of delay 10,
    // the first playing 3 shapes of period 100, the spans start at 10 and 320. In the automatic
    // modes only the first event's delay counts, so the second starts at 310.
    double t = train.Delay;
    for (size_t i = 0; i < played.size(); ++i) {
        const Event& e = instrument.event(played[i]);
        if (everyDelay || i == 0) t += e.Delay;
        const double from = t;
        t += drawnShapes(e) * e.Period;
        // Later events would start later still, so the walk ends at the first one beyond the limit
        // or the panel.
        if (from >= limit || from >= panel.timeEnd) break;
        // A span that runs past the limit or the panel is cut there; its label is the event's
        // number and it turns red when that event's period is too short.
        panel.spans.push_back({from, std::min({t, limit, panel.timeEnd}),
                               QString::number(played[i]),
                               instrument.eventPeriodTooShort(played[i])});
    }
    // Any timing problem marks the train panel, even one belonging to a single event. `figureSvg`
    // still keeps this panel's title black.
    panel.problem = !timingProblems(instrument).empty();
    return panel;
}

// Only "asymm" is spelled out; any other type is printed as it is stored.
QString typeWord(const std::optional<QString>& type) {
    if (!type) return QStringLiteral("no shape");
    if (*type == u"asymm") return QStringLiteral("asymmetric");
    return *type;
}

// One pulse of event n to scale, its phases measured above it.
FigurePanel eventPanel(const Instrument& instrument, int n) {
    // The pulse is drawn on the train's offset plus hold, the level the instrument rests at around
    // it, so the amplitudes are absolute and not relative to the baseline.
    const Event& event = instrument.event(n);
    const auto levels = instrument.Train.levels();
    const double base = levels.offset + levels.hold;
    EventCoordsOptions options;
    options.offset = levels.offset;
    options.hold = levels.hold;

    FigurePanel panel;
    panel.name = QStringLiteral("Event %1").arg(n);
    panel.title = QStringLiteral("Event %1: %2, ").arg(n).arg(typeWord(event.Type));
    panel.title +=
        event.Quantity == 1
            ? QStringLiteral("1 pulse, period %1").arg(compactTime(event.Period))
            : QStringLiteral("%1 every %2")
                  .arg(plural(event.Quantity, QStringLiteral("pulse")), compactTime(event.Period));
    // When the period is too short, the panel shows two outlines: the event as its settings give
    // it, and `asSet`, the whole pulse it would need.
    panel.problem = instrument.eventPeriodTooShort(n);
    if (panel.problem) panel.title += QStringLiteral(" (period too short)");

    const double P = event.Period;
    // An event with no shape time, or a zero one, is framed by its period instead.
    double shape = instrument.eventShapeTime(n).value_or(0);
    if (!(shape > 0)) shape = P;
    // Enough baseline around the pulse to see it begin and end; the next pulse, or the next
    // event, begins where the period ends.
    double end = P >= shape ? std::min(P, 1.25 * shape) : 1.15 * shape;
    // Settings of zero or not finite still need a time range that can be divided by.
    if (!(end > 0 && std::isfinite(end))) end = 1;
    // A tenth of the range shows baseline before the pulse. For a 200 µs shape with a 1000 µs
    // period, `end` is 250 and the panel starts at -25. With a 150 µs period the shape does not
    // fit, and `end` is 230, past the period.
    const double lead = 0.1 * end;
    panel.timeStart = -lead;
    panel.timeEnd = end;

    // Cuts a pulse to the panel: a baseline point at the left edge, then the points up to `end`.
    const auto framed = [&](const PointList& pulse) {
        PointList list;
        list.append(-lead, base);
        for (size_t k = 0; k < pulse.size() && pulse.x[k] <= end; ++k)
            list.append(pulse.x[k], pulse.y[k]);
        // Points beyond the edge were cut off, so the trace is carried to the edge at the
        // baseline. `end` lies at or past the end of the shape, where the level is back at rest.
        if (list.lastX() < end && pulse.lastX() > end) list.append(end, base);
        return list;
    };
    panel.points = framed(event.getCoords(options));
    if (panel.problem) {
        // A copy with the period stretched to the shape's own length, so that the pulse comes out
        // uncut; the instrument's event is untouched.
        orvex::Event whole = event;
        whole.Period = shape;
        panel.asSet = framed(whole.getCoords(options));
        // The stretched pulse can stop at the shape's end, short of the panel's edge, so the
        // baseline is continued by hand.
        panel.asSet.append(end, base);
    }
    // Comes after `asSet`, so that the amplitude axis covers the dashed outline too.
    fitRange(panel);

    const double D1 = event.Dur1, I = event.Intr;
    // A biphasic event uses its first duration for both phases. With a duration of 200 and an
    // interval of 50, the spans are 0 to 200, 200 to 250 and 250 to 450.
    const double D2 = event.isBiphasic() ? event.Dur1 : event.Dur2;
    std::vector<std::pair<double, double>> phases;
    const QString type = event.Type.value_or(QString());
    if (type == u"monophasic") phases = {{0, D1}};
    if (type == u"biphasic" || type == u"asymm" || type == u"ramp")
        phases = {{0, D1}, {D1, D1 + I}, {D1 + I, D1 + I + D2}};
    for (const auto& [from, to] : phases) {
        // Phases of no length get no mark, so an interval of 0 leaves just the two phases.
        if (to > from) panel.spans.push_back({from, to, compactTime(to - from), false});
    }
    // The period is marked only if it ends inside the panel. A 200 µs shape with a 1000 µs period
    // shows 250 µs and no period; with a 220 µs period the mark spans the pulse side to the right
    // edge.
    if (P <= end) {
        panel.spans.push_back({0, P, QStringLiteral("period ") + compactTime(P), panel.problem});
        // A period ending exactly at the edge needs no dashed line, as the panel itself stops
        // there.
        if (P < end) panel.periodEnds.push_back(P);
    }
    return panel;
}

// Ticks at 1, 2 or 5 times a power of ten, in the unit chosen from the data's range.
struct Axis {
    QString title;
    // Model units in one shown unit, for example 1000 for ms. `values` are multiplied by it
    // already, while `step` is not.
    double divisor = 1;
    std::vector<double> values;  // in model units
    QStringList labels;          // made by `labelTicks`, once a step's count may fit
    double step = 0;             // in the shown unit
    int decimals = 0;
};

struct Unit {
    const char* name;
    double divisor;
};

// Expects three units from largest to smallest, and an absolute value in model units: 1500 µs is
// shown in ms, 900 µs stays in µs.
Unit unitFor(double largest, const Unit* units) {
    if (largest >= 1e6) return units[0];
    if (largest >= 1e3) return units[1];
    return units[2];
}

// Zero is a bare "0" whatever the decimals; other labels on an axis share one count, so 0.5 is
// followed by 1.0.
QString tickLabel(double value, int decimals) {
    if (value == 0) return QStringLiteral("0");
    QString text = QString::number(value, 'f', decimals);
    return text.replace(u'-', QChar(0x2212));
}

// The ticks of a step and the decimals that step needs; their labels come later, for the
// steps whose count may fit.
void ticksOf(Axis& axis, double from, double to, double step) {
    axis.values.clear();
    axis.labels.clear();
    axis.step = step;
    // A step that is unusable or would give over 1000 ticks leaves no values, and `makeAxis` then
    // moves on to the next step.
    if (!(step > 0) || !std::isfinite(step) || (to - from) / step > 1000) return;
    // A step of 0.05 has a logarithm of about -1.3, floored to -2, hence 2 decimals; a step of 20
    // needs none. The tiny addition keeps 0.1 from being floored to -2 by rounding noise.
    axis.decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    // Ticks are whole multiples of the step, so zero is one of them when it is in range. From -25
    // to 250 in steps of 50 gives 0 to 5, six ticks. The tolerance keeps a tick that falls exactly
    // on an end.
    const double first = std::ceil(from / step - 1e-9);
    const double last = std::floor(to / step + 1e-9);
    for (double k = first; k <= last; ++k)
        axis.values.push_back((k == 0 ? 0 : k * step) * axis.divisor);
}

void labelTicks(Axis& axis) {
    // A `fits` test may already have made the labels for this step. `ticksOf` clears them, so
    // labels of an earlier step are never kept.
    if (axis.labels.size() == qsizetype(axis.values.size())) return;
    axis.labels.clear();
    for (double value : axis.values) {
        const double shown = value / axis.divisor;
        // The tick's own multiple of the step, so that the label shows no rounding noise.
        const double k = std::round(shown / axis.step);
        axis.labels << tickLabel(k == 0 ? 0 : k * axis.step, axis.decimals);
    }
}

// Fifteen steps in rising order, from two decades below the range. A span of 275 starts at 1, 2,
// 5, 10 and ends at 50000. `makeAxis` relies on the order and passes a span above zero, without
// which the logarithm has no use.
std::vector<double> niceSteps(double span) {
    std::vector<double> steps;
    const double start = std::pow(10, std::floor(std::log10(span)) - 2);
    for (double power = start; steps.size() < 15; power *= 10) {
        for (double m : {1.0, 2.0, 5.0}) steps.push_back(m * power);
    }
    return steps;
}

// `from` and `to` in model units; `fits` says whether a step's labels fit the axis.
Axis makeAxis(const QString& quantity, const Unit* units, double from, double to,
              const std::function<bool(Axis&, double step)>& fits) {
    Axis axis;
    // The end farther from zero chooses the unit for the whole axis.
    const Unit unit = unitFor(std::max(std::fabs(from), std::fabs(to)), units);
    axis.divisor = unit.divisor;
    axis.title = QStringLiteral("%1 (%2)").arg(quantity, QString::fromUtf8(unit.name));
    double a = from / unit.divisor, b = to / unit.divisor;
    // A range of nothing still gets an axis.
    if (!std::isfinite(a) || !std::isfinite(b) || !(b > a)) a = 0, b = 1;
    // The finest step whose labels fit; when none does, the coarsest that still gives two
    // ticks.
    std::optional<double> fallback;
    for (double step : niceSteps(b - a)) {
        ticksOf(axis, a, b, step);
        // One tick alone gives no scale to read, so such a step is neither accepted nor kept as
        // the fallback.
        if (axis.values.size() < 2) continue;
        if (fits(axis, step)) {
            labelTicks(axis);
            return axis;
        }
        // Overwritten as the steps grow, so it ends as the coarsest step that had two ticks.
        fallback = step;
    }
    // The loop has gone on to coarser steps since, so the ticks of the chosen one are made again.
    if (fallback) ticksOf(axis, a, b, *fallback);
    labelTicks(axis);
    return axis;
}

// Divisors from the model's micro-units. `unitFor` needs the largest unit first, and the names are
// UTF-8 bytes, to be read with `fromUtf8`.
const Unit kTimeUnits[3] = {{"s", 1e6}, {"ms", 1e3}, {"\302\265s", 1}};
const Unit kVoltUnits[3] = {{"V", 1e6}, {"mV", 1e3}, {"\302\265V", 1}};
const Unit kAmpUnits[3] = {{"A", 1e6}, {"mA", 1e3}, {"\302\265A", 1}};

// Writes the SVG: lines, outlines and text, the text as outlines of the built-in typeface.
class SvgWriter {
public:
    // Writes into the caller's byte array, which must outlive the writer. Outlined text is used
    // only if the built-in typeface has loaded; otherwise text elements are written.
    SvgWriter(QByteArray* out, bool textAsPaths) : w_(out), paths_(textAsPaths) {
        paths_ = paths_ && font().isValid();
        w_.setAutoFormatting(true);
    }
    QXmlStreamWriter& xml() { return w_; }
    const FigureFont& font() const { return FigureFont::builtIn(); }

    // Measures with the built-in typeface in either text mode, so that the layout is the same for
    // both.
    double width(const QString& text, double size) const { return font().width(text, size); }

    // `writeEmptyElement` leaves the tag open for attributes until the next element starts, which
    // is why `stroke` can add its own afterwards.
    void line(double x1, double y1, double x2, double y2, double width, const QString& color,
              const QString& dash = {}) {
        w_.writeEmptyElement(QStringLiteral("line"));
        w_.writeAttribute(QStringLiteral("x1"), number(x1));
        w_.writeAttribute(QStringLiteral("y1"), number(y1));
        w_.writeAttribute(QStringLiteral("x2"), number(x2));
        w_.writeAttribute(QStringLiteral("y2"), number(y2));
        stroke(width, color, dash);
    }

    void polyline(const QString& cls, const QString& points, double width, const QString& color,
                  const QString& dash = {}) {
        w_.writeEmptyElement(QStringLiteral("polyline"));
        w_.writeAttribute(QStringLiteral("class"), cls);
        w_.writeAttribute(QStringLiteral("points"), points);
        // SVG fills a polyline with black by default, which would turn the trace into a solid
        // shape.
        w_.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        w_.writeAttribute(QStringLiteral("stroke-linejoin"), QStringLiteral("round"));
        stroke(width, color, dash);
    }

    enum class Anchor { Start, Middle, End };
    struct TextStyle {
        double size = kTextSize;
        Anchor anchor = Anchor::Start;
        QString color = kInk;
        QString cls = {};
        QString axis = {};      // "time" or "amplitude"
        bool vertical = false;  // turned a quarter to read upwards, about (x, y)
    };

    // Places text with its baseline at `y` and its start, middle or end at `x`. A text 20 wide at
    // x 100 starts at 100, 90 or 80. Turned text goes through the same sums first and is then
    // rotated about that point.
    void text(double x, double y, const QString& s, const TextStyle& style) {
        const double w = width(s, style.size);
        const double start = style.anchor == Anchor::Start    ? x
                             : style.anchor == Anchor::Middle ? x - w / 2
                                                              : x - w;
        const QString rotation = style.vertical
                                     ? QStringLiteral("rotate(-90 %1 %2)").arg(number(x), number(y))
                                     : QString();
        if (paths_) {
            w_.writeEmptyElement(QStringLiteral("path"));
            attributes(style, rotation);
            // Outlines carry no characters, so the words are kept here for screen readers and for
            // searching the file.
            w_.writeAttribute(QStringLiteral("aria-label"), s);
            w_.writeAttribute(QStringLiteral("fill"), style.color);
            w_.writeAttribute(QStringLiteral("d"), font().pathData(s, start, y, style.size));
            return;
        }
        // The renderer places text by its anchor with its own metrics.
        w_.writeStartElement(QStringLiteral("text"));
        attributes(style, rotation);
        w_.writeAttribute(QStringLiteral("x"), number(x));
        w_.writeAttribute(QStringLiteral("y"), number(y));
        // Start is SVG's default anchor and is left out.
        if (style.anchor != Anchor::Start)
            w_.writeAttribute(QStringLiteral("text-anchor"), style.anchor == Anchor::Middle
                                                                 ? QStringLiteral("middle")
                                                                 : QStringLiteral("end"));
        w_.writeAttribute(QStringLiteral("font-size"), number(style.size));
        w_.writeAttribute(QStringLiteral("fill"), style.color);
        w_.writeCharacters(s);
        w_.writeEndElement();
    }

private:
    void stroke(double width, const QString& color, const QString& dash) {
        w_.writeAttribute(QStringLiteral("stroke"), color);
        w_.writeAttribute(QStringLiteral("stroke-width"), number(width));
        if (!dash.isEmpty()) w_.writeAttribute(QStringLiteral("stroke-dasharray"), dash);
    }
    // Must be called straight after the element is started, before any content. Empty settings
    // write no attribute.
    void attributes(const TextStyle& style, const QString& rotation) {
        if (!style.cls.isEmpty()) w_.writeAttribute(QStringLiteral("class"), style.cls);
        if (!style.axis.isEmpty()) w_.writeAttribute(QStringLiteral("data-axis"), style.axis);
        if (!rotation.isEmpty()) w_.writeAttribute(QStringLiteral("transform"), rotation);
    }

    QXmlStreamWriter w_;
    bool paths_;
};

// Words broken into lines no wider than `width`; a unit stays with its number.
QStringList wrapped(const SvgWriter& svg, const QString& text, double size, double width) {
    // The micro sign here has to be the same character as the one `compactTime` writes, or the two
    // would not match.
    static const QStringList units{"s",       "ms", "\u00b5s", "V",      "mV",
                                   "\u00b5V", "A",  "mA",      "\u00b5A"};
    QStringList words;
    for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        // Punctuation is dropped for the comparison only: "200 µs," is joined into one word and
        // keeps its comma.
        const QString bare = word.endsWith(u',') || word.endsWith(u';') ? word.chopped(1) : word;
        if (!words.isEmpty() && units.contains(bare))
            words.back() += u' ' + word;
        else
            words << word;
    }
    QStringList lines;
    QString line;
    for (const QString& word : words) {
        const QString longer = line.isEmpty() ? word : line + u' ' + word;
        // Lines are filled greedily. A single word wider than the limit still gets a line of its
        // own and runs over, since an empty line accepts any word.
        if (!line.isEmpty() && svg.width(longer, size) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines;
}

// Spans placed in rows so that no two labels overlap; a span that finds no row keeps its
// line but loses its label when `mayDrop`, else goes into the last row.
std::vector<int> spanRows(const SvgWriter& svg, const std::vector<FigureSpan>& spans,
                          const std::function<double(double)>& px, bool mayDrop) {
    // The row of each span in the order given, or -1 for a dropped label. With labels 20 wide
    // centred at 20, 30 and 45, the first takes row 0 up to x 30, the second overlaps it and takes
    // row 1, and the third starts at 35 and fits row 0 again.
    std::vector<int> rows;
    std::vector<double> rowEnds(kMaxSpanRows, -std::numeric_limits<double>::infinity());
    for (const FigureSpan& span : spans) {
        const double mid = (px(span.from) + px(span.to)) / 2;
        // The extra 1.5 on each side keeps neighbouring labels apart.
        const double half = svg.width(span.label, kTextSize) / 2 + 1.5;
        int row = -1;
        for (int r = 0; r < kMaxSpanRows && row < 0; ++r) {
            if (mid - half >= rowEnds[size_t(r)]) row = r;
        }
        // Event panels come here: a phase's length is shown even if it overlaps another label.
        if (row < 0 && !mayDrop) row = kMaxSpanRows - 1;
        if (row >= 0) rowEnds[size_t(row)] = mid + half;
        rows.push_back(row);
    }
    return rows;
}

struct Placed {
    // Points into the list of panels in `figureSvg`, which must not change while the layouts are
    // in use.
    const FigurePanel* panel;
    QString letter;
    double x, y, width;
};

}  // namespace

// The train panel is first, and `figureSvg` tells it by that place. Events follow in the order
// they first play, so 2, 1, 2 gives the train, event 2 and event 1.
std::vector<FigurePanel> figurePanels(const Instrument& instrument) {
    std::vector<FigurePanel> panels{trainPanel(instrument)};
    std::vector<int> drawn;
    for (int n : instrument.playedEventNumbers()) {
        if (std::find(drawn.begin(), drawn.end(), n) != drawn.end()) continue;
        drawn.push_back(n);
        panels.push_back(eventPanel(instrument, n));
    }
    return panels;
}

// Returns a complete SVG document. A width outside the allowed range is brought to the nearest
// limit, and timing problems are written as red text above the panels while the figure is still
// drawn.
QByteArray figureSvg(const Instrument& instrument, const FigureOptions& options) {
    const std::vector<FigurePanel> panels = figurePanels(instrument);
    const QStringList problems = problemTexts(timingProblems(instrument));
    const bool current = instrument.Config.isCurrentMode();
    const double widthMm = std::clamp(options.widthMm, kMinFigureWidthMm, kMaxFigureWidthMm);
    const double W = widthMm * kPtPerMm;

    // Declared before the writer that fills it, so that it is also destroyed after it.
    QByteArray svg;
    SvgWriter out(&svg, options.textAsPaths);
    const double lineStep = kTextSize * kLineHeight;
    // A fraction of the text size, so it is multiplied by a size wherever a length is needed.
    const double capHeight = out.font().capHeight();

    // The amplitude axes first: their widest label sets where every plot begins, so that the
    // panels line up.
    std::vector<Axis> amplitudeAxes;
    double widestAmplitude = 0;
    for (const FigurePanel& panel : panels) {
        const double plotH = panel.name == u"Train" ? kTrainPlotHeight : kEventPlotHeight;
        double lo = panel.ampMin, hi = panel.ampMax;
        // A flat zero trace gets 1000 model units either way, 1 mV or 1 mA. The drawing loop
        // repeats this and the padding, and the two must agree, or ticks would fall outside the
        // plot.
        if (hi - lo <= 0) lo = -1000, hi = 1000;
        const double pad = 0.08 * (hi - lo);
        const Unit* units = current ? kAmpUnits : kVoltUnits;
        Axis axis = makeAxis(
            QStringLiteral("Amplitude"), units, lo - pad, hi + pad, [&](Axis& a, double step) {
                // Points between two ticks. An event plot 46 high showing -1000 to 1000 µV covers
                // 2320 with its padding: steps of 0.5 mV lie 9.9 apart and are refused, steps of 1
                // mV lie 19.8 apart and pass.
                const double spacing = plotH * step * a.divisor / (hi - lo + 2 * pad);
                return spacing >= kAmplitudeTickSpacing;
            });
        for (const QString& label : axis.labels)
            widestAmplitude = std::max(widestAmplitude, out.width(label, kTextSize));
        amplitudeAxes.push_back(std::move(axis));
    }
    const double titleColumn = kTextSize * (1 + capHeight) + 1;
    // From the panel's left edge: the upright axis title, the widest tick label, the tick and a
    // small gap. One value serves all panels.
    const double plotInset = titleColumn + widestAmplitude + kTickLength + 2;
    // Panel letters stand in a column of their own, left of the captions.
    const double titleIndent = out.width(QStringLiteral("M"), kTitleSize) + 3;

    // Panel places: the train across the whole width, the events in columns below it.
    const int columns = std::clamp(int(widthMm / kColumnWidthMm), 1, 3);
    // The number of columns is the width over 75 mm, rounded down: 180 mm gives 2. The gaps
    // between columns are then taken off before the rest is shared out.
    const double inner = W - 2 * kMargin;
    const double columnWidth = (inner - (columns - 1) * kColumnGap) / columns;
    double y = kMargin;
    QStringList warning;
    if (!problems.isEmpty()) {
        warning = wrapped(out, QStringLiteral("Settings the instrument cannot play as drawn:"),
                          kTextSize, inner);
        for (const QString& p : problems) warning += wrapped(out, p, kTextSize, inner);
        // The warning pushes every panel down by its own height, so it is wrapped before any panel
        // is placed.
        y += warning.size() * lineStep + 3;
    }

    struct Layout {
        Placed place;
        QStringList title;
        std::vector<int> rows;
        int rowCount = 0;
        double plotTop = 0, plotHeight = 0;
        double bottom = 0;
    };
    std::vector<Layout> layouts;
    // The lowest point reached by the current row of panels, gap included; the next row starts
    // there.
    double columnY = 0;
    for (size_t p = 0; p < panels.size(); ++p) {
        const FigurePanel& panel = panels[p];
        const bool train = p == 0;
        // With two columns, panels 1 and 2 share a row and panel 3 opens the next. The train is
        // kept out of the sum because its index less one would wrap round.
        const int column = train ? 0 : int((p - 1) % size_t(columns));
        if (!train && column == 0) y = columnY;
        Layout l;
        // Letters run from A to Z and then begin again at A.
        l.place = {&panel, QString(QChar(char16_t(u'A' + p % 26))),
                   kMargin + column * (columnWidth + kColumnGap), y, train ? inner : columnWidth};
        l.title = wrapped(out, panel.title, kTitleSize, l.place.width - titleIndent);
        const double plotLeft = l.place.x + plotInset;
        const double plotRight = l.place.x + l.place.width - 8;
        const auto px = [&](double t) {
            return plotLeft + (t - panel.timeStart) / (panel.timeEnd - panel.timeStart) *
                                  (plotRight - plotLeft);
        };
        l.rows = spanRows(out, panel.spans, px, train);
        // A dropped label has row -1 and adds nothing to the height.
        for (int r : l.rows) l.rowCount = std::max(l.rowCount, r + 1);
        // Title lines come first, then the span rows, then the plot, so a long title or crowded
        // spans move only the plot down.
        l.plotTop = y + l.title.size() * kTitleSize * kLineHeight + l.rowCount * kSpanRowHeight + 3;
        l.plotHeight = train ? kTrainPlotHeight : kEventPlotHeight;
        // Leaves room under the plot for the ticks, their labels and the axis title.
        l.bottom = l.plotTop + l.plotHeight + kTickLength + 2 * lineStep + 3;
        layouts.push_back(l);
        if (train) {
            y = l.bottom + kPanelGap;
            columnY = y;
        } else {
            columnY = std::max(columnY, l.bottom + kPanelGap);
        }
    }
    // The last panel's gap is swapped for the bottom margin.
    const double H = std::max(columnY, y) - kPanelGap + kMargin;

    QXmlStreamWriter& w = out.xml();
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("svg"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    // The size is in millimetres while the viewBox is in points, which makes one unit of the
    // drawing one printed point.
    w.writeAttribute(QStringLiteral("width"), number(widthMm) + QStringLiteral("mm"));
    w.writeAttribute(QStringLiteral("height"), number(H / kPtPerMm) + QStringLiteral("mm"));
    w.writeAttribute(QStringLiteral("viewBox"),
                     QStringLiteral("0 0 %1 %2").arg(number(W), number(H)));
    // Set on the root so that text elements inherit it; outlined text does not need it.
    w.writeAttribute(QStringLiteral("font-family"), QString::fromLatin1(FigureFont::kFamily));
    w.writeEmptyElement(QStringLiteral("rect"));
    w.writeAttribute(QStringLiteral("width"), number(W));
    w.writeAttribute(QStringLiteral("height"), number(H));
    w.writeAttribute(QStringLiteral("fill"), QStringLiteral("white"));

    if (!warning.isEmpty()) {
        w.writeStartElement(QStringLiteral("g"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("problems"));
        for (qsizetype k = 0; k < warning.size(); ++k) {
            out.text(kMargin, kMargin + capHeight * kTextSize + double(k) * lineStep, warning[k],
                     {.color = kRed, .cls = QStringLiteral("problem")});
        }
        w.writeEndElement();
    }

    for (size_t p = 0; p < layouts.size(); ++p) {
        const Layout& l = layouts[p];
        const FigurePanel& panel = *l.place.panel;
        const Axis& amplitude = amplitudeAxes[p];
        const double plotLeft = l.place.x + plotInset;
        const double plotTop = l.plotTop;
        const double plotBottom = plotTop + l.plotHeight;
        double lo = panel.ampMin, hi = panel.ampMax;
        if (hi - lo <= 0) lo = -1000, hi = 1000;
        const double pad = 0.08 * (hi - lo);
        lo -= pad, hi += pad;
        // SVG's y grows downwards, so the lowest amplitude maps to the bottom of the plot.
        const auto py = [&](double a) { return plotBottom - (a - lo) / (hi - lo) * l.plotHeight; };

        // The time axis: as many ticks as its labels leave room for.
        double plotRight = l.place.x + l.place.width - 8;
        // The right edge is a parameter, copied into the mapping, because `plotRight` may still
        // move once the time labels are known.
        const auto pxFor = [&](double right) {
            return [&panel, plotLeft, right](double t) {
                return plotLeft + (t - panel.timeStart) / (panel.timeEnd - panel.timeStart) *
                                      (right - plotLeft);
            };
        };
        const auto timeFits = [&](Axis& a, double step) {
            const double length = plotRight - plotLeft;
            // Too many ticks never fit: said before any label is measured.
            if (double(a.values.size()) > std::max(3.0, length / kTimeTickSpacing + 1))
                return false;
            // Labels are made here because their widths decide the fit. On a plot 180 wide from
            // -25 to 250 µs, at most 6 ticks pass the count: steps of 20 give 14 and are refused
            // unmeasured, steps of 50 give 6, about 33 apart.
            labelTicks(a);
            double widest = 0;
            for (const QString& label : a.labels)
                widest = std::max(widest, out.width(label, kTextSize));
            const double spacing = step * a.divisor / (panel.timeEnd - panel.timeStart) * length;
            return spacing >= widest + kLabelGap;
        };
        const Axis time =
            makeAxis(QStringLiteral("Time"), kTimeUnits, panel.timeStart, panel.timeEnd, timeFits);
        // The last label may stand out past the plot by half its width, not past the panel.
        if (!time.labels.isEmpty())
            plotRight = std::min(plotRight, l.place.x + l.place.width -
                                                out.width(time.labels.back(), kTextSize) / 2);
        // Taken only after the right edge is settled; everything drawn along time in this panel
        // goes through it.
        const auto px = pxFor(plotRight);

        w.writeStartElement(QStringLiteral("g"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("panel"));
        w.writeAttribute(QStringLiteral("data-title"), panel.name);
        const double titleY = l.place.y + capHeight * kTitleSize;
        out.text(l.place.x, titleY, l.place.letter,
                 {.size = kTitleSize, .cls = QStringLiteral("panel-letter")});
        for (qsizetype k = 0; k < l.title.size(); ++k) {
            out.text(l.place.x + titleIndent, titleY + double(k) * kTitleSize * kLineHeight,
                     l.title[k],
                     {.size = kTitleSize,
                      .color = panel.problem && panel.name != u"Train" ? kRed : kInk,
                      .cls = QStringLiteral("panel-title")});
        }

        // The spans: a measuring line with end marks, its label above it.
        for (size_t s = 0; s < panel.spans.size(); ++s) {
            const FigureSpan& span = panel.spans[s];
            // A span whose label was dropped still has its line drawn, in the row nearest the
            // plot.
            const int row = l.rows[s] < 0 ? 0 : l.rows[s];
            // The first row lies nearest the plot; labels that did not fit go above it.
            const double lineY = plotTop - 3 - row * kSpanRowHeight - 1.5;
            const QString& color = span.problem ? kRed : kGrey;
            const double x1 = px(span.from), x2 = px(span.to);
            out.line(x1, lineY, x2, lineY, kThinWidth, color);
            out.line(x1, lineY - 1.8, x1, lineY + 1.8, kThinWidth, color);
            out.line(x2, lineY - 1.8, x2, lineY + 1.8, kThinWidth, color);
            if (l.rows[s] >= 0)
                out.text((x1 + x2) / 2, lineY - 2, span.label,
                         {.anchor = SvgWriter::Anchor::Middle,
                          .color = span.problem ? kRed : kInk,
                          .cls = QStringLiteral("span-label")});
        }

        // Zero, and where a period ends inside the panel.
        if (lo < 0 && hi > 0)
            out.line(plotLeft, py(0), plotRight, py(0), kThinWidth, kLight,
                     QStringLiteral("1.5 1.5"));
        // The line turns red in a panel whose period is too short, where it cuts through the
        // pulse.
        for (double at : panel.periodEnds)
            out.line(px(at), plotTop, px(at), plotBottom, kThinWidth, panel.problem ? kRed : kLight,
                     QStringLiteral("2 1.5"));

        const auto pointsOf = [&](const PointList& list) {
            QString points;
            for (size_t k = 0; k < list.size(); ++k) {
                if (k) points += u' ';
                points += number(px(list.x[k])) + u',' + number(py(list.y[k]));
            }
            return points;
        };
        // SVG paints in document order, so the dashed whole pulse goes first and the real outline
        // lies on top of it.
        if (!panel.asSet.empty())
            out.polyline(QStringLiteral("as-set"), pointsOf(panel.asSet), kThinWidth * 1.5, kLight,
                         QStringLiteral("2.5 1.5"));
        out.polyline(QStringLiteral("outline"), pointsOf(panel.points), kTraceWidth, kInk);

        // Axes: time along the bottom, amplitude on the left.
        out.line(plotLeft, plotBottom, plotRight, plotBottom, kAxisWidth, kInk);
        out.line(plotLeft, plotTop, plotLeft, plotBottom, kAxisWidth, kInk);
        // The baseline of the tick labels, a cap height below the ticks so that the digits clear
        // them; the axis title sits one line lower.
        const double labelY = plotBottom + kTickLength + 1.5 + capHeight * kTextSize;
        for (size_t k = 0; k < time.values.size(); ++k) {
            const double x = px(time.values[k]);
            out.line(x, plotBottom, x, plotBottom + kTickLength, kAxisWidth, kInk);
            out.text(x, labelY, time.labels[qsizetype(k)],
                     {.anchor = SvgWriter::Anchor::Middle,
                      .cls = QStringLiteral("tick-label"),
                      .axis = QStringLiteral("time")});
        }
        out.text((plotLeft + plotRight) / 2, labelY + lineStep, time.title,
                 {.anchor = SvgWriter::Anchor::Middle,
                  .cls = QStringLiteral("axis-title"),
                  .axis = QStringLiteral("time")});
        for (size_t k = 0; k < amplitude.values.size(); ++k) {
            const double ay = py(amplitude.values[k]);
            out.line(plotLeft - kTickLength, ay, plotLeft, ay, kAxisWidth, kInk);
            // Half a cap height down centres the digits on the tick, since text is placed by its
            // baseline.
            out.text(plotLeft - kTickLength - 1.5, ay + capHeight * kTextSize / 2,
                     amplitude.labels[qsizetype(k)],
                     {.anchor = SvgWriter::Anchor::End,
                      .cls = QStringLiteral("tick-label"),
                      .axis = QStringLiteral("amplitude")});
        }
        // Turned to read upwards, the text has its baseline on the right and its letter tops on
        // the left, so moving it in by a cap height keeps it inside the panel.
        out.text(l.place.x + capHeight * kTextSize + 0.5, (plotTop + plotBottom) / 2,
                 amplitude.title,
                 {.anchor = SvgWriter::Anchor::Middle,
                  .cls = QStringLiteral("axis-title"),
                  .axis = QStringLiteral("amplitude"),
                  .vertical = true});
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return svg;
}

}  // namespace orvex
