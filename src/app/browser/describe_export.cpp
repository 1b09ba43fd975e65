/*
 * Exports a settings snapshot together with a readable description: a paragraph, a parameter table
 * and a figure as both SVG and PNG. The settings are stored first, because the name they get
 * becomes the base name of the other files. A failure at any step is reported by clearing the
 * stored flag.
 */
#include "app/browser/describe_export.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>

#include "core/files/json_store.h"
#include "core/model/instrument.h"
#include "core/notebook/stimulus_description.h"
#include "core/notebook/stimulus_figure.h"

namespace orvex {

QByteArray renderedPng(const QByteArray& svg, int width) {
    QSvgRenderer renderer(svg);
    const QSizeF size = renderer.defaultSize();
    // Checked before the division below; the empty result makes describeExport fail.
    if (!renderer.isValid() || size.isEmpty() || width <= 0) return {};
    // Keeps the figure's proportions: a 400 by 300 drawing at width 800 becomes 600 high. At least
    // one pixel keeps the image from being null.
    const int height = std::max(1, int(std::lround(width * size.height() / size.width())));
    QImage image(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it must be filled before painting.
    image.fill(Qt::white);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

exportFunctions::StoreResult describeExport(const QString& folder,
                                            const SettingsSnapshot& snapshot) {
    exportFunctions::StoreResult result = exportFunctions::storeIn(folder, snapshot);
    if (!result.stored) return result;
    const std::unique_ptr<Instrument> instrument = describedInstrument(snapshot);
    const QByteArray svg = figureSvg(*instrument);
    // The paragraph ends with a newline, as orvexq7ctl prints it.
    const QByteArray paragraph = (describedText(*instrument) + '\n').toUtf8();
    const QByteArray table = markdownTable(parameterRows(*instrument)).toUtf8();
    const QByteArray png = renderedPng(svg, kDescribePngWidth);

    QString base = result.filename;
    if (base.endsWith(".orvexq7")) base.chop(int(qstrlen(".orvexq7")));
    const QDir dir(folder);
    const std::pair<const char*, const QByteArray*> files[] = {
        {".txt", &paragraph}, {".md", &table}, {".svg", &svg}, {".png", &png}};
    for (const auto& [suffix, bytes] : files) {
        // Stops at the first empty or unwritten file; those written before it stay in the folder.
        if (bytes->isEmpty() || !jsonStore::writeFileWhole(dir.filePath(base + suffix), *bytes)) {
            result.stored = false;
            return result;
        }
    }
    exportFunctions::openWithDesktop(folder);
    return result;
}

}  // namespace orvex
