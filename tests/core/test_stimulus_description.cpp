#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include "core/model/instrument.h"
#include "core/notebook/stimulus_description.h"
#include "core/notebook/stimulus_figure.h"

namespace orvex {
namespace {

// A uniform current train of three biphasic pulses.
void uniformCurrent(Instrument& instrument) {
    instrument.Config.Mode = QString("intCurrent");
    instrument.Config.Auto = QString("none");
    instrument.Config.Trigger = QString("rising");
    instrument.Train.Type = QString("uniform");
    instrument.Train.Delay = 5000;
    instrument.Train.Dur = 50000;
    instrument.Train.Period = 100000;
    instrument.Train.Quantity = 1;
    instrument.Train.OffsetOrHold = QString("hold");
    instrument.Train.Level = 0;
    instrument.EventList.Uniform = 1;
    Event& e = instrument.event(1);
    e.Type = QString("biphasic");
    e.Delay = 1000;
    e.Quantity = 3;
    e.Period = 1000;
    e.Dur1 = 200;
    e.Intr = 50;
    e.Amp1 = 1000;
}

// A mixed voltage train with an offset, playing events 2, 1, 2; event 3 is set but unused.
void mixedOffset(Instrument& instrument) {
    instrument.Config.Mode = QString("intVolt");
    instrument.Config.Auto = QString("none");
    instrument.Config.Trigger = QString("falling");
    instrument.Train.Type = QString("mixed");
    instrument.Train.Delay = 0;
    instrument.Train.Dur = 20000;
    instrument.Train.Period = 20000;
    instrument.Train.Quantity = 5;
    instrument.Train.OffsetOrHold = QString("offset");
    instrument.Train.Level = 250000;
    instrument.EventList.Mixed.fill(EventList::kEmptySlot);
    instrument.EventList.Mixed[0] = 2;
    instrument.EventList.Mixed[1] = 1;
    instrument.EventList.Mixed[2] = 2;
    Event& one = instrument.event(1);
    one.Type = QString("monophasic");
    one.Delay = 0;
    one.Quantity = 1;
    one.Period = 2000;
    one.Dur1 = 500;
    one.Amp1 = -2000000;
    Event& two = instrument.event(2);
    two.Type = QString("ramp");
    two.Delay = 100;
    two.Quantity = 2;
    two.Period = 3000;
    two.Dur1 = 1000;
    two.Amp1 = 1000000;
    two.Intr = 500;
    two.Amp2 = 500000;
    two.Dur2 = 250;
    instrument.event(3).Type = QString("asymm");
}

TEST(StimulusDescription, UniformCurrentTrainParagraphWithItsChargeFigures) {
    Instrument instrument;
    uniformCurrent(instrument);
    EXPECT_EQ(methodsParagraph(instrument),
              QString::fromUtf8(
                  "Uniform train of 1 event repeated every 100.000 ms (train duration 50.000 "
                  "ms, delay 5.000 ms): event 1, 3 biphasic pulses, 200 µs per phase, 50 µs "
                  "interphase, ±1.000 mA, every 1.000 ms, delay 1.000 ms. Output: internal "
                  "current source, hold level 0 µA, output on, trigger on the rising edge, "
                  "automatic mode none. Charge per pulse: event 1, Phase 1: 200.0 nC · Phase 2: "
                  "−200.0 nC · net 0 nC; train 0 nC/s net, 12.0 µC/s total."));
}

TEST(StimulusDescription, MixedOffsetTrainDescribesEachPlayedEventOnceAndNoUnusedOne) {
    Instrument instrument;
    mixedOffset(instrument);
    EXPECT_EQ(methodsParagraph(instrument),
              QString::fromUtf8(
                  "Mixed train of 3 events (2, 1, 2) repeated every 20.000 ms, 5 times (train "
                  "duration 20.000 ms, delay 0 µs): event 2, 2 ramp pulses, rising over 1.000 "
                  "ms to 1.000 V, then over 500 µs to 500.000 mV, falling over 250 µs, every "
                  "3.000 ms, delay 100 µs; event 1, 1 monophasic pulse, 500 µs, -2.000 V, every "
                  "2.000 ms, delay 0 µs. Output: internal voltage source, offset 250.000 mV, "
                  "output on, trigger on the falling edge, automatic mode none."));
}

TEST(StimulusDescription, TheShippedSettingsAreDescribedWithoutEvents) {
    Instrument instrument;  // a fresh model: mixed, every slot empty
    const QString text = methodsParagraph(instrument);
    EXPECT_TRUE(text.startsWith("Mixed train of 0 events repeated every 50.000 ms"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("playing no event"));
}

TEST(StimulusDescription, TablesHoldEverySettingInUseAndNothingUnused) {
    Instrument instrument;
    mixedOffset(instrument);
    const QString md = markdownTable(parameterRows(instrument));
    EXPECT_TRUE(md.startsWith("| Block | Setting | Value |\n|---|---|---|\n"));
    EXPECT_TRUE(md.contains(QString::fromUtf8("| Event 2 | Amp2 | 500.000 mV |")));
    EXPECT_TRUE(md.contains("| Train | Events played | 2, 1, 2 |"));
    EXPECT_TRUE(md.contains("| Train | Charge | not available (depends on the load) |"));
    EXPECT_FALSE(md.contains("Event 3"));
    EXPECT_FALSE(md.contains("| Event 1 | Intr"));  // monophasic: no interphase

    const QString csv = csvTable(parameterRows(instrument));
    EXPECT_TRUE(csv.startsWith("block,setting,value\n"));
    EXPECT_TRUE(csv.contains("Train,Events played,\"2, 1, 2\"\n"));

    uniformCurrent(instrument);
    const QString current = markdownTable(parameterRows(instrument));
    EXPECT_TRUE(
        current.contains("| Event 1 | Charge phase 2 | " + QString(QChar(0x2212)) + "200.0 nC |"));
    EXPECT_TRUE(
        current.contains(QString::fromUtf8("| Train | Total charge per second | 12.0 µC/s |")));
}

struct SvgPanel {
    QString title;
    int points = 0;
    QStringList labels;
};

std::vector<SvgPanel> parseSvg(const QByteArray& svg) {
    std::vector<SvgPanel> panels;
    QXmlStreamReader r(svg);
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        if (r.name() == u"g")
            panels.push_back({r.attributes().value("data-title").toString(), 0, {}});
        if (panels.empty()) continue;
        if (r.name() == u"polyline")
            panels.back().points =
                int(r.attributes().value("points").toString().split(u' ').size());
        if (r.name() == u"text") panels.back().labels << r.readElementText();
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return panels;
}

TEST(StimulusFigure, SvgParsesAndHoldsOnePanelPerPlayedEventWithItsOutline) {
    Instrument instrument;
    mixedOffset(instrument);
    const std::vector<SvgPanel> panels = parseSvg(figureSvg(instrument));
    const std::vector<FigurePanel> outlines = figurePanels(instrument);
    ASSERT_EQ(panels.size(), 3u);
    ASSERT_EQ(outlines.size(), 3u);
    EXPECT_EQ(panels[0].title, "Train");
    EXPECT_EQ(panels[1].title, "Event 2");
    EXPECT_EQ(panels[2].title, "Event 1");
    for (size_t p = 0; p < panels.size(); ++p)
        EXPECT_EQ(panels[p].points, int(outlines[p].points.size())) << p;
    EXPECT_EQ(outlines[0].points, instrument.getCoords());
    // Event 2: delay, then two ramps of three points each on a 3 ms period.
    EXPECT_DOUBLE_EQ(outlines[1].timeEnd, 100 + 2 * 3000);
    EXPECT_TRUE(panels[1].labels.contains("6.100 ms"));
    // Amplitudes are drawn above the offset: 1 V + 250 mV at the top.
    EXPECT_TRUE(panels[1].labels.contains("1.250 V"));
    EXPECT_TRUE(panels[2].labels.contains("-1.750 V"));
}

TEST(StimulusFigure, TheTrainPanelSpansTheWholeStimulus) {
    Instrument instrument;
    uniformCurrent(instrument);
    const std::vector<FigurePanel> outlines = figurePanels(instrument);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_DOUBLE_EQ(outlines[0].timeEnd, 105000);
    EXPECT_DOUBLE_EQ(outlines[0].ampMin, -1000);
    EXPECT_DOUBLE_EQ(outlines[0].ampMax, 1000);
    // Start, delay and the full-outline point, then three biphasic pulses of eight points.
    EXPECT_EQ(outlines[1].points.size(), 1u + 1 + 1 + 3 * 8);
}

}  // namespace
}  // namespace orvex
