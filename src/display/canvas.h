#pragma once

#include <QSize>
#include <QString>

namespace orvex {

// The virtual canvas in content units, chosen once at launch from the screen's pixel aspect.
// One side is always 800 or 1200 and the other follows the screen; the app runs landscape, so
// the width is the long side.
struct Canvas {
    int width = 0;
    int height = 0;

    // r = long side / short side of the screen in pixels.
    static Canvas forAspect(double r);
    // Exact for whole pixel sizes, in either orientation.
    static Canvas forPixels(int pixelWidth, int pixelHeight);
    static Canvas forPixels(QSize pixels) { return forPixels(pixels.width(), pixels.height()); }

    // Suffix of the image variant for a content scale (device pixels per content unit):
    // "" below 1.5, "@2x" from 1.5, "@4x" from 3.
    static QString imageSuffix(double contentScale);

    QSize size() const { return {width, height}; }
    friend bool operator==(const Canvas&, const Canvas&) = default;
};

}  // namespace orvex
