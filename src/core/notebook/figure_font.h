#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <array>
#include <vector>

namespace orvex {

// The figures' typeface, read from its TrueType file: advance widths for the layout and glyph
// outlines, so that a figure's text is drawn as paths and looks the same wherever it is opened.
// A file that cannot be read gives an invalid font: widths are then estimated and text stays
// text.
class FigureFont {
public:
    explicit FigureFont(QByteArray file);

    // Open Sans Regular, built into the core.
    static const FigureFont& builtIn();
    static constexpr const char* kFamily = "Open Sans";

    bool isValid() const { return valid_; }
    // The width of `text` set at `size` (in the same units as `size`), kerning included.
    double width(const QString& text, double size) const;
    // Height of the capitals above the baseline, in units of the size.
    double capHeight() const { return capHeight_; }
    // SVG path data of `text` with its baseline starting at (x, y), y pointing down; empty
    // when the font is invalid or the text draws nothing.
    QString pathData(const QString& text, double x, double y, double size) const;

private:
    struct Point {
        double x, y;
        bool onCurve;
    };
    using Contours = std::vector<std::vector<Point>>;

    quint16 u16(qsizetype at) const;
    qint16 s16(qsizetype at) const;
    quint32 u32(qsizetype at) const;
    bool inside(qsizetype at, qsizetype length) const;
    bool readTables();
    void readCmap(qsizetype cmap, qsizetype length);
    void readKerning(qsizetype kern, qsizetype length);
    quint16 glyphOf(char32_t code) const;
    double advanceOf(quint16 glyph) const;
    // The glyph's contours in font units; composites are resolved `depth` levels deep.
    void outline(quint16 glyph, double dx, double dy, double scale[4], Contours& out,
                 int depth) const;

    QByteArray data_;
    bool valid_ = false;
    double unitsPerEm_ = 1000;
    double capHeight_ = 0.7;
    bool longLoca_ = false;
    int numGlyphs_ = 0;
    int numHMetrics_ = 0;
    qsizetype glyf_ = 0, glyfLength_ = 0, loca_ = 0, hmtx_ = 0;
    QHash<char32_t, quint16> cmap_;
    std::array<quint16, 256> latin1_{};  // the cmap's first 256 codes, for the labels' text
    QHash<quint32, qint16> kerning_;     // left << 16 | right
};

}  // namespace orvex
