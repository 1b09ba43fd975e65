/*
 * Finds artwork by name and renders it to bitmaps, remembering both the lookups and the results in
 * one library shared by the whole program. A request goes through source(), which calls
 * findSource() only for names not seen since the last clearing; render() then draws the SVG or the
 * best raster variant and keeps the bitmap. Changing the search path clears both caches, since a
 * name may now lead to another picture.
 */
#include "display/image_library.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

#include "display/canvas.h"
#include "display/display_log.h"

namespace orvex {

namespace {

// Enough for every icon of a screen at a few sizes; the cache starts over beyond it.
constexpr int kMaxCachedImages = 256;
constexpr int kMaxPixels = 4096;

struct Source {
    QString path;
    bool svg = false;
    // Set for SVG artwork only; raster files are read again whenever a bitmap has to be rendered.
    std::shared_ptr<QSvgRenderer> renderer;
    QSizeF natural;
};

struct Library {
    QString searchPath;
    // An empty value records a failed lookup, so a missing name does not go back to the disk until
    // the cache is cleared.
    QHash<QString, std::optional<Source>> sources;
    QHash<QString, QImage> images;
    QSet<QString> warned;
};

Library& library() {
    static Library instance;
    return instance;
}

QStringList directories() {
    QStringList dirs{QStringLiteral(":/images")};
    if (!library().searchPath.isEmpty()) dirs << library().searchPath;
    return dirs;
}

// The kind of file counts before the directory: an SVG in the search path wins over a PNG in the
// resources. An SVG that does not parse is passed over and the search goes on.
std::optional<Source> findSource(const QString& name) {
    const QString base = ImageLibrary::baseName(name);
    if (base.isEmpty()) return std::nullopt;
    for (const QString& dir : directories()) {
        const QString path = dir + '/' + base + ".svg";
        if (!QFileInfo::exists(path)) continue;
        auto renderer = std::make_shared<QSvgRenderer>(path);
        if (!renderer->isValid()) continue;
        return Source{path, true, renderer, QSizeF(renderer->defaultSize())};
    }
    for (const QString& dir : directories()) {
        const QString path = dir + '/' + base + ".png";
        QImageReader reader(path);
        if (!reader.canRead()) continue;
        return Source{path, false, nullptr, QSizeF(reader.size())};
    }
    return std::nullopt;
}

// The pointer leads into the hash, so use it before another name is looked up or the cache is
// cleared. The warned names outlive clearCache(), which keeps a second search from reporting them
// again.
const Source* source(const QString& name) {
    Library& lib = library();
    auto it = lib.sources.find(name);
    if (it == lib.sources.end()) it = lib.sources.insert(name, findSource(name));
    if (!it->has_value()) {
        if (!lib.warned.contains(name)) {
            lib.warned.insert(name);
            qCWarning(lcDisplay) << "missing image" << name;
        }
        return nullptr;
    }
    return &**it;
}

// The raster variant for the scale at which the base image is drawn, or the base image.
QString rasterVariant(const Source& src, double scale) {
    const QString suffix = Canvas::imageSuffix(scale);
    if (suffix.isEmpty()) return src.path;
    QString variant = src.path;
    variant.insert(variant.size() - 4, suffix);
    if (QFileInfo::exists(variant)) return variant;
    if (suffix == "@4x") {
        variant = src.path;
        variant.insert(variant.size() - 4, "@2x");
        if (QFileInfo::exists(variant)) return variant;
    }
    return src.path;
}

// The name is used as given, so two spellings of one base name are cached apart. An untinted
// picture of 32 × 32 gets "upload.png|32x32".
QString cacheKey(const QString& name, QSize pixels, const std::optional<Color>& tint) {
    QString key =
        name + '|' + QString::number(pixels.width()) + 'x' + QString::number(pixels.height());
    if (tint) {
        key += '|' + QString::number(tint->r) + ',' + QString::number(tint->g) + ',' +
               QString::number(tint->b) + ',' + QString::number(tint->a);
    }
    return key;
}

}  // namespace

void ImageLibrary::setSearchPath(const QString& directory) {
    library().searchPath = directory;
    clearCache();
}

QString ImageLibrary::searchPath() {
    return library().searchPath;
}

bool ImageLibrary::exists(const QString& name) {
    const QString base = baseName(name);
    // Asks findSource() directly, so a check neither logs a missing image nor fills the cache.
    return !base.isEmpty() && findSource(name).has_value();
}

QSizeF ImageLibrary::naturalSize(const QString& name) {
    const Source* src = source(name);
    return src ? src->natural : QSizeF();
}

QImage ImageLibrary::render(const QString& name, QSize pixels, std::optional<Color> tint) {
    // Each side is limited by itself: 8192 × 2048 becomes 4096 × 2048, and the artwork is
    // stretched to fill that.
    pixels = pixels.boundedTo(QSize(kMaxPixels, kMaxPixels));
    if (pixels.width() <= 0 || pixels.height() <= 0) return {};
    const Source* src = source(name);
    if (!src) return {};
    Library& lib = library();
    const QString key = cacheKey(name, pixels, tint);
    if (auto it = lib.images.constFind(key); it != lib.images.constEnd()) return *it;

    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(0, 0, pixels.width(), pixels.height());
    if (src->svg) {
        src->renderer->render(&painter, target);
    } else {
        // The width alone decides the variant: artwork 32 wide rendered at 64 pixels has a scale
        // of 2.
        const double scale = src->natural.width() > 0 ? pixels.width() / src->natural.width() : 1.0;
        painter.drawImage(target, QImage(rasterVariant(*src, scale)));
    }
    if (tint) {
        // SourceIn takes the colour from the fill and multiplies its alpha by what is already
        // drawn, so this must come after the artwork.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(target, tint->toQColor());
    }
    painter.end();

    if (lib.images.size() >= kMaxCachedImages) lib.images.clear();
    lib.images.insert(key, image);
    return image;
}

QBrush ImageLibrary::textureBrush(const QString& name, double deviceScale) {
    const QSizeF natural = naturalSize(name);
    if (natural.isEmpty()) return Qt::NoBrush;
    const double scale = std::max(deviceScale, 0.01);
    // Rounding up and the minimum of one pixel keep a tiny scale from giving an empty tile.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(natural.width() * scale))),
                       std::max(1, static_cast<int>(std::ceil(natural.height() * scale))));
    QBrush brush(render(name, pixels));
    // Undoes the rounding: a natural width of 10 at scale 1.25 gives 13 pixels, and 10 / 13 brings
    // the tile back to exactly 10 units.
    brush.setTransform(QTransform::fromScale(natural.width() / pixels.width(),
                                             natural.height() / pixels.height()));
    return brush;
}

QString ImageLibrary::baseName(const QString& name) {
    QString base = name.section('/', -1);
    const qsizetype dot = base.lastIndexOf('.');
    // A dot at the very start is not taken for an extension, and only the last one counts:
    // "a.b.png" gives "a.b".
    if (dot > 0) base.truncate(dot);
    return base;
}

void ImageLibrary::clearCache() {
    library().sources.clear();
    library().images.clear();
}

double deviceScale(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    // The length of the transformed x unit, which rotation leaves alone: a quarter turn at scale 2
    // has m11 = 0 and m12 = 2, giving 2. A different vertical scale is not seen.
    return std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
}

}  // namespace orvex
