#pragma once

#include <QByteArray>
#include <QString>

class QPainter;
class QPaintDevice;

namespace orvex {

// Renders `svg` to a vector PDF page of the figure's own size, its text set in the built-in
// typeface (embedded by the PDF writer), and writes it whole. Needs a GUI application.
bool writeFigurePdf(const QByteArray& svg, const QString& path);
// What the PDF draws, over the whole of `device`: the figure's text set as text.
bool paintFigure(const QByteArray& svg, QPainter& painter, QPaintDevice& device);

}  // namespace orvex
