// Renders an SVG into a square PNG of the given size: the icon sizes of the desktop menu,
// made at build time so that no image tool is needed besides Qt.
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: svg_to_png INPUT.svg SIZE OUTPUT.png\n", stderr);
        return 1;
    }
    // Paths only, no text: the raster painter needs no application object and no display.
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    bool sizeOk = false;
    const int size = QByteArray(argv[2]).toInt(&sizeOk);
    if (!renderer.isValid() || !sizeOk || size < 1 || size > 4096) {
        std::fprintf(stderr, "svg_to_png: cannot render %s at %s pixels\n", argv[1], argv[2]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "svg_to_png: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
