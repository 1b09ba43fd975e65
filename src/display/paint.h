#pragma once

#include <QString>

#include "display/color.h"

namespace orvex {

// What fills or strokes a shape: nothing, a colour, or an image by name ("images/Picture5.png").
class Paint {
public:
    Paint() = default;
    Paint(Color color) : kind_(Kind::Color), color_(color) {}  // NOLINT: colours convert freely

    static Paint none() { return {}; }
    static Paint image(QString name) {
        Paint paint;
        paint.kind_ = Kind::Image;
        paint.image_ = std::move(name);
        return paint;
    }

    bool isNone() const { return kind_ == Kind::None; }
    bool isColor() const { return kind_ == Kind::Color; }
    bool isImage() const { return kind_ == Kind::Image; }
    Color color() const { return color_; }
    const QString& imageName() const { return image_; }

    friend bool operator==(const Paint&, const Paint&) = default;

private:
    enum class Kind { None, Color, Image };
    Kind kind_ = Kind::None;
    Color color_;
    QString image_;
};

}  // namespace orvex
