#include "core/notebook/stimulus_figure.h"

#include <QXmlStreamWriter>
#include <algorithm>

#include "core/format/value_format.h"
#include "core/model/instrument.h"

namespace orvex {

namespace {

constexpr double kLeft = 100, kRight = 30, kTop = 34, kBottom = 44;

FigurePanel panelOf(QString title, PointList points) {
    FigurePanel panel;
    panel.title = std::move(title);
    panel.points = std::move(points);
    panel.timeEnd = panel.points.lastX();
    for (double y : panel.points.y) {
        panel.ampMin = std::min(panel.ampMin, y);
        panel.ampMax = std::max(panel.ampMax, y);
    }
    return panel;
}

QString number(double v) {
    return QString::number(v, 'f', 2);
}

}  // namespace

std::vector<FigurePanel> figurePanels(const Instrument& instrument) {
    std::vector<FigurePanel> panels;
    panels.push_back(panelOf(QStringLiteral("Train"), instrument.getCoords()));
    const bool offset =
        instrument.Train.OffsetOrHold && *instrument.Train.OffsetOrHold == u"offset";
    const bool autoNone = !instrument.Config.Auto || *instrument.Config.Auto == u"none";
    std::vector<int> drawn;
    const std::vector<int> played = instrument.playedEventNumbers();
    for (int n : played) {
        if (std::find(drawn.begin(), drawn.end(), n) != drawn.end()) continue;
        drawn.push_back(n);
        EventCoordsOptions options;
        options.getFull = true;
        options.getDelay = autoNone || n == played.front();
        options.offset = offset ? instrument.Train.Level : 0;
        options.hold = offset ? 0 : instrument.Train.Level;
        panels.push_back(
            panelOf(QStringLiteral("Event %1").arg(n), instrument.event(n).getCoords(options)));
    }
    return panels;
}

QByteArray figureSvg(const Instrument& instrument) {
    const std::vector<FigurePanel> panels = figurePanels(instrument);
    const bool current = instrument.Config.isCurrentMode();
    const auto ampText = [&](double v) {
        return (current ? calcDisplayAmps(v) : calcDisplayVolts(v)).trimmed();
    };
    const double plotW = kFigureWidth - kLeft - kRight;
    const double plotH = kPanelHeight - kTop - kBottom;

    QByteArray svg;
    QXmlStreamWriter w(&svg);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("svg"));
    w.writeDefaultNamespace(QStringLiteral("http://www.w3.org/2000/svg"));
    const int height = kPanelHeight * int(panels.size());
    w.writeAttribute(QStringLiteral("width"), QString::number(kFigureWidth));
    w.writeAttribute(QStringLiteral("height"), QString::number(height));
    w.writeAttribute(QStringLiteral("viewBox"),
                     QStringLiteral("0 0 %1 %2").arg(kFigureWidth).arg(height));
    w.writeAttribute(QStringLiteral("font-family"), QStringLiteral("sans-serif"));
    w.writeAttribute(QStringLiteral("font-size"), QStringLiteral("12"));
    w.writeEmptyElement(QStringLiteral("rect"));
    w.writeAttribute(QStringLiteral("width"), QStringLiteral("100%"));
    w.writeAttribute(QStringLiteral("height"), QStringLiteral("100%"));
    w.writeAttribute(QStringLiteral("fill"), QStringLiteral("white"));

    const auto text = [&](double x, double y, const QString& s, const char* anchor) {
        w.writeStartElement(QStringLiteral("text"));
        w.writeAttribute(QStringLiteral("x"), number(x));
        w.writeAttribute(QStringLiteral("y"), number(y));
        w.writeAttribute(QStringLiteral("text-anchor"), QLatin1String(anchor));
        w.writeCharacters(s);
        w.writeEndElement();
    };
    const auto line = [&](double x1, double y1, double x2, double y2) {
        w.writeEmptyElement(QStringLiteral("line"));
        w.writeAttribute(QStringLiteral("x1"), number(x1));
        w.writeAttribute(QStringLiteral("y1"), number(y1));
        w.writeAttribute(QStringLiteral("x2"), number(x2));
        w.writeAttribute(QStringLiteral("y2"), number(y2));
        w.writeAttribute(QStringLiteral("stroke"), QStringLiteral("black"));
    };

    for (size_t p = 0; p < panels.size(); ++p) {
        const FigurePanel& panel = panels[p];
        const double top = double(p) * kPanelHeight + kTop;
        const double span = panel.timeEnd > 0 ? panel.timeEnd : 1;
        const double range = panel.ampMax > panel.ampMin ? panel.ampMax - panel.ampMin : 1;
        const auto px = [&](double t) { return kLeft + t / span * plotW; };
        const auto py = [&](double a) { return top + (panel.ampMax - a) / range * plotH; };

        w.writeStartElement(QStringLiteral("g"));
        w.writeAttribute(QStringLiteral("class"), QStringLiteral("panel"));
        w.writeAttribute(QStringLiteral("data-title"), panel.title);
        text(kLeft, top - 12, panel.title, "start");
        // Axes: time along the zero line's bottom edge, amplitude on the left.
        line(kLeft, top + plotH, kLeft + plotW, top + plotH);
        line(kLeft, top, kLeft, top + plotH);
        const double ticks[] = {0.0, panel.timeEnd / 2, panel.timeEnd};
        for (size_t k = 0; k < 3; ++k) {
            const double t = ticks[k];
            line(px(t), top + plotH, px(t), top + plotH + 5);
            text(px(t), top + plotH + 18, calcDisplayTime(t).trimmed(),
                 k == 0 ? "start" : (k == 1 ? "middle" : "end"));
        }
        std::vector<double> levels{panel.ampMin};
        if (panel.ampMin < 0 && panel.ampMax > 0) levels.push_back(0);
        if (panel.ampMax > panel.ampMin) levels.push_back(panel.ampMax);
        for (double a : levels) {
            line(kLeft - 5, py(a), kLeft, py(a));
            text(kLeft - 8, py(a) + 4, ampText(a), "end");
        }
        text(kLeft + plotW / 2, top + plotH + 36, QStringLiteral("time"), "middle");

        QString points;
        for (size_t k = 0; k < panel.points.size(); ++k) {
            if (k) points += u' ';
            points += number(px(panel.points.x[k])) + u',' + number(py(panel.points.y[k]));
        }
        w.writeEmptyElement(QStringLiteral("polyline"));
        w.writeAttribute(QStringLiteral("points"), points);
        w.writeAttribute(QStringLiteral("fill"), QStringLiteral("none"));
        w.writeAttribute(QStringLiteral("stroke"), QStringLiteral("#1f5fbf"));
        w.writeAttribute(QStringLiteral("stroke-width"), QStringLiteral("1.5"));
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return svg;
}

}  // namespace orvex
