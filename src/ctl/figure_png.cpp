/*
 * Renders an SVG into an image in memory and passes the finished PNG bytes on in one call, so a
 * failed render or encoding returns false before anything is written to the path.
 */
#include "ctl/figure_png.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "core/files/json_store.h"

namespace orvex {

std::unique_ptr<QCoreApplication> makeFigureApplication(int& argc, char** argv) {
    // A platform the user has set wins. This must come before the constructor below, which reads
    // the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QGuiApplication>(argc, argv);
}

bool writeFigurePng(const QByteArray& svg, const QString& path, int width) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid() || width < 1) return false;
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) return false;
    // The height follows the SVG's own proportions: a 400 by 300 figure at 1600 pixels gives 1200.
    // A very flat one can round to 0, hence the minimum of 1 below.
    const int height = int(std::lround(double(width) * size.height() / size.width()));
    QImage image(width, std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return false;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return false;
    return bool(jsonStore::writeFileWhole(path, bytes));
}

}  // namespace orvex
