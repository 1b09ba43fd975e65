#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <memory>

namespace orvex {

// PNG figures need fonts, so a run that writes one needs a GUI application (off screen).
std::unique_ptr<QCoreApplication> makeFigureApplication(int& argc, char** argv);
// Renders `svg` `width` pixels wide, the height to scale, and writes it whole.
bool writeFigurePng(const QByteArray& svg, const QString& path, int width);

}  // namespace orvex
