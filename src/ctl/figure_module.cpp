// The figure module: what draws PNG and PDF figures, with Qt Gui and Svg, loaded by the tool
// only for a run that writes one, so that every other run starts without the GUI libraries.
#include <QGuiApplication>

#include "ctl/figure_module_api.h"
#include "ctl/figure_pdf.h"
#include "ctl/figure_png.h"

extern "C" {

QCoreApplication* orvexq7FigureApplication(int* argc, char** argv) {
    return orvex::makeFigureApplication(*argc, argv).release();
}

bool orvexq7FigurePng(const QByteArray* svg, const QString* path, int width) {
    return orvex::writeFigurePng(*svg, *path, width);
}

bool orvexq7FigurePdf(const QByteArray* svg, const QString* path) {
    return orvex::writeFigurePdf(*svg, *path);
}
}
