#include "ctl/figure_pdf.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <vector>

#include "core/files/json_store.h"
#include "core/notebook/figure_font.h"

namespace orvex {

namespace {

// The figures are laid out with the core's copy of the typeface, so the PDF sets its text in
// the same one, whatever the system has. The writer embeds only fonts it can read from a file:
// the copy goes to a temporary one for the run.
void registerFigureFont() {
    static const QTemporaryDir folder;
    static const bool registered = [] {
        const QString copy = folder.filePath(QStringLiteral("OpenSans-Regular.ttf"));
        return folder.isValid() &&
               QFile::copy(QStringLiteral(":/figure/OpenSans-Regular.ttf"), copy) &&
               QFontDatabase::addApplicationFont(copy) >= 0;
    }();
    Q_UNUSED(registered);
}

struct Label {
    QPointF at;
    QString text;
    double size = 7;
    QColor color;
    QString anchor;     // "", "middle" or "end"
    double turned = 0;  // degrees, about `at`
};

// QSvgRenderer draws text as outlines: the SVG goes to it without its text, which the
// painter then sets as text.
QByteArray withoutText(const QByteArray& svg, std::vector<Label>& labels) {
    static const QRegularExpression rotation(
        QStringLiteral("rotate\\(\\s*(-?[0-9.]+)\\s+(-?[0-9.]+)\\s+(-?[0-9.]+)\\s*\\)"));
    QByteArray rest;
    QXmlStreamReader r(svg);
    QXmlStreamWriter w(&rest);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == u"text") {
            const QXmlStreamAttributes a = r.attributes();
            Label label;
            label.at = {a.value("x").toDouble(), a.value("y").toDouble()};
            label.size = a.value("font-size").toDouble();
            label.color = QColor(a.value("fill").toString());
            label.anchor = a.value("text-anchor").toString();
            if (const auto m = rotation.match(a.value("transform").toString()); m.hasMatch())
                label.turned = m.captured(1).toDouble();
            label.text = r.readElementText();
            labels.push_back(label);
            continue;
        }
        if (!r.isWhitespace()) w.writeCurrentToken(r);
    }
    return r.hasError() ? QByteArray() : rest;
}

}  // namespace

bool paintFigure(const QByteArray& svg, QPainter& painter, QPaintDevice& device) {
    registerFigureFont();
    std::vector<Label> labels;
    QSvgRenderer renderer(withoutText(svg, labels));
    const QRectF box = renderer.viewBoxF();
    if (!renderer.isValid() || box.isEmpty()) return false;
    renderer.render(&painter, QRectF(0, 0, device.width(), device.height()));
    const double scale = device.width() / box.width();
    // A point of the figure on the device, at its resolution.
    const double pixelsPerPoint = scale;
    for (const Label& label : labels) {
        QFont font(QString::fromLatin1(FigureFont::kFamily));
        font.setPointSizeF(label.size * pixelsPerPoint * 72.0 / device.logicalDpiY());
        font.setKerning(true);
        painter.setFont(font);
        painter.setPen(label.color);
        const double width = QFontMetricsF(font, &device).horizontalAdvance(label.text);
        const double shift = label.anchor == u"middle" ? width / 2
                             : label.anchor == u"end"  ? width
                                                       : 0;
        painter.save();
        painter.translate(label.at * scale);
        painter.rotate(label.turned);
        painter.drawText(QPointF(-shift, 0), label.text);
        painter.restore();
    }
    return true;
}

bool writeFigurePdf(const QByteArray& svg, const QString& path) {
    const QRectF box = QSvgRenderer(svg).viewBoxF();  // in points
    if (box.isEmpty()) return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setCreator(QStringLiteral("orvexq7ctl"));
        pdf.setTitle(QStringLiteral("Stimulus"));
        // One point of the figure is one point of the page.
        pdf.setPageSize(QPageSize(box.size(), QPageSize::Point, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&pdf)) return false;
        const bool painted = paintFigure(svg, painter, pdf);
        painter.end();
        if (!painted) return false;
    }
    if (!bytes.startsWith("%PDF")) return false;
    return bool(jsonStore::writeFileWhole(path, bytes));
}

}  // namespace orvex
