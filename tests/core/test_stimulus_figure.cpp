/*
 * Draws stimulus figures as SVG, reads them back and checks panels, axes, ticks, labels, line
 * widths and warnings; the tests at the end turn to the font reader that supplies the letter
 * outlines. figureOf() passes the output of figureSvg() to parse(), which files each text and
 * curve under the panel opened last, so the tests compare words by class and axis and not raw
 * markup. figurePanels() gives the numbers behind the same drawing, and some tests hold the two
 * against each other. The settings come from the shared functions uniformCurrent, mixedOffset and
 * cutPulses, at times with a few values changed afterwards.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>

#include "core/model/instrument.h"
#include "core/notebook/figure_font.h"
#include "core/notebook/stimulus_figure.h"
#include "core/stimulus_fixtures.h"

namespace orvex {
namespace {

using namespace test;

// One piece of text in the figure; cls and axis hold its class and data-axis attributes, and axis
// is empty where the element has none.
struct SvgText {
    QString cls;
    QString axis;
    QString text;
};

struct SvgPanel {
    QString name;
    std::vector<SvgText> texts;
    // Number of points in the polyline of class "outline", to be compared with the points of the
    // matching FigurePanel.
    int outlinePoints = 0;
    // Set when the panel also holds a polyline of class "as-set", which draws a pulse that cannot
    // play as it was set.
    bool asSet = false;

    // Returns the texts of a class in document order, so comparing the list also checks the order
    // of drawing. An empty axis matches texts of any axis.
    QStringList find(const QString& cls, const QString& axis = {}) const {
        QStringList found;
        for (const SvgText& t : texts)
            if (t.cls == cls && (axis.isEmpty() || t.axis == axis)) found << t.text;
        return found;
    }
};

struct SvgFigure {
    QString width;
    double viewWidth = 0;
    QStringList problems;
    std::vector<SvgPanel> panels;
    int textElements = 0;
    // Counts outlined texts that have words in their label but no path data, meaning letters that
    // would be invisible.
    int emptyPaths = 0;
    std::vector<double> strokeWidths;
    std::vector<double> fontSizes;
};

// What a reader of the figure finds in it: text as outlines carries its words in aria-label.
SvgFigure parse(const QByteArray& svg) {
    SvgFigure figure;
    QXmlStreamReader r(svg);
    bool inProblems = false;
    while (!r.atEnd()) {
        r.readNext();
        // Any closing g ends the problems group, so this works only while that group holds no
        // groups of its own. Panels need no such flag: one stays current until the next opens.
        if (r.isEndElement() && r.name() == u"g") inProblems = false;
        if (!r.isStartElement()) continue;
        const QXmlStreamAttributes a = r.attributes();
        if (r.name() == u"svg") {
            figure.width = a.value("width").toString();
            // A viewBox lists x, y, width and height, so the width is at index 2.
            figure.viewWidth = a.value("viewBox").toString().split(u' ').value(2).toDouble();
        }
        if (a.hasAttribute("stroke-width"))
            figure.strokeWidths.push_back(a.value("stroke-width").toDouble());
        if (r.name() == u"g" && a.value("class") == u"problems") inProblems = true;
        // The braces fill SvgPanel by position: name, texts, outlinePoints, asSet. Reordering its
        // members means changing this line too.
        if (r.name() == u"g" && a.value("class") == u"panel")
            figure.panels.push_back({a.value("data-title").toString(), {}, 0, false});
        if (r.name() == u"polyline" && !figure.panels.empty()) {
            // The points are "x,y" pairs parted by single spaces, so the number of pieces is the
            // number of points.
            if (a.value("class") == u"outline")
                figure.panels.back().outlinePoints =
                    int(a.value("points").toString().split(u' ').size());
            if (a.value("class") == u"as-set") figure.panels.back().asSet = true;
        }
        // Words come in two forms: a path whose label carries them, or a text element. A path
        // without a label is a plain shape and is skipped.
        const bool outlined = r.name() == u"path" && a.hasAttribute("aria-label");
        if (!outlined && r.name() != u"text") continue;
        SvgText text{a.value("class").toString(), a.value("data-axis").toString(), {}};
        if (outlined) {
            text.text = a.value("aria-label").toString();
            // A label of blanks alone may rightly have no outline.
            if (a.value("d").isEmpty() && !text.text.trimmed().isEmpty()) ++figure.emptyPaths;
        } else {
            ++figure.textElements;
            figure.fontSizes.push_back(a.value("font-size").toDouble());
            // Moves the reader on to the closing tag. A child element inside the text would raise
            // a reader error, which the check after the loop reports.
            text.text = r.readElementText();
        }
        // The problems group wins over an open panel. Text outside it and before the first panel
        // is dropped.
        if (inProblems)
            figure.problems << text.text;
        else if (!figure.panels.empty())
            figure.panels.back().texts.push_back(text);
    }
    // An EXPECT, since ASSERT macros return without a value and cannot be used in a function that
    // returns one. A half-read figure is therefore still handed back.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return figure;
}

SvgFigure figureOf(const Instrument& instrument, FigureOptions options = {}) {
    return parse(figureSvg(instrument, options));
}

TEST(StimulusFigure, OnePanelPerPlayedEventEachWithItsOutline) {
    Instrument instrument;
    mixedOffset(instrument);
    const SvgFigure figure = figureOf(instrument);
    const std::vector<FigurePanel> panels = figurePanels(instrument);
    // Both sizes are asserted before anything is indexed. The train 2, 1, 2 gives three panels:
    // the train itself, then each event once, in the order of first play.
    ASSERT_EQ(figure.panels.size(), 3u);
    ASSERT_EQ(panels.size(), 3u);
    EXPECT_EQ(figure.panels[0].name, "Train");
    EXPECT_EQ(figure.panels[1].name, "Event 2");
    EXPECT_EQ(figure.panels[2].name, "Event 1");
    for (size_t p = 0; p < panels.size(); ++p)
        EXPECT_EQ(figure.panels[p].outlinePoints, int(panels[p].points.size())) << p;
    // The train panel uses the instrument's own curve unchanged.
    EXPECT_EQ(panels[0].points, instrument.getCoords());
    EXPECT_DOUBLE_EQ(panels[0].timeEnd, 5 * 20000);  // five trains of 20 ms
}

// A stimulus and the axis titles expected for it, with one pair for each panel, the train first.
struct AxisCase {
    const char* name;
    std::function<void(Instrument&)> settings;
    std::vector<std::pair<QString, QString>> titles;  // per panel: time, amplitude
};

// The case holds a std::function, which has no readable printed form. AxisCase is declared in this
// unnamed namespace, so argument-dependent lookup finds the function here.
void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.name;
}

class FigureAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(FigureAxes, NameTheirQuantityAndTheOneUnitTheirRangeCalledFor) {
    const AxisCase& c = GetParam();
    Instrument instrument;
    c.settings(instrument);
    const SvgFigure figure = figureOf(instrument);
    ASSERT_EQ(figure.panels.size(), c.titles.size());
    for (size_t p = 0; p < c.titles.size(); ++p) {
        const SvgPanel& panel = figure.panels[p];
        // Comparing with a list of one also rules out a second title, and with it a second unit,
        // on the same axis.
        EXPECT_EQ(panel.find("axis-title", "time"), QStringList{c.titles[p].first})
            << panel.name.toStdString();
        EXPECT_EQ(panel.find("axis-title", "amplitude"), QStringList{c.titles[p].second})
            << panel.name.toStdString();
    }
}

// Each panel chooses its own units: a period of 3600e6 µs puts the train in seconds, while its
// event of 200 + 50 + 200 µs stays in microseconds. Likewise 250000 µV reads better as 250 mV than
// as a fraction of a volt. The octal bytes \302\265 are the micro sign in UTF-8; octal escapes end
// after three digits, so a following letter cannot be drawn into them.
INSTANTIATE_TEST_SUITE_P(
    Figures, FigureAxes,
    ::testing::Values(AxisCase{"CurrentInMilliamperes",
                               uniformCurrent,
                               {{"Time (ms)", "Amplitude (mA)"},
                                {QString::fromUtf8("Time (\302\265s)"), "Amplitude (mA)"}}},
                      AxisCase{"VoltageWithAnOffset",
                               mixedOffset,
                               {{"Time (ms)", "Amplitude (V)"},
                                {"Time (ms)", "Amplitude (V)"},
                                {QString::fromUtf8("Time (\302\265s)"), "Amplitude (V)"}}},
                      AxisCase{"SmallVoltagesInMillivolts",
                               [](Instrument& i) {
                                   cutPulses(i);
                                   i.event(2).Amp1 = 250000;
                                   i.event(2).Amp2 = -250000;
                               },
                               {{"Time (ms)", "Amplitude (mV)"}, {"Time (ms)", "Amplitude (mV)"}}},
                      AxisCase{"AnHourLongTrainInSeconds",
                               [](Instrument& i) {
                                   uniformCurrent(i);
                                   i.Train.Period = 3600e6;
                               },
                               {{"Time (s)", "Amplitude (mA)"},
                                {QString::fromUtf8("Time (\302\265s)"), "Amplitude (mA)"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Counts the digits after the point: "0.25" has size 4 and its point at 1, which gives 2. A label
// without a point has none.
int decimalsOf(const QString& label) {
    const qsizetype point = label.indexOf(u'.');
    return point < 0 ? 0 : int(label.size() - point - 1);
}

// Settings whose plain ticks would fall at odd values or mix units on one axis.
std::vector<std::function<void(Instrument&)>> tickCases() {
    return {uniformCurrent,
            mixedOffset,
            cutPulses,
            [](Instrument& i) {
                // Four periods of 27.5 ms end at 110 ms, where dividing the axis evenly would put
                // ticks at odd values.
                uniformCurrent(i);
                i.Train.Period = 27500;
                i.Train.Quantity = 4;
            },
            [](Instrument& i) {
                // A hold level of 2.5 V in place of the offset moves the range of the amplitude
                // axis.
                mixedOffset(i);
                i.Train.OffsetOrHold = QString("hold");
                i.Train.Level = 2500000;
            },
            [](Instrument& i) {
                // Phases of 33 µs with a gap of 7 µs and an amplitude of 37 leave no round number
                // to borrow a step from.
                uniformCurrent(i);
                i.event(1).Dur1 = 33;
                i.event(1).Intr = 7;
                i.event(1).Amp1 = 37;
            }};
}

TEST(StimulusFigure, TicksStepByOneTwoOrFiveWithNoDecimalsTheStepDoesNotNeed) {
    // The three octal bytes are the minus sign U+2212. After fromUtf8 they are one character, so
    // the question mark makes the whole sign optional and not just its last byte.
    const QRegularExpression plain(QString::fromUtf8("^\342\210\222?[0-9]+(\\.[0-9]+)?$"));
    int index = 0;
    for (const auto& settings : tickCases()) {
        Instrument instrument;
        settings(instrument);
        for (const SvgPanel& panel : figureOf(instrument).panels) {
            for (const char* axis : {"time", "amplitude"}) {
                SCOPED_TRACE(::testing::Message() << "case " << index << ", "
                                                  << panel.name.toStdString() << ", " << axis);
                const QStringList labels = panel.find("tick-label", axis);
                // The step is taken from the first two values, so there must be at least two.
                ASSERT_GE(labels.size(), 2);
                std::vector<double> values;
                for (const QString& label : labels) {
                    EXPECT_TRUE(plain.match(label).hasMatch()) << label.toStdString();
                    // The typographic minus is replaced by the ASCII one before the text is read
                    // as a number.
                    values.push_back(QString(label).replace(QChar(0x2212), u'-').toDouble());
                }
                // The order in which labels are drawn does not matter here; only their spacing
                // does.
                std::sort(values.begin(), values.end());
                const double step = values[1] - values[0];
                // The power of ten at or below the step: 20 gives 10 and mantissa 2, 0.05 gives
                // 0.01 and mantissa 5. The small addition keeps the logarithm of an exact power
                // from falling just under its whole number, which would turn mantissa 1 into 10.
                const double power = std::pow(10, std::floor(std::log10(step) + 1e-9));
                // Rounding to thousandths removes what subtracting two decimal fractions leaves
                // behind, so the comparisons with 1, 2 and 5 can be exact.
                const double mantissa = std::round(step / power * 1000) / 1000;
                EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5) << step;
                // Decimals the step calls for: 0.05 needs 2, 0.5 needs 1, and 20 needs 0, where
                // the raw result would be negative.
                const int needed = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
                for (size_t k = 1; k < values.size(); ++k)
                    EXPECT_NEAR(values[k] - values[k - 1], step, step * 1e-6);
                for (const QString& label : labels) {
                    if (label.toDouble() == 0) {
                        EXPECT_EQ(label, "0");
                    } else {
                        EXPECT_EQ(decimalsOf(label), needed) << label.toStdString();
                    }
                }
            }
        }
        ++index;
    }
}

TEST(StimulusFigure, ATrainOfOddPeriodIsReadOnRoundTicks) {
    Instrument instrument;
    uniformCurrent(instrument);
    // Without a delay the axis covers 0 to 4 × 27.5 = 110 ms. Ticks stand every 20 ms and stop at
    // 100, the last multiple inside it.
    instrument.Train.Delay = 0;
    instrument.Train.Period = 27500;
    instrument.Train.Quantity = 4;
    const SvgFigure figure = figureOf(instrument);
    EXPECT_EQ(figure.panels[0].find("tick-label", "time"),
              (QStringList{"0", "20", "40", "60", "80", "100"}));
}

TEST(StimulusFigure, TheTrainPanelShowsItsRepetitionsAndTheEventsInOrder) {
    Instrument instrument;
    mixedOffset(instrument);
    const SvgPanel train = figureOf(instrument).panels.front();
    const QStringList title = train.find("panel-title");
    // The title may be set in several lines, each a text of its own; joining them with spaces
    // gives the sentence back.
    EXPECT_EQ(title.join(u' '), "Train: events 2, 1, 2; repeated 5 times every 20 ms");
    // The marks under the train keep the repeat of event 2, which has only one panel.
    EXPECT_EQ(train.find("span-label"), (QStringList{"2", "1", "2"}));
}

TEST(StimulusFigure, AnEventPanelShowsOnePulseToScaleWithItsDurations) {
    Instrument instrument;
    mixedOffset(instrument);
    const std::vector<FigurePanel> panels = figurePanels(instrument);
    const SvgFigure figure = figureOf(instrument);
    // Event 2: a ramp of 1 ms up, 500 µs across and 250 µs down in a 3 ms period.
    EXPECT_EQ(figure.panels[1].find("span-label"),
              (QStringList{"1 ms", QString::fromUtf8("500 \302\265s"),
                           QString::fromUtf8("250 \302\265s")}));
    EXPECT_EQ(figure.panels[1].find("panel-title").join(u' '),
              "Event 2: ramp, 2 pulses every 3 ms");
    const FigurePanel& ramp = panels[1];
    EXPECT_LT(ramp.timeStart, 0);
    // One pulse lasts 1000 + 500 + 250 = 1750 µs and the panel ends a quarter later, at 2187.5 µs.
    // That is before the period of 3000 µs, so no second pulse comes into view.
    EXPECT_DOUBLE_EQ(ramp.timeEnd, 1.25 * 1750);
    for (double x : ramp.points.x) {
        EXPECT_GE(x, ramp.timeStart);
        EXPECT_LE(x, ramp.timeEnd);
    }
    // Drawn above the offset of 250 mV: the peak at 1.25 V.
    EXPECT_DOUBLE_EQ(ramp.ampMax, 1250000);

    uniformCurrent(instrument);
    // For a biphasic pulse the three spans are the first phase, the gap and the second phase.
    EXPECT_EQ(figureOf(instrument).panels[1].find("span-label"),
              (QStringList{QString::fromUtf8("200 \302\265s"), QString::fromUtf8("50 \302\265s"),
                           QString::fromUtf8("200 \302\265s")}));
}

TEST(StimulusFigure, SettingsThatCannotPlayAsDrawnAreMarked) {
    Instrument instrument;
    cutPulses(instrument);
    const SvgFigure cut = figureOf(instrument);
    // The heading comes first and then a line for the problem, with the same numbers as in the
    // methods paragraph.
    EXPECT_EQ(cut.problems,
              (QStringList{"Settings the instrument cannot play as drawn:",
                           "Event 2: period 2.000 ms is shorter than its pulse, 3.000 ms"}));
    ASSERT_EQ(cut.panels.size(), 2u);
    EXPECT_TRUE(cut.panels[1].asSet);  // the whole pulse as set, beside what plays
    EXPECT_TRUE(cut.panels[1].find("span-label").contains("period 2 ms"));

    // Playable settings on the same instrument must clear both the notes and the extra curve.
    uniformCurrent(instrument);
    const SvgFigure fine = figureOf(instrument);
    EXPECT_TRUE(fine.problems.isEmpty());
    EXPECT_FALSE(fine.panels[1].asSet);
}

TEST(StimulusFigure, ItsTextIsTheTypefacesOutlinesOrTextForRenderersThatHoldIt) {
    Instrument instrument;
    mixedOffset(instrument);
    const SvgFigure outlined = figureOf(instrument);
    // By default no text element is left, so the figure looks the same where the typeface is not
    // installed.
    EXPECT_EQ(outlined.textElements, 0);
    EXPECT_EQ(outlined.emptyPaths, 0);

    const SvgFigure text = figureOf(instrument, {.textAsPaths = false});
    EXPECT_GT(text.textElements, 20);
    ASSERT_EQ(text.panels.size(), outlined.panels.size());
    for (size_t p = 0; p < text.panels.size(); ++p) {
        // Both forms must say the same, or the choice of text form would change what the figure
        // shows.
        EXPECT_EQ(text.panels[p].find("tick-label"), outlined.panels[p].find("tick-label"));
        EXPECT_EQ(text.panels[p].find("axis-title"), outlined.panels[p].find("axis-title"));
    }
}

TEST(StimulusFigure, SizesAreThoseOfThePrintedColumn) {
    Instrument instrument;
    mixedOffset(instrument);
    const SvgFigure column = figureOf(instrument, {.textAsPaths = false});
    EXPECT_EQ(column.width, "85mm");
    // 85 mm × 72 / 25.4 is about 240.94 points. Because a unit is a point, the line widths and
    // font sizes below can be read as printed sizes.
    EXPECT_NEAR(column.viewWidth, 85 * 72 / 25.4, 0.01);  // one unit is one point
    // Lines of at least a quarter point and text of 6 to 9 points stay legible in print.
    for (double width : column.strokeWidths) EXPECT_GE(width, 0.25);
    for (double size : column.fontSizes) {
        EXPECT_GE(size, 6);
        EXPECT_LE(size, 9);
    }
    EXPECT_EQ(figureOf(instrument, {.widthMm = 170}).width, "170mm");
    // A width of 5 mm is raised to the least one allowed, 40 mm.
    EXPECT_EQ(figureOf(instrument, {.widthMm = 5}).width, "40mm");
}

TEST(FigureFont, TheBuiltInTypefaceGivesWidthsAndOutlines) {
    const FigureFont& font = FigureFont::builtIn();
    ASSERT_TRUE(font.isValid());
    // Wide bounds for nine characters at 7 points: they catch a wrong scale without fixing the
    // exact metrics.
    EXPECT_GT(font.width("Time (ms)", 7), 20);
    EXPECT_LT(font.width("Time (ms)", 7), 40);
    // Width grows in proportion to the font size.
    EXPECT_DOUBLE_EQ(font.width("ms", 14), 2 * font.width("ms", 7));
    // The cap height is a fraction of the font size, not a length in points.
    EXPECT_GT(font.capHeight(), 0.6);
    EXPECT_LT(font.capHeight(), 0.8);
    // A space takes up width but has nothing to draw.
    EXPECT_TRUE(font.pathData(" ", 0, 0, 7).isEmpty());
    // Letters, the micro sign and the minus sign all have outlines.
    for (const char* text : {"T", "\302\265", "\342\210\222", "\302\261"}) {
        const QString d = font.pathData(QString::fromUtf8(text), 10, 20, 7);
        // Each outline starts with a move and ends closed, so it can be filled.
        EXPECT_TRUE(d.startsWith(u'M') && d.endsWith(u'Z')) << text;
    }
}

// Reads four bytes, highest first, as a TrueType file stores its numbers: 00 00 01 02 gives 258.
// The cast to quint8 keeps bytes from 0x80 up from being sign-extended over the ones already read.
// The caller has to make sure that four bytes are there.
quint32 bigEndian(const QByteArray& bytes, qsizetype at) {
    quint32 v = 0;
    for (int k = 0; k < 4; ++k) v = v << 8 | quint8(bytes[at + k]);
    return v;
}

TEST(FigureFont, ABrokenFileGivesAnInvalidFontOrOutlinesWithoutReadingPastIt) {
    // The typeface is a Qt resource built into the program, so the test does not depend on
    // installed fonts.
    QFile file(":/figure/OpenSans-Regular.ttf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray real = file.readAll();
    // The table directory pointing past the file.
    QByteArray pointingOut = real;
    // The directory follows a 12-byte header with 16 bytes for each table: tag, checksum, offset
    // and length, 4 bytes each. Starting at 20 and stepping by 16 hits the top byte of each
    // offset; 0x7f there puts the table some 2 GB into the file. The 19 has to match the number of
    // tables in this typeface.
    for (qsizetype k = 12 + 8; k < 12 + 16 * 19; k += 16) pointingOut[k] = char(0x7f);
    // The outlines and their index overwritten, the directory intact.
    QByteArray scrambled = real;
    for (qsizetype t = 12; t < 12 + 16 * 19; t += 16) {
        const QByteArray tag = real.mid(t, 4);
        if (tag != "glyf" && tag != "loca") continue;
        // Offset and length come from the intact copy and stand 8 and 12 bytes into the directory
        // entry.
        const qsizetype from = bigEndian(real, t + 8), length = bigEndian(real, t + 12);
        // The filler is computed from the position, so a failure comes back the same on each run.
        for (qsizetype k = 0; k < length; ++k)
            scrambled[from + k] = char((k * 7919 + 13) ^ (k >> 3));
    }
    // The flag tells whether the font must still count as valid. The scrambled file does, because
    // only its outline data is damaged, so drawing with it has to cope with nonsense values.
    const std::vector<std::pair<QByteArray, bool>> files{
        {{}, false},
        {QByteArray(4096, '\xff'), false},
        {real.left(12), false},
        {real.left(real.size() / 2), false},
        {pointingOut, false},
        {scrambled, true},
    };
    QString everything;
    // Characters 32 to 591, which takes in accented letters and also codes the typeface may not
    // hold.
    for (char16_t c = 32; c < 0x250; ++c) everything += QChar(c);
    for (const auto& [bytes, valid] : files) {
        const FigureFont font(bytes);
        EXPECT_EQ(font.isValid(), valid) << bytes.size();
        EXPECT_GE(font.width(everything, 7), 0);
        // The outline itself is of no interest here; the call has to return for whatever the bytes
        // contain.
        font.pathData(everything, 0, 0, 7);
    }
}

}  // namespace
}  // namespace orvex
