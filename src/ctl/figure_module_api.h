// The figure module's entry points, looked up by name when the tool loads it.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

extern "C" {
// A GUI application (off screen) for the run: the figures' text needs fonts.
QCoreApplication* orvexq7FigureApplication(int* argc, char** argv);
// Renders the SVG figure and writes it whole as PNG, `width` pixels wide, or as a vector PDF.
bool orvexq7FigurePng(const QByteArray* svg, const QString* path, int width);
bool orvexq7FigurePdf(const QByteArray* svg, const QString* path);
}

namespace orvex {

using FigureApplicationEntry = decltype(&orvexq7FigureApplication);
using FigurePngEntry = decltype(&orvexq7FigurePng);
using FigurePdfEntry = decltype(&orvexq7FigurePdf);

}  // namespace orvex
