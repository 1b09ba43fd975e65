#pragma once

#include <QBrush>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

#include "display/color.h"

class QPainter;

namespace orvex {

// Artwork by the names the screens use, "images/upload.png": the directory and the extension
// are dropped and "<base>.svg" is looked for in the resources (":/images/") and then in the
// search path. SVG artwork is rendered at the pixel size it is drawn at, so it stays crisp at
// any scale; raster artwork ("<base>.png", "<base>@2x.png", "<base>@4x.png") is taken in the
// variant for the scale. A missing image draws nothing and is reported once.
class ImageLibrary {
public:
    static void setSearchPath(const QString& directory);
    static QString searchPath();

    static bool exists(const QString& name);
    // Size in content units when drawn without a size of its own; empty when missing.
    static QSizeF naturalSize(const QString& name);
    // The image at exactly this many pixels. A tint replaces every colour and keeps the alpha
    // (a silhouette). Null when missing.
    static QImage render(const QString& name, QSize pixels, std::optional<Color> tint = {});
    // The image tiled at its natural size, for image paints.
    static QBrush textureBrush(const QString& name, double deviceScale);

    // "images/upload.png" -> "upload".
    static QString baseName(const QString& name);
    static void clearCache();
};

// Device pixels per local unit of what the painter draws now.
double deviceScale(const QPainter& painter);

}  // namespace orvex
