#pragma once

#include <QString>
#include <optional>

#include "display/color.h"
#include "display/display_object.h"

namespace orvex {

// An image by name ("images/upload.png"), w × h, centred on (x, y) or placed by its anchor;
// without a size it takes the artwork's own. A tint draws it as a silhouette in that colour.
class Image : public DisplayObject {
public:
    Image(const QString& name, double x, double y, double width = 0, double height = 0);

    const QString& imageName() const { return name_; }
    void setImageName(const QString& name);
    std::optional<Color> tint() const { return tint_; }
    void setTint(Color tint);
    void clearTint();

    double width() const override { return width_; }
    double height() const override { return height_; }
    void setSize(double width, double height) override;

protected:
    QRectF localBounds() const override { return anchoredBox(width_, height_); }
    void paint(QPainter& painter) override;
    bool cachesPaint() const override { return true; }

private:
    QString name_;
    std::optional<Color> tint_;
    double width_;
    double height_;
};

}  // namespace orvex
